/*
 * Hands out a sheet's rows one at a time and parses further only when no row is owed. A derived
 * reader fills `builder_` and calls rowEnded(), which notes how many empty rows and repeats are
 * due and suspends the stream; next() pays out the empty rows, then the repeats, then runs the
 * stream again. The returned rows are objects used over and over, with views into the builder's
 * text, so each must be used before the next is asked for. Beside this stand the conversions
 * between numbers and text and the failures that name what a sheet lacks or exceeds.
 */
#include "classlist/workbook/sheet_rows.h"

#include "grading/decimal_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace classlist::workbook {

std::optional<double> ReadXmlNumber(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto read = grading::ReadDecimal(text.data(), text.data() + text.size(), value);
    // The number must take up the whole text: one followed by other characters leaves `read.ptr`
    // short of the end and gives none, and so does a text of blanks alone, which is empty by now.
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// How far a decimal exponent may stand from the point before a percentage
// is written with the exponent rather than with zeros.
constexpr int kLongestPlainExponent = 20;

// Appends `digits` (no point, the first not 0 unless all are) times ten to
// `exponent` minus the digits after the first, in plain decimal form.
void AppendPlainDecimal(std::string& out, std::string_view digits, int exponent) {
    const int count = int(digits.size());
    // With digits "973" and exponent 1 the point falls inside: "97.3". With "1" and 2, two zeros
    // follow: "100". With "1" and -5, four zeros go between point and digit: "0.00001".
    if (exponent >= count - 1) {
        out.append(digits);
        out.append(std::size_t(exponent - count + 1), '0');
    } else if (exponent >= 0) {
        out.append(digits.substr(0, std::size_t(exponent + 1)));
        out.push_back('.');
        out.append(digits.substr(std::size_t(exponent + 1)));
    } else {
        out.append("0.");
        out.append(std::size_t(-exponent - 1), '0');
        out.append(digits);
    }
}

}  // namespace

// Expects a finite value, since the steps below look for the 'e' of its scientific form.
std::string PercentText(double value) {
    // The shortest digits that read back to the value, and their exponent.
    char text[64];
    const char* end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    const std::string_view written(text, std::size_t(end - text));
    const std::size_t e = written.find('e');
    int exponent = 0;
    // from_chars takes a minus sign but no plus, so a plus is stepped over.
    std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1), end, exponent);
    const bool negative = written.front() == '-';
    std::string digits;
    for (const char c : written.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.') digits.push_back(c);
    if (digits == "0") return "0%";  // -0 too, which shows as 0
    // Multiplies by 100 on the exponent alone, which leaves the digits exact: 0.973 is written
    // 9.73e-01, and exponent -1 becomes 1.
    exponent += 2;
    std::string shown;
    if (negative) shown.push_back('-');
    if (exponent >= -kLongestPlainExponent && exponent <= kLongestPlainExponent) {
        AppendPlainDecimal(shown, digits, exponent);
    } else {
        shown.push_back(digits[0]);
        if (digits.size() > 1) {
            shown.push_back('.');
            shown.append(digits, 1);
        }
        shown.push_back('e');
        shown.append(std::to_string(exponent));
    }
    shown.push_back('%');
    return shown;
}

bool SameButCase(std::string_view name, std::string_view wanted) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return name.size() == wanted.size() &&
           std::equal(name.begin(), name.end(), wanted.begin(),
                      [&lower](char a, char b) { return lower(a) == lower(b); });
}

Failure NoSheetFor(const std::optional<std::string>& wanted, const std::vector<SheetName>& sheets) {
    Failure failure = Failure::Of(
        wanted ? Failure::Kind::MissingSheet : Failure::Kind::NoVisibleSheet, wanted.value_or(""));
    // Every sheet is named, hidden or not; the hidden ones are marked by their 0-based index in
    // `sheets`.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        failure.texts.push_back(sheets[i].name);
        if (sheets[i].hidden) failure.numbers.push_back(i);
    }
    return failure;
}

Failure SheetsAlike(const std::string& wanted, std::vector<std::string> names) {
    return Failure::Of(Failure::Kind::SheetNameAmbiguous, wanted).withTexts(std::move(names));
}

void RowBuilder::clear() {
    texts_.clear();
    cells_.clear();
    tooLong_ = pastLastColumn_ = false;
}

// Cells keep offsets into `texts_` rather than views, because the string may move as it grows.
bool RowBuilder::put(std::uint64_t column, CellKind kind, std::string_view text, double number) {
    // This refusal sets neither flag, so refused() reports it as a damaged workbook.
    if (column < cells_.size()) return false;
    if (column >= kMaxColumns) {
        pastLastColumn_ = true;
        return false;
    }
    // Written as a subtraction so that no sum can overflow; `texts_` never exceeds the limit, so
    // the difference never wraps.
    if (text.size() > kMaxRowTextBytes - texts_.size()) {
        tooLong_ = true;
        return false;
    }
    while (cells_.size() < column) cells_.push_back({texts_.size(), 0, CellKind::Empty, 0});
    cells_.push_back({texts_.size(), text.size(), kind, number});
    texts_.append(text);
    return true;
}

