/*
 * Turns a column given as a name or a 1-based number into a 0-based index, and builds names for
 * result columns that the header does not hold yet. Lookups try the header's names first and read
 * the text as a number only when no name matches. Naming first collects the header's names, then
 * decides once whether plain names will do or each needs a qualifier. Lookup and naming ignore the
 * same things, ASCII case and surrounding blanks, so a new name differing from a header only in
 * these counts as taken. Nothing is kept between calls.
 */
#include "classlist/columns.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_set>

namespace classlist {
namespace {

// A column given by its 1-based number: digits only.
std::optional<std::size_t> ColumnNumber(std::string_view text) {
    text = TrimBlanks(text);
    std::size_t number = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first character that is no digit, so the end pointer must be checked
    // too: "3a" would otherwise pass as 3. A sign, an overflowing number and 0 give no column
    // either.
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size() ||
        number == 0)
        return std::nullopt;
    // Callers get a 0-based index: "3" gives 2.
    return number - 1;
}

std::string NumberText(std::size_t value) {
    // to_chars writes no terminating null, so the string is built from the end it returns; 24
    // characters hold the 20 digits of the largest 64-bit value.
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// What a mark column is called inside the added names: its header, or
// "column 3" where the header cell is blank.
std::string MarkColumnName(std::span<const Cell> header, std::size_t column) {
    // A column past the header's end is treated like a blank header cell.
    const std::string_view name = column < header.size() ? TrimBlanks(header[column].text) : "";
    return name.empty() ? "column " + NumberText(column + 1) : std::string(name);
}

// The names a header holds, as SameName compares them, so that finding
// a free name stays fast however many the header holds.
class TakenNames {
  public:
    explicit TakenNames(std::span<const Cell> header) {
        for (const Cell& cell : header) take(cell.text);
    }
    bool taken(std::string_view name) const { return names_.contains(Key(name)); }
    void take(std::string_view name) { names_.insert(Key(name)); }

  private:
    // Must fold names exactly as SameName does; otherwise a name could count as free here and
    // still match a header in FindColumn.
    static std::string Key(std::string_view name) {
        std::string key(TrimBlanks(name));
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return key;
    }
    std::unordered_set<std::string> names_;
};

// A name of `base` for the mark column `qualifier` that is not taken yet.
std::string FreeName(const TakenNames& names, const std::string& base,
                     const std::string& qualifier) {
    std::string name = base + " (" + qualifier + ")";
    // Ends because each turn tries a new number and the set is finite. With "Grade (Test)" taken,
    // the next try is "Grade (Test, 2)".
    for (std::size_t number = 2; names.taken(name); ++number)
        name = base + " (" + qualifier + ", " + NumberText(number) + ")";
    return name;
}

// Two columns or more that hold one name, by number and header.
Failure NamedTwice(std::string_view wanted, const Row& header,
                   const std::vector<std::size_t>& columns) {
    Failure failure = Failure::Of(Failure::Kind::MarkColumnTwice, std::string(wanted));
    failure.atLine(header.line);
    for (const std::size_t column : columns) {
        failure.numbers.push_back(column + 1);
        failure.texts.emplace_back(header.cells[column].text);
    }
    return failure;
}

}  // namespace

bool HoldsName(const Row& row, std::string_view wanted) {
    for (const Cell& cell : row.cells)
        if (SameName(cell.text, wanted)) return true;
    return false;
}

bool IsColumnNumber(std::string_view wanted) {
    return ColumnNumber(wanted).has_value();
}

// The result is a view into the caller's text, so it lives no longer than that text; text of
// blanks alone gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&lower](char x, char y) { return lower(x) == lower(y); });
}

std::expected<std::size_t, Failure> FindColumn(std::string_view wanted, const Row& header) {
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < header.cells.size(); ++i)
        if (SameName(header.cells[i].text, wanted)) named.push_back(i);
    // A name wins over a number: in a header of "2" and "1", the wanted text "2" gives index 0,
    // not 1.
    if (named.size() == 1) return named[0];
    if (named.size() > 1) return std::unexpected(NamedTwice(wanted, header, named));
    const std::optional<std::size_t> number = ColumnNumber(wanted);
    // A number past the last column fails as an unknown column, like a name nobody holds.
    if (number && *number < header.cells.size()) return *number;
    std::vector<std::string> columns;
    for (const Cell& cell : header.cells) columns.emplace_back(cell.text);
    return std::unexpected(Failure::Of(Failure::Kind::UnknownColumn, std::string(wanted))
                               .atLine(header.line)
                               .withTexts(std::move(columns)));
}

// There is no header to check against, so the index may lie past the end of a row.
std::expected<std::size_t, Failure> NumberedColumn(std::string_view wanted) {
    const std::optional<std::size_t> number = ColumnNumber(wanted);
    if (!number)
        return std::unexpected(Failure::Of(Failure::Kind::NoHeaderColumnName, std::string(wanted)));
    return *number;
}

std::vector<std::string> AddedNames(std::span<const Cell> header,
                                    std::span<const std::size_t> markColumns) {
    const std::vector<std::string> names(kResultColumns.begin(), kResultColumns.end());
    return AddedNames(header, markColumns, names);
}

std::vector<std::string> AddedNames(std::span<const Cell> header,
                                    std::span<const std::size_t> markColumns,
                                    std::span<const std::string> resultNames) {
    TakenNames names(header);
    bool qualify = markColumns.size() > 1;
    // One clash qualifies the whole set, so a plain "Grade" never stands beside a "Percentage
    // (Test 1)".
    for (const std::string& base : resultNames) qualify = qualify || names.taken(base);
    std::vector<std::string> added;
    for (const std::size_t column : markColumns) {
        const std::string qualifier = MarkColumnName(header, column);
        for (const std::string& base : resultNames) {
            std::string name = qualify ? FreeName(names, base, qualifier) : base;
            // Each name is taken as soon as it is given: two mark columns both headed "Test" get
            // "Grade (Test)" and then "Grade (Test, 2)".
            names.take(name);
            added.push_back(std::move(name));
        }
    }
    return added;
}

std::vector<std::string> AddedTotalNames(std::span<const Cell> header,
                                         std::span<const std::string> resultNames) {
    TakenNames names(header);
    bool qualify = false;
    for (const std::string& base : resultNames) qualify = qualify || names.taken(base);
    std::vector<std::string> added;
    for (const std::string& base : resultNames) {
        std::string name = qualify ? FreeName(names, base, "course total") : base;
        names.take(name);
        added.push_back(std::move(name));
    }
    return added;
}

std::vector<std::string> ResultColumnNames(const grading::Scale& scale, std::string_view first) {
    // The fixed indexes rely on the order of kResultColumns: 1 is "Grade", 3 "Comment" and 4
    // "Class". Index 2 is not used, since the scale brings its own name for the points.
    std::vector<std::string> names = {std::string(first), kResultColumns[1]};
    if (scale.hasPoints) names.push_back(scale.pointsName);
    if (scale.hasComment) names.emplace_back(kResultColumns[3]);
    if (scale.hasClass) names.emplace_back(kResultColumns[4]);
    return names;
}

}  // namespace classlist
