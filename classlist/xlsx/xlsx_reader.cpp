/*
 * Finds the workbook in an .xlsx package, picks one sheet and turns its cells into typed values,
 * row by row. XlsxRowReader::Open follows the relationships from the package to the workbook part
 * and on to the sheet, and loads the shared strings and the styles whole before the sheet is
 * streamed, because a cell refers to both by index. After that start(), text() and end() gather
 * one cell at a time in shared fields, and putValue() decides from its type, formula and style
 * what the row builder gets. Small handlers, one for each kind of part, do the parsing on the way.
 */
#include "classlist/xlsx/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace classlist::xlsx {
namespace {

using workbook::XmlAttributes;
using workbook::XmlName;
using workbook::XmlStream;
using workbook::ZipArchive;

// The main namespace of SpreadsheetML, transitional and strict.
bool IsMain(std::string_view space) {
    return space == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           space == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

bool IsMain(XmlName name, std::string_view local) {
    return name.local == local && IsMain(name.space);
}

// The workbook's `sheet` elements carry their relationship id in one of these two namespaces, and
// WorkbookHandler tries both.
constexpr std::string_view kRelationshipsTransitional =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kRelationshipsStrict =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";

// A relationship type's last word ("officeDocument", "worksheet", ...), in
// either namespace.
std::string_view TypeWord(std::string_view type) {
    const std::size_t slash = type.rfind('/');
    return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

// Stricter than from_chars: the whole text must be one number that fits. An empty text, "-1",
// "12x" or an overflow gives `otherwise`, which lets a caller choose a default or a value that it
// refuses.
std::uint64_t ReadUnsigned(std::string_view text, std::uint64_t otherwise) {
    std::uint64_t value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size())
        return otherwise;
    return value;
}

bool IsTrue(std::optional<std::string_view> text) {
    return text && (*text == "1" || *text == "true");
}

// A part's name from a relationship's target, relative to the folder of
// the part the relationship belongs to.
std::string Resolve(std::string_view folder, std::string_view target) {
    // A target with a leading slash counts from the package's root, any other from the folder: in
    // "xl/", both "/xl/styles.xml" and "styles.xml" become "xl/styles.xml".
    std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                                 : std::string(folder) + std::string(target);
    std::vector<std::string> steps;
    std::size_t from = 0;
    // `slash` is capped at the size, so the last step is taken as well, and `from` then passes the
    // end and stops the loop. A trailing slash yields one empty step, which is dropped.
    while (from <= joined.size()) {
        const std::size_t slash = std::min(joined.find('/', from), joined.size());
        const std::string step = joined.substr(from, slash - from);
        if (step == "..") {
            // A ".." at the root has nothing to remove and is ignored, so the name stays inside
            // the package.
            if (!steps.empty()) steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        from = slash + 1;
    }
    std::string path;
    for (const std::string& step : steps) path += (path.empty() ? "" : "/") + step;
    return path;
}

// The slash stays on the end, so that folder and name can simply be joined: "xl/workbook.xml"
// gives "xl/", and a part at the root gives an empty folder.
std::string_view FolderOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

// Where the relationships of a part are kept: "xl/_rels/workbook.xml.rels".
std::string RelationshipsOf(std::string_view part) {
    const std::string_view folder = FolderOf(part);
    return std::string(folder) + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

std::expected<void, Failure> ParseWhole(const ZipArchive& archive, std::string_view name,
                                        workbook::XmlHandler& handler) {
    auto part = archive.open(name);
    if (!part) return std::unexpected(part.error());
    XmlStream stream(std::move(*part), handler);
    return stream.runToEnd();
}

// Characters that XML cannot hold stand in a workbook's texts as "_x000D_";
// "_x005F_" is the underscore that would otherwise start such an escape.
// Decodes them in `text` from `from` on.
void DecodeEscapes(std::string& text, std::size_t from = 0) {
    // Works in place: `to` never overtakes `at`, since an escape of 7 bytes becomes 3 at most.
    std::size_t to = from;
    for (std::size_t at = from; at < text.size();) {
        unsigned code = 0;
        // An escape is exactly "_x", four hex digits and "_". from_chars has to stop at the
        // closing underscore, so "_x00G1_" stays as it is, and so does a surrogate, which has no
        // UTF-8 form of its own.
        const bool escape =
            text.compare(at, 2, "_x") == 0 && at + 7 <= text.size() && text[at + 6] == '_' &&
            std::from_chars(text.data() + at + 2, text.data() + at + 6, code, 16).ptr ==
                text.data() + at + 6 &&
            (code < 0xD800 || code > 0xDFFF);
        if (!escape) {
            text[to++] = text[at++];
            continue;
        }
        // Four hex digits reach FFFF at most, so three bytes are enough. "_x00E9_" takes the
        // second branch and becomes C3 A9.
        char utf8[3];
        std::size_t length = 1;
        if (code < 0x80) {
            utf8[0] = char(code);
        } else if (code < 0x800) {
            utf8[0] = char(0xC0 | (code >> 6)), utf8[1] = char(0x80 | (code & 0x3F)), length = 2;
        } else {
            utf8[0] = char(0xE0 | (code >> 12)), utf8[1] = char(0x80 | ((code >> 6) & 0x3F));
            utf8[2] = char(0x80 | (code & 0x3F)), length = 3;
        }
        for (std::size_t i = 0; i < length; ++i) text[to++] = utf8[i];  // never longer than 7
        // Moving past the whole escape keeps a decoded underscore from starting another one:
        // "_x005F_x000D_" becomes the literal text "_x000D_", not a carriage return.
        at += 7;
    }
    text.resize(to);
}

struct Relationship {
    std::string id, word, target;
};

// The relationships of a part that a reading asks for: the first of each
// type word, and the first of an id. A part may list any number of others,
// which cost nothing.
class RelationshipsHandler final : public workbook::XmlHandler {
  public:
    RelationshipsHandler(std::string_view folder, std::vector<std::string_view> words,
                         std::optional<std::string> id = std::nullopt)
        : folder_(folder), words_(std::move(words)), id_(std::move(id)) {}
    void start(XmlStream&, XmlName name, const XmlAttributes& attributes) override {
        // An external target names something outside the zip, so it can never be a part to open.
        if (name.local != "Relationship" || attributes.find({}, "TargetMode") == "External") return;
        const auto id = attributes.find({}, "Id");
        const auto type = attributes.find({}, "Type");
        const auto target = attributes.find({}, "Target");
        if (!id || !type || !target) return;
        const std::string_view word = TypeWord(*type);
        const bool wantedWord = std::find(words_.begin(), words_.end(), word) != words_.end() &&
                                byWord(word) == nullptr;
        // When no id was asked for, `id_` is empty and equals no id.
        const bool wantedId = id_ == *id && byId(*id) == nullptr;
        // One entry can serve both searches. An entry kept for its id may have a type word that
        // nobody asked for, as a sheet's does.
        if (wantedWord || wantedId)
            found_.push_back({std::string(*id), std::string(word), Resolve(folder_, *target)});
    }
    void end(XmlStream&, XmlName) override {}
    const Relationship* byWord(std::string_view word) const {
        for (const Relationship& r : found_)
            if (r.word == word) return &r;
        return nullptr;
    }
    const Relationship* byId(std::string_view id) const {
        for (const Relationship& r : found_)
            if (r.id == id) return &r;
        return nullptr;
    }

  private:
    std::string folder_;
    // Views, not copies: the words must outlive the handler, which the string literals passed in
    // this file do.
    std::vector<std::string_view> words_;
    std::optional<std::string> id_;
    std::vector<Relationship> found_;  // a few at most
};

// Collects in one pass what Open needs from the workbook's relationships. If the part has none,
// the handler comes back empty and each lookup gives null.
std::expected<RelationshipsHandler, Failure> RelationshipsFor(const ZipArchive& archive,
                                                              std::string_view part,
                                                              std::optional<std::string> id) {
    RelationshipsHandler handler(FolderOf(part), {"sharedStrings", "styles"}, std::move(id));
    const std::string name = RelationshipsOf(part);
    if (!archive.has(name)) return handler;
    if (auto parsed = ParseWhole(archive, name, handler); !parsed)
        return std::unexpected(parsed.error());
    return handler;
}

// The workbook part, as the package's relationships name it.
std::optional<std::string> WorkbookPart(const ZipArchive& archive) {
    // The package's own relationships count from the root, hence the empty folder. A relationships
    // part that does not parse is treated like a missing one: there is no workbook.
    RelationshipsHandler handler("", {"officeDocument"});
    if (!archive.has("_rels/.rels") || !ParseWhole(archive, "_rels/.rels", handler))
        return std::nullopt;
    const Relationship* document = handler.byWord("officeDocument");
    if (document == nullptr || !archive.has(document->target)) return std::nullopt;
    return document->target;
}

// `id` is the relationship id that leads to the sheet's part, not the sheetId attribute.
struct SheetEntry {
    std::string name, id;
    bool hidden = false;
};

class WorkbookHandler final : public workbook::XmlHandler {
  public:
    void start(XmlStream& stream, XmlName name, const XmlAttributes& attributes) override {
        if (IsMain(name, "workbookPr")) from1904 = IsTrue(attributes.find({}, "date1904"));
        if (!IsMain(name, "sheet")) return;
        // Checked before adding, so kMaxSheets sheets are accepted and the next one ends the
        // parse.
        if (sheets.size() == workbook::kMaxSheets)
            return stream.fail(Failure::Of(Failure::Kind::WorkbookSheets, stream.partName())
                                   .withCount(workbook::kMaxSheets));
        auto id = attributes.find(kRelationshipsTransitional, "id");
        if (!id) id = attributes.find(kRelationshipsStrict, "id");
        const auto state = attributes.find({}, "state");
        sheets.push_back({std::string(attributes.find({}, "name").value_or("")),
                          std::string(id.value_or("")),
                          state == "hidden" || state == "veryHidden"});
    }
    void end(XmlStream&, XmlName) override {}
    std::vector<SheetEntry> sheets;
    bool from1904 = false;
};

// The most bytes the shared strings may take, by their part's size in
// the zip. A real workbook's table takes 4 to 6 times that (a million
// distinct IDs: 16 MB for 2.6 MB), every table of up to 16 MiB is read,
// and a part of empty strings, which deflate shrinks a thousandfold, no
// longer takes 8 bytes for each 5 of its XML. The vectors' growth may
// take as much again.
constexpr std::uint64_t kSharedStringsRatio = 64;
constexpr std::uint64_t kSharedStringsFreeBytes = std::uint64_t(16) << 20;

// With 1 MiB compressed, where kMaxPartBytes allows that much, the budget is 16 + 64 = 80 MiB. The
// size is capped before it is multiplied, so a larger one raises the budget no further.
std::uint64_t SharedStringsBudget(std::uint64_t compressed) {
    return kSharedStringsFreeBytes +
           std::min(compressed, workbook::kMaxPartBytes) * kSharedStringsRatio;
}

// Keeps all strings end to end in one text with the end of each in `ends`, instead of one
// allocation for each string. A string may consist of several formatted runs, each with its own
// `t`, which are joined.
class SharedStringsHandler final : public workbook::XmlHandler {
  public:
    explicit SharedStringsHandler(std::uint64_t budget) : budget_(budget) {}
    void start(XmlStream&, XmlName name, const XmlAttributes&) override {
        if (IsMain(name, "si")) from_ = strings.texts.size();
        // rPh holds a phonetic guide to the text beside it. Its `t` elements are not part of the
        // string, so they are not collected.
        if (IsMain(name, "rPh")) ++phonetic_;
        if (IsMain(name, "t") && phonetic_ == 0) ++collecting_;
    }
    void end(XmlStream& stream, XmlName name) override {
        if (IsMain(name, "rPh")) --phonetic_;
        if (IsMain(name, "t") && collecting_ > 0) --collecting_;
        if (!IsMain(name, "si")) return;
        // The entry in `ends` is charged too, so a table of empty strings also runs into the
        // limit.
        if (!fits(stream, sizeof(std::size_t))) return;
        // Decoded when the string is complete, as its text may come in several pieces, and only
        // from `from_` on, so that earlier strings are not decoded twice. Decoding never lengthens
        // the text, so the budget still holds.
        DecodeEscapes(strings.texts, from_);
        strings.ends.push_back(strings.texts.size());
    }
    void text(XmlStream& stream, std::string_view text) override {
        if (collecting_ > 0 && fits(stream, text.size())) strings.texts.append(text);
    }
    XlsxRowReader::SharedStrings strings;

  private:
    // Whether `more` bytes stay within the budget; the parse fails if not.
    bool fits(XmlStream& stream, std::size_t more) {
        const std::uint64_t held = strings.texts.size() + strings.ends.size() * sizeof(std::size_t);
        // Written as a subtraction that cannot go below zero, rather than a sum that could
        // overflow. With a budget of 100 and 90 held, 10 more fit and 11 do not.
        if (more <= budget_ - std::min(held, budget_)) return true;
        stream.fail(Failure::Of(Failure::Kind::SharedStringsTooLarge, stream.partName())
                        .withCount(std::size_t(budget_)));
        return false;
    }

    std::uint64_t budget_;
    int phonetic_ = 0, collecting_ = 0;
    std::size_t from_ = 0;  // where the string being read starts
};

std::expected<XlsxRowReader::SharedStrings, Failure> ReadSharedStrings(const ZipArchive& archive,
                                                                       const Relationship* shared) {
    // Without a shared strings part the table is empty, which is fine for a workbook that uses
    // none; a cell that does point into it is refused by putValue.
    if (shared == nullptr || !archive.has(shared->target)) return XlsxRowReader::SharedStrings();
    auto part = archive.open(shared->target);
    if (!part) return std::unexpected(part.error());
    // The compressed size has to be asked for here, before the opened part is moved into the
    // stream.
    SharedStringsHandler handler(SharedStringsBudget((*part)->compressedSize()));
    XmlStream stream(std::move(*part), handler);
    if (auto parsed = stream.runToEnd(); !parsed) return std::unexpected(parsed.error());
    return std::move(handler.strings);
}

using Shown = XlsxRowReader::Shown;

// What the built-in number formats show: dates and times, and "0%" and "0.00%".
Shown BuiltInShown(std::uint64_t id) {
    // Used only for an id that the styles part gives no code for; StylesHandler looks among the
    // part's own codes first.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58) || (id >= 71 && id <= 81))
        return Shown::Date;
    return id == 9 || id == 10 ? Shown::Percent : Shown::Number;
}

char Lower(char c) {
    return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Whether `text` starts with `word`, which is in lower case, in any case.
bool StartsWithWord(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Lower(text[i]) != word[i]) return false;
    return true;
}

// Inside [brackets]: elapsed time, as in [h]:mm.
bool IsElapsedTime(std::string_view inside) {
    // The test for empty matters because all_of is true of nothing. "[mm]" is elapsed time, while
    // "[Red]" is not, as its first letter already fails.
    return !inside.empty() && std::all_of(inside.begin(), inside.end(), [](char c) {
        return Lower(c) == 'h' || Lower(c) == 'm' || Lower(c) == 's';
    });
}

// What a custom code shows, by what stands outside quotes, escapes and
// [colour] brackets: a date or time letter makes a date, a "%" (which
// multiplies by 100) a percentage. One pass over the code: every search
// moves on past what it found.
Shown ShownBy(std::string_view code) {
    // A percent sign is only noted, because a date letter later in the code still wins. "0.0 %"
    // gives Percent, "dd/mm/yyyy" Date at its first letter, and 0 "marks" gives Number, since the
    // m and the s stand inside quotes.
    bool percent = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = Lower(code[i]);
        if (c == '"') {
            // With no closing quote the rest of the code counts as quoted, and the loop ends.
            i = std::min(code.find('"', i + 1), code.size());
        } else if (c == '\\' || c == '_' || c == '*') {
            // The character after any of these three is a literal, a width or a filler, not a
            // format letter, so it is passed over: "0\d" stays a Number.
            ++i;
        } else if (c == '[') {
            const std::size_t close = std::min(code.find(']', i), code.size());
            if (IsElapsedTime(code.substr(i + 1, close - i - 1))) return Shown::Date;
            i = close;
        } else if (StartsWithWord(code.substr(i), "general")) {
            // Six here and one from the loop pass the word's seven letters.
            i += 6;
        } else if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's') {
            return Shown::Date;
        } else if (c == '%') {
            percent = true;
        }
    }
    return percent ? Shown::Percent : Shown::Number;
}

// Builds the table that a cell's style index looks up: `shown` has one entry for each `xf` of
// cellXfs, in order. It relies on numFmts coming before cellXfs, as the schema orders them, so
// that the custom codes are known by then.
class StylesHandler final : public workbook::XmlHandler {
  public:
    void start(XmlStream&, XmlName name, const XmlAttributes& attributes) override {
        if (IsMain(name, "numFmt")) {
            const auto id = attributes.find({}, "numFmtId");
            if (id)
                codes_[ReadUnsigned(*id, 0)] =
                    ShownBy(attributes.find({}, "formatCode").value_or(""));
        }
        if (IsMain(name, "cellXfs")) inCellFormats_ = true;
        // cellStyleXfs holds `xf` elements as well. Counting those would shift every index after
        // them, so only the ones inside cellXfs are taken.
        if (IsMain(name, "xf") && inCellFormats_) {
            const std::uint64_t id = ReadUnsigned(attributes.find({}, "numFmtId").value_or("0"), 0);
            const auto custom = codes_.find(id);
            shown.push_back(custom != codes_.end() ? custom->second : BuiltInShown(id));
        }
    }
    void end(XmlStream&, XmlName name) override {
        if (IsMain(name, "cellXfs")) inCellFormats_ = false;
    }
    std::vector<Shown> shown;

  private:
    std::map<std::uint64_t, Shown> codes_;
    bool inCellFormats_ = false;
};

// The 0-based column of a reference such as "AB12"; none without letters.
std::optional<std::uint64_t> ColumnOf(std::string_view reference) {
    // Letters are digits from 1 to 26 in base 26, so there is no zero digit: "AB12" gives 1, then
    // 1 * 26 + 2 = 28, and as a 0-based column 27.
    std::uint64_t column = 0;
    std::size_t letters = 0;
    for (const char c : reference) {
        const char upper = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (upper < 'A' || upper > 'Z') break;
        column = column * 26 + std::uint64_t(upper - 'A' + 1);
        // A fifth letter ends the reading, so a long run of letters cannot overflow `column`.
        if (++letters > 4) return std::nullopt;  // far past the last column
    }
    if (letters == 0) return std::nullopt;
    return column - 1;
}

// The serial of the day after 9999-12-31, the last day that spreadsheets show.
constexpr double kLastDaySerial = 2958466;

struct CivilDate {
    long long year, month, day;
};

// The date of a day counted from 1970-01-01, after Howard Hinnant's
// civil_from_days.
CivilDate FromDays(long long days) {
    // Shifts the count to start at 0000-03-01. With years that begin in March the leap day comes
    // last, and the month lengths follow one formula. Day 0 becomes 719468: era 4, day 135080 of
    // it, year 369, day 306 of that year, month index 10, so 1970-01-01.
    days += 719468;
    // Rounds down for days before the first era too, where plain division would round towards
    // zero.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February stand at the end of the March-based year, so they belong to the next
    // calendar year.
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

// The date of a serial day. In the 1900 system, day 1 is 1900-01-01 and
// day 60 the 1900-02-29 that spreadsheets show, as if 1900 were a leap
// year; from day 61 (1900-03-01) on, serials count from 1899-12-30. In the
// 1904 system, day 0 is 1904-01-01.
CivilDate SerialDate(long long serial, bool from1904) {
    constexpr long long kLeapDayMistake = 60;
    // 25569 is the serial of 1970-01-01 in the 1900 system, and 1462 that of 1904-01-01. Day 0 of
    // the 1904 system is therefore 1462 - 25569 = -24107 days from 1970.
    if (from1904) return FromDays(serial + 1462 - 25569);
    if (serial == kLeapDayMistake) return {1900, 2, 29};
    // Serials below 60 come before the false leap day and need one day more: 1 gives -25567, which
    // is 1900-01-01, while 61 gives -25508, which is 1900-03-01.
    return FromDays(serial - 25569 + (serial < kLeapDayMistake ? 1 : 0));
}

// A date or time as the ISO text "2024-03-01" or "2024-03-01 12:30:00".
std::string DateText(double serial, bool from1904) {
    // The whole part is the day and the fraction the time: 45352.5 is 2024-03-01 and 43200
    // seconds, so "2024-03-01 12:00:00". putValue calls this only for serials from 0 to below
    // kLastDaySerial, so the cast fits and the buffer has room to spare.
    const double whole = std::floor(serial);
    const CivilDate date = SerialDate((long long)whole, from1904);
    // Rounded to the nearest second, because a time such as 12:30 is rarely an exact binary
    // fraction and cutting it off could show a second too few.
    const long long seconds = std::llround((serial - whole) * 86400.0);
    char text[64];
    const auto two = [](char* at, long long value) {
        at[0] = char('0' + value / 10 % 10);
        at[1] = char('0' + value % 10);
    };
    char* end = std::to_chars(text, text + 24, date.year).ptr;
    *end++ = '-';
    two(end, date.month), end += 2;
    *end++ = '-';
    two(end, date.day), end += 2;
    // Midnight is written as the date alone, which is also how a cell with no time looks.
    if (seconds > 0 && seconds < 86400) {
        *end++ = ' ';
        two(end, seconds / 3600), end += 2;
        *end++ = ':';
        two(end, seconds / 60 % 60), end += 2;
        *end++ = ':';
        two(end, seconds % 60), end += 2;
    }
    return std::string(text, end);
}

// The first sheet that is not hidden, or the one of that name: the same,
// else the one that is the same but for case; none in a workbook without
// sheets.
std::expected<const SheetEntry*, Failure> ChosenSheet(const std::vector<SheetEntry>& sheets,
                                                      const std::optional<std::string>& wanted) {
    // Null is no failure here; Open reports it as a damaged workbook. Any other result points into
    // `sheets`, which the caller has to keep while it uses the pointer.
    if (sheets.empty() && !wanted) return nullptr;
    std::vector<const SheetEntry*> alike;
    for (const SheetEntry& sheet : sheets) {
        if (!wanted && !sheet.hidden) return &sheet;
        // An exact match returns at once, even after names that differ in case were noted, so it
        // wins wherever it stands. A hidden sheet can be chosen this way, by its name.
        if (wanted && sheet.name == *wanted) return &sheet;
        if (wanted && workbook::SameButCase(sheet.name, *wanted)) alike.push_back(&sheet);
    }
    if (alike.size() == 1) return alike.front();
    // Without an exact match, several that differ only in case are refused rather than guessed
    // between: "marks" fits both "Marks" and "MARKS".
    if (alike.size() > 1) {
        std::vector<std::string> names;
        for (const SheetEntry* sheet : alike) names.push_back(sheet->name);
        return std::unexpected(workbook::SheetsAlike(*wanted, std::move(names)));
    }
    // Reached when no sheet has the wanted name or, with no name given, when every sheet is
    // hidden.
    std::vector<workbook::SheetName> names;
    for (const SheetEntry& sheet : sheets) names.push_back({sheet.name, sheet.hidden});
    return std::unexpected(workbook::NoSheetFor(wanted, names));
}

}  // namespace

// Uses the same lookup as Open, so the two agree on what counts as a workbook.
bool HoldsWorkbook(const ZipArchive& archive) {
    return WorkbookPart(archive).has_value();
}

std::optional<std::string> WorkbookPartOf(const ZipArchive& archive) {
    return WorkbookPart(archive);
}

std::string RelationshipsPartOf(std::string_view part) {
    return RelationshipsOf(part);
}

// For a target as a relationship writes it: "styles.xml" from "xl/workbook.xml" is the part
// "xl/styles.xml".
std::string TargetPart(std::string_view fromPart, std::string_view target) {
    return Resolve(FolderOf(fromPart), target);
}

// `index` must be below ends.size(); the caller checks it. With texts "AnnBob" and ends 3 and 6,
// string 1 runs from 3 for 3 bytes: "Bob". The view points into the table and is good as long as
// that is unchanged.
std::string_view XlsxRowReader::SharedStrings::at(std::size_t index) const {
    const std::size_t from = index == 0 ? 0 : ends[index - 1];
    return std::string_view(texts).substr(from, ends[index] - from);
}

std::expected<std::unique_ptr<XlsxRowReader>, Failure> XlsxRowReader::Open(
    std::unique_ptr<ZipArchive> archive, const std::optional<std::string>& sheet) {
    const auto workbookPart = WorkbookPart(*archive);
    if (!workbookPart) return std::unexpected(Failure::Of(Failure::Kind::NotAWorkbook));
    WorkbookHandler book;
    if (auto parsed = ParseWhole(*archive, *workbookPart, book); !parsed)
        return std::unexpected(parsed.error());
    // `chosen` points into book.sheets, so `book` must stay as it is until the last use below.
    const auto chosen = ChosenSheet(book.sheets, sheet);
    if (!chosen) return std::unexpected(chosen.error());
    const auto relationships = RelationshipsFor(
        *archive, *workbookPart, *chosen ? std::optional((*chosen)->id) : std::nullopt);
    if (!relationships) return std::unexpected(relationships.error());
    // Null for three reasons that end in the same failure: the workbook has no sheets, the sheet's
    // id has no relationship, or that relationship is external and was not kept.
    const Relationship* target = *chosen ? relationships->byId((*chosen)->id) : nullptr;
    if (target == nullptr || !archive->has(target->target))
        return std::unexpected(Failure::Of(Failure::Kind::DamagedWorkbook, *workbookPart));

    auto strings = ReadSharedStrings(*archive, relationships->byWord("sharedStrings"));
    if (!strings) return std::unexpected(strings.error());
    // A workbook without styles leaves the table empty, and putValue then takes each numeric cell
    // as a plain number.
    StylesHandler styles;
    if (const Relationship* found = relationships->byWord("styles");
        found != nullptr && archive->has(found->target))
        if (auto parsed = ParseWhole(*archive, found->target, styles); !parsed)
            return std::unexpected(parsed.error());

    auto part = archive->open(target->target);
    if (!part) return std::unexpected(part.error());
    std::unique_ptr<XlsxRowReader> reader(
        new XlsxRowReader(std::move(*strings), Formats{std::move(styles.shown), book.from1904}));
    reader->sheetPart_ = target->target;
    reader->startSheet(std::move(archive), std::move(*part));
    return reader;
}

void XlsxRowReader::start(XmlStream& stream, XmlName name, const XmlAttributes& attributes) {
    if (!IsMain(name.space)) return;
    if (name.local == "row") {
        builder_.clear();
        // A row without a readable number follows the one before it: after row 4 comes 5. A row
        // that says 0 is refused just below, as rows count from 1.
        line_ = ReadUnsigned(attributes.find({}, "r").value_or(""), line_ + 1);
        column_ = 0;
        if (line_ == 0) stream.fail(damaged(stream));
    } else if (name.local == "c") {
        startCell(stream, attributes);
    } else if (!inCell_) {
        // Elements outside a cell are of no interest, and a `t` or `v` there must not start
        // collecting.
        return;
    } else if (name.local == "f") {
        // Only the presence of a formula is noted. Its text is not collected, because
        // `collecting_` stays 0.
        hasFormula_ = true;
    } else if (name.local == "v") {
        hasValue_ = true;
        value_.clear();
        ++collecting_;
    } else if (name.local == "is") {
        // The text is cleared once here and not at each `t`, so the runs of a formatted inline
        // string join into one value.
        inline_ = true;
        value_.clear();
    } else if (name.local == "rPh") {
        ++phonetic_;
    } else if (name.local == "t" && inline_ && phonetic_ == 0) {
        ++collecting_;
    }
}

void XlsxRowReader::end(XmlStream& stream, XmlName name) {
    if (!IsMain(name.space)) return;
    if (name.local == "row") {
        rowEnded(stream, line_, 1);
    } else if (name.local == "c") {
        endCell(stream);
    } else if (name.local == "sheetData") {
        sheetEnded(stream);
    } else if (name.local == "rPh") {
        --phonetic_;
    } else if ((name.local == "v" || name.local == "t") && collecting_ > 0) {
        --collecting_;
    }
}

void XlsxRowReader::text(XmlStream& stream, std::string_view text) {
    if (collecting_ == 0) return;
    // Subtracting is fine because `value_` grows only here and so never exceeds the limit. It also
    // stops a huge text before it is appended.
    if (text.size() > workbook::kMaxRowTextBytes - value_.size())
        return stream.fail(Failure::Of(Failure::Kind::WorkbookRowTooLong, stream.partName())
                               .atLine(std::size_t(line_))
                               .withCount(workbook::kMaxRowTextBytes));
    value_.append(text);
}

void XlsxRowReader::startCell(XmlStream& stream, const XmlAttributes& attributes) {
    inCell_ = true;
    hasFormula_ = hasValue_ = inline_ = false;
    // Both counts start over with each cell, so nothing left from the cell before can decide what
    // is collected in this one.
    collecting_ = phonetic_ = 0;
    value_.clear();
    // A cell without a type is a number, and one without a style takes format 0.
    type_ = attributes.find({}, "t").value_or("n");
    style_ = std::size_t(ReadUnsigned(attributes.find({}, "s").value_or("0"), 0));
    if (const auto reference = attributes.find({}, "r")) {
        const auto column = ColumnOf(*reference);
        // Columns must rise within a row. After C5 `column_` is 3, so E5 (4) is accepted and
        // leaves D empty, while another C5 (2) is refused. A cell without a reference takes
        // `column_` as it stands.
        if (!column || *column < column_) return stream.fail(damaged(stream));
        column_ = *column;
    }
}

void XlsxRowReader::endCell(XmlStream& stream) {
    inCell_ = false;
    // putValue says no for a shared string that is not in the table, or when the row builder does
    // not take the value.
    if (!putValue(stream)) stream.fail(refused(stream, line_));
    ++column_;
}

// The cell's value as the grader reads it.
bool XlsxRowReader::putValue(XmlStream&) {
    const auto noValue = [this](std::string_view shown) {
        return builder_.put(column_, CellKind::NoValue, shown);
    };
    // Shared strings were decoded when their table was read, so only texts held in the sheet
    // itself are decoded here.
    if (type_ == "inlineStr" || type_ == "str") DecodeEscapes(value_);
    if (type_ == "inlineStr") return builder_.put(column_, CellKind::Text, value_);
    // A formula never computed: no <v>, or an empty one where its result would be a number.
    if (hasFormula_ && (!hasValue_ || (value_.empty() && type_ != "str")))
        return builder_.put(column_, CellKind::NoResult, {});
    // Not a fault: nothing is put in the row and reading goes on.
    if (!hasValue_) return true;  // a styled blank
    if (type_ == "s") {
        // An index that is not a number becomes the table's size, which the next line refuses just
        // like one past the end.
        const std::uint64_t index = ReadUnsigned(value_, strings_.ends.size());
        if (index >= strings_.ends.size()) return false;
        return builder_.put(column_, CellKind::Text, strings_.at(std::size_t(index)));
    }
    if (type_ == "str") return builder_.put(column_, CellKind::Text, value_);
    // Truth values and error codes are passed on as cells without a value, along with the text
    // that a reader of the sheet would see.
    if (type_ == "b") return noValue(value_ == "1" ? "TRUE" : "FALSE");
    if (type_ == "e") return noValue(value_);
    // This type already holds the date as text, so it needs no serial arithmetic and no style.
    if (type_ == "d") return builder_.put(column_, CellKind::Date, value_);
    const auto number = workbook::ReadXmlNumber(value_);
    if (!number) return noValue(value_);
    // A style index past the table, or a table that is empty, falls back to a plain number.
    const Shown shown = style_ < formats_.styles.size() ? formats_.styles[style_] : Shown::Number;
    // A negative number or one past the last day has no date to show, so its stored text is kept,
    // still marked as a date.
    if (shown == Shown::Date)
        return builder_.put(column_, CellKind::Date,
                            *number >= 0 && *number < kLastDaySerial
                                ? DateText(*number, formats_.from1904)
                                : value_);
    // The number is passed as stored, a fraction: 0.85 for a cell that shows 85%.
    if (shown == Shown::Percent) return builder_.putPercent(column_, *number);
    return builder_.putNumber(column_, *number);
}

}  // namespace classlist::xlsx