bool RowBuilder::putNumber(std::uint64_t column, double number) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, number);
    return put(column, CellKind::Number, std::string_view(text, written.ptr), number);
}

bool RowBuilder::putPercent(std::uint64_t column, double number) {
    return put(column, CellKind::Percent, PercentText(number), number);
}

const Row& RowBuilder::finish(std::size_t line, std::size_t width) {
    while (!cells_.empty() && cells_.back().kind == CellKind::Empty) cells_.pop_back();
    // A row with values is padded to `width` but never cut: at width 5, three cells become five
    // and seven stay seven. A row without values stays at no cells, which is how rowEnded() knows
    // it.
    if (!cells_.empty())
        while (cells_.size() < width) cells_.push_back({texts_.size(), 0, CellKind::Empty, 0});
    views_.clear();
    for (const Pending& cell : cells_)
        views_.push_back({.text = std::string_view(texts_).substr(cell.offset, cell.size),
                          .number = cell.number,
                          .kind = cell.kind});
    row_.cells = views_;
    row_.line = line;
    return row_;
}

void SheetRows::startSheet(std::unique_ptr<ZipArchive> archive, std::unique_ptr<ZipPart> part) {
    archive_ = std::move(archive);
    // XmlHandler is a protected base, so the conversion has to happen here in a member;
    // make_unique could not do it.
    XmlHandler& handler = *this;
    stream_ = std::make_unique<XmlStream>(std::move(part), handler);
}

Failure SheetRows::damaged(const XmlStream& stream) const {
    return Failure::Of(Failure::Kind::DamagedWorkbook, stream.partName()).atLine(stream.line());
}

Failure SheetRows::PastLimit(std::uint64_t line, bool rows) {
    return Failure::Of(Failure::Kind::SheetPastLimit, rows ? "rows" : "columns")
        .atLine(std::size_t(line))
        .withCount(std::size_t(rows ? kMaxRows : kMaxColumns));
}

Failure SheetRows::refused(const XmlStream& stream, std::uint64_t line) const {
    // With neither flag set, the cell was out of order.
    if (builder_.pastLastColumn()) return PastLimit(line, false);
    if (!builder_.tooLong()) return damaged(stream);
    return Failure::Of(Failure::Kind::WorkbookRowTooLong, stream.partName())
        .atLine(std::size_t(line))
        .withCount(kMaxRowTextBytes);
}

void SheetRows::rowEnded(XmlStream& stream, std::uint64_t line, std::uint64_t count) {
    // An empty row leaves `nextLine_` alone and does not suspend; the next row with values shows
    // the gap in its line number.
    const bool empty = builder_.finish(line, width_).cells.empty();
    if (empty) return;
    // Taken after finish(), so trailing empty cells of the first row with values do not count.
    if (width_ == 0) width_ = builder_.width();
    // The stream runs only when nothing is owed, so `nextLine_` is just past the last row handed
    // out, and a smaller line means rows that repeat or go backwards.
    if (line < nextLine_) return stream.fail(damaged(stream));
    // Told at the first row past the last, where the values go on.
    if (line > kMaxRows || count > kMaxRows - line + 1)
        return stream.fail(PastLimit(std::max(line, kMaxRows + 1), true));
    emptyOwed_ = line - nextLine_;
    repeatsOwed_ = count;
    stream.suspend();
}

std::expected<const Row*, Failure> SheetRows::next() {
    for (;;) {
        if (emptyOwed_ > 0) {
            --emptyOwed_;
            emptyRow_.line = nextLine_++;
            return &emptyRow_;
        }
        if (repeatsOwed_ > 0) {
            --repeatsOwed_;
            return &builder_.atLine(nextLine_++);
        }
        // No stream is left once the sheet has ended, so further calls keep answering with the
        // end.
        if (!stream_) return nullptr;
        // Looked at only after the owed rows, so a last row noted before the end is still handed
        // out.
        if (ended_) {
            // The rest of the part is read too: its checksum covers it all.
            const auto drained = stream_->drain();
            // Released even when draining failed, so the failure is told once.
            stream_.reset();
            if (!drained) return std::unexpected(drained.error());
            return nullptr;
        }
        const auto more = stream_->run();
        if (!more) return std::unexpected(more.error());
        if (!*more) ended_ = true;
    }
}

}  // namespace classlist::workbook
