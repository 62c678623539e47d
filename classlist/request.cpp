/*
 * Turns the command line's options into one Request, or into the first Failure met. MakeRequest
 * first refuses options that exclude or need one another, and the later steps rely on that. It
 * then works out the course total, the mark columns, the delimiter, the scale and the kind of
 * output, in that order; the total comes before the mark columns because the columns named by
 * --weight stand in for those of --mark. Nothing is shared between the steps but the options and
 * the results handed on.
 */
#include "classlist/request.h"

#include "classlist/columns.h"
#include "classlist/grouping_points.h"
#include "classlist/mark_text.h"
#include "grading/number_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace classlist {
namespace {

Failure UsageFailure(std::string detail) {
    return Failure::Of(Failure::Kind::Usage, std::move(detail));
}

std::string CountText(std::size_t count) {
    return std::to_string(count);
}

// The options of a course total go with --weight, and --weight with no
// --mark: the total grades the columns it names.
std::optional<Failure> CheckTotalExclusions(const Options& options) {
    if (!options.weights.empty() && !options.marks.empty())
        return UsageFailure(
            "give either --weight or --mark, not both: --weight grades a course total of the "
            "columns it names");
    // Without --weight there is no total for these options to act on, so they are refused instead
    // of being passed over in silence.
    if (options.weights.empty()) {
        if (!options.dropLowest.empty()) return UsageFailure("--drop-lowest goes with --weight");
        if (options.missingAsExcused)
            return UsageFailure("--missing-as-excused goes with --weight");
        if (options.totalName) return UsageFailure("--total-name goes with --weight");
    }
    // --missing-as-excused gets this far only beside --weight, since the block above has returned
    // otherwise.
    if (options.missingAsExcused && options.missingAsZero)
        return UsageFailure("give either --missing-as-excused or --missing-as-zero, not both");
    // TotalOf stores the name trimmed, so a name of blanks alone would leave the total's column
    // with an empty heading.
    if (options.totalName && TrimBlanks(*options.totalName).empty())
        return UsageFailure("--total-name takes a name for the total's column");
    return std::nullopt;
}

std::optional<Failure> CheckExclusions(const Options& options) {
    if (options.decimalComma && options.decimalPoint)
        return UsageFailure("give either --decimal-comma or --decimal-point, not both");
    if (options.thresholds && options.scaleFile)
        return UsageFailure("give either --thresholds or --scale, not both");
    // MarkColumns looks at --full-mark-column first and would drop the --full-mark values without
    // a word if both came through.
    if (!options.fullMarks.empty() && !options.fullMarkColumns.empty())
        return UsageFailure("give either --full-mark or --full-mark-column, not both");
    // With a header, a row of full marks under it may give them.
    if (options.fullMarks.empty() && options.fullMarkColumns.empty() && !options.header)
        return UsageFailure("give the full mark: --full-mark NUMBER or --full-mark-column COLUMN");
    if (options.headerRow && !options.header)
        return UsageFailure("give either --header-row or --no-header, not both");
    // An option that was not given compares unequal to 0, so this refuses only a 0 that the user
    // wrote.
    if (options.headerRow == std::size_t(0))
        return UsageFailure("--header-row takes the header's line, counted from 1");
    return CheckTotalExclusions(options);
}

}  // namespace

// A full mark that could grade nothing, or grade wrong: no number, a
// date, a text that goes on after its number with the comma read every
// way (as the point, with grouping points, "1.234,5", or as grouping,
// "1,234.5"), or one that reads 0 or beyond the range of numbers even with
// a comma read as the point.
std::optional<Failure> FullMarkFailure(const std::string& text) {
    // The comma is read as the point here, so "0,5" counts as 0.5 and is not refused below as a
    // zero.
    std::string generous = text;
    std::replace(generous.begin(), generous.end(), ',', '.');
    if (!grading::StartsWithNumber(generous))
        return Failure::Of(Failure::Kind::FullMarkNoNumber, text);
    if (ReadsAsDateOrTime(text)) return Failure::Of(Failure::Kind::FullMarkIsDate, text);
    // The text is read in two more ways, since which sign is the decimal one is not known here.
    // "1.234,5" becomes "1234.5" once its grouping point is dropped, and "1,234.5" becomes
    // "1234.5" once its comma is.
    std::string grouped = text;
    DropGroupingPoints(grouped);
    std::replace(grouped.begin(), grouped.end(), ',', '.');
    std::string groupedByCommas = text;
    DropGroupingCommas(groupedByCommas);
    // One reading that uses up the whole text is enough to pass. Only a text with something left
    // over in all four is refused.
    if (GoesOnAfterNumber(text) && GoesOnAfterNumber(generous) && GoesOnAfterNumber(grouped) &&
        GoesOnAfterNumber(groupedByCommas))
        return Failure::Of(Failure::Kind::FullMarkGoesOn, text);
    // The text is known to start with a number by now, so no value here means one beyond the
    // range.
    const auto value = grading::ParseLeadingNumber(generous);
    if (!value) return Failure::Of(Failure::Kind::FullMarkOutOfRange, text);
    if (*value == 0) return Failure::Of(Failure::Kind::FullMarkReadsZero, text);
    return std::nullopt;
}

namespace {

// Each mark column with its full mark: one full mark for all, or one each.
std::expected<std::vector<MarkColumn>, Failure> MarkColumns(const Options& options,
                                                            std::vector<std::string> marks) {
    // With neither --mark nor --weight, the one column graded is the one called "Mark".
    if (marks.empty()) marks.emplace_back("Mark");
    const bool byColumn = !options.fullMarkColumns.empty();
    const std::vector<std::string>& fullMarks =
        byColumn ? options.fullMarkColumns : options.fullMarks;
    // CheckExclusions lets this case through only with a header. Both full mark fields stay empty,
    // which tells later code to look for the row of full marks.
    if (fullMarks.empty()) {  // each from the row of full marks
        std::vector<MarkColumn> columns;
        for (const std::string& mark : marks)
            columns.push_back(
                {.mark = mark, .fullMark = std::nullopt, .fullMarkColumn = std::nullopt});
        return columns;
    }
    // Three mark columns take one full mark or three; two are refused, since nothing says which
    // column would go without.
    if (fullMarks.size() != 1 && fullMarks.size() != marks.size())
        return std::unexpected(UsageFailure(
            std::string(byColumn ? "--full-mark-column" : "--full-mark") +
            " is given once, or once for each " +
            (options.weights.empty() ? "--mark" : "--weight") + " (" + CountText(marks.size()) +
            "), not " + CountText(fullMarks.size()) + " times"));
    std::vector<MarkColumn> columns;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // A single full mark serves every column through index 0; otherwise the i-th belongs to
        // the i-th column, in the order given.
        const std::string& fullMark = fullMarks[fullMarks.size() == 1 ? 0 : i];
        MarkColumn column{
            .mark = marks[i], .fullMark = std::nullopt, .fullMarkColumn = std::nullopt};
        if (byColumn) {
            column.fullMarkColumn = fullMark;
        } else {
            // Only a full mark given as a number can be judged now. A column's name is passed on
            // as it is.
            if (auto failure = FullMarkFailure(fullMark)) return std::unexpected(*failure);
            column.fullMark = fullMark;
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

std::expected<std::optional<char>, Failure> Delimiter(const Options& options) {
    // This is a success that holds an empty optional: no delimiter was asked for. The failure case
    // is the outer layer.
    if (!options.delimiter) return std::nullopt;
    const std::string& text = *options.delimiter;
    // "\\t" is a backslash and a t, as a shell passes them on unquoted by it. A real tab character
    // is one byte long and goes through the last line.
    if (text == "tab" || text == "\\t") return '\t';
    // A quote or a line end already has a meaning in CSV and could not part fields as well. The
    // size counts bytes, so a character of several bytes is refused too.
    if (text.size() != 1 || text[0] == '"' || text[0] == '\r' || text[0] == '\n')
        return std::unexpected(Failure::Of(Failure::Kind::Delimiter, text));
    return text[0];
}

// CheckExclusions has refused both options together, so the order of the tests decides nothing.
Decimals DecimalsOf(const Options& options) {
    if (options.decimalComma) return Decimals::Comma;
    if (options.decimalPoint) return Decimals::Point;
    return Decimals::ByDelimiter;
}

}  // namespace

namespace {

std::expected<Scale, Failure> GivenScale(const Options& options) {
    // ScaleOf can be called without MakeRequest, so the pair is checked here again.
    if (options.thresholds && options.scaleFile)
        return std::unexpected(UsageFailure("give either --thresholds or --scale, not both"));
    if (options.thresholds) return ScaleFromList(*options.thresholds, options.decimalPoint);
    if (!options.scaleFile) return UsualScale();
    // Presets are tried first, so a name that is a preset's never opens a file of that name.
    if (auto preset = ScaleFromPreset(*options.scaleFile, options.decimalComma)) return *preset;
    auto read = ScaleFromFile(*options.scaleFile, options.decimalPoint);
    // A name with no folder and no extension that names no file was meant as a preset's.
    const std::string& name = *options.scaleFile;
    // Only a missing file under a bare name becomes "no such scale". "strict" would; "strict.csv"
    // or "scales/strict" keeps the failure to read, as does a bare name that fails for another
    // reason.
    if (!read && read.error().kind == Failure::Kind::CannotRead && read.error().error == ENOENT &&
        name.find_first_of("./\\") == std::string::npos)
        return std::unexpected(Failure::Of(Failure::Kind::NoSuchScale, name));
    return read;
}

}  // namespace

std::expected<Scale, Failure> ScaleOf(const Options& options) {
    auto scale = GivenScale(options);
    // A failure and a scale without --rounding both leave here unchanged.
    if (!scale || !options.rounding) return scale;
    const auto rule = grading::RoundingRule::Read(*options.rounding);
    if (!rule)
        return std::unexpected(Failure::Of(Failure::Kind::NoSuchRounding, *options.rounding));
    // The rule given on the command line replaces whatever rounding the scale came with.
    scale->grades.rounding = *rule;
    return scale;
}

namespace {

// The extension of a file name, without case: "xlsx" of "Class.XLSX".
std::string ExtensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "v1.2/list" the dot is at 2 and the
    // slash at 4, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    // Only A to Z are changed, so the result does not hang on the locale.
    for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

// The names of workbooks that kestavo-grade does not write (older, with
// macros, binary, templates, flat XML, other programs'): an output named
// so would be CSV in disguise, which the program it is named for refuses.
bool IsOtherWorkbookName(std::string_view extension) {
    // The entries are in lower case and compared exactly, so the extension must come from
    // ExtensionOf or be lowered likewise.
    constexpr std::string_view kOthers[] = {"xls",  "xlsm", "xlsb", "xlt", "xltx",    "xltm",
                                            "xlam", "ots",  "fods", "sxc", "numbers", "gnumeric",
                                            "et",   "wk1",  "wks",  "123"};
    return std::find(std::begin(kOthers), std::end(kOthers), extension) != std::end(kOthers);
}

// The output: what --to says, else what the output's name ends in (.xlsx,
// .ods; CSV for any other that is no workbook's); never a workbook on
// standard output unless asked for.
struct OutputKind {
    // The defaults mean CSV; `workbook` counts only where `toWorkbook` is set.
    bool toWorkbook = false;
    WorkbookKind workbook = WorkbookKind::Xlsx;
};

std::expected<OutputKind, Failure> OutputKindOf(const Options& options) {
    // --to is settled before the name is looked at, so "--to csv" lets an output called "list.xls"
    // through.
    if (options.to) {
        if (*options.to == "xlsx") return OutputKind{true, WorkbookKind::Xlsx};
        if (*options.to == "ods") return OutputKind{true, WorkbookKind::Ods};
        if (*options.to == "csv") return OutputKind{};
        return std::unexpected(
            UsageFailure("--to takes xlsx, ods or csv, not \"" + *options.to + "\""));
    }
    if (!options.output) return OutputKind{};
    const std::string extension = ExtensionOf(*options.output);
    if (extension == "xlsx") return OutputKind{true, WorkbookKind::Xlsx};
    if (extension == "ods") return OutputKind{true, WorkbookKind::Ods};
    if (IsOtherWorkbookName(extension))
        return std::unexpected(UsageFailure(
            *options.output +
            ": kestavo-grade writes .xlsx, .ods or CSV; name the output .xlsx, .ods or .csv, or "
            "give --to csv"));
    return OutputKind{};
}

}  // namespace

namespace {

// A weight as given: digits with one decimal point or comma, above 0.
std::optional<grading::Decimal> WeightOf(std::string_view text) {
    text = TrimBlanks(text);
    std::string read(text);
    // A weight has no grouping: "2,5" becomes "2.5", while "1,234.5" ends up with two points and
    // is refused below.
    std::replace(read.begin(), read.end(), ',', '.');
    const bool plain = !read.empty() && std::all_of(read.begin(), read.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.';
    });
    // Signs and exponents have failed the test for plain characters already; the length is capped
    // at 32 before the number is read.
    if (!plain || std::count(read.begin(), read.end(), '.') > 1 || read.size() > 32)
        return std::nullopt;
    auto weight = grading::Decimal::Read(read);
    if (!weight || weight->isZero()) return std::nullopt;
    return weight;
}

// "NAME=VALUE" split at its last "=": the name may hold one, the value not.
std::optional<std::pair<std::string, std::string>> Assignment(std::string_view text) {
    // "Quiz=2=30" gives the name "Quiz=2" and the value "30". An empty name is refused here, an
    // empty value by WeightOf and DropOf.
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    return std::pair{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::expected<CourseTotal::Drop, Failure> DropOf(const std::string& given) {
    const auto parts = Assignment(given);
    std::size_t count = 0;
    // The view points into `parts`, which must outlive it. Without an assignment it is empty, and
    // the test below refuses it.
    const std::string_view number = parts ? TrimBlanks(parts->second) : std::string_view();
    const auto read = std::from_chars(number.data(), number.data() + number.size(), count);
    // The count must use up the whole text: "2x" stops early, "-1" does not start, and a number
    // too large sets an error.
    if (!parts || number.empty() || read.ec != std::errc() ||
        read.ptr != number.data() + number.size() || count == 0)
        return std::unexpected(
            UsageFailure("--drop-lowest takes PATTERN=N, N a count from 1, not \"" + given + "\""));
    return CourseTotal::Drop{.pattern = parts->first, .count = count};
}

// The course total that --weight asks for, with its components' columns;
// none without --weight.
using TotalRequest = std::optional<std::pair<CourseTotal, std::vector<std::string>>>;

std::expected<TotalRequest, Failure> TotalOf(const Options& options) {
    // An empty total is a success; MakeRequest then takes the columns of --mark.
    if (options.weights.empty()) return TotalRequest();
    CourseTotal total;
    std::vector<std::string> columns;
    for (const std::string& given : options.weights) {
        const auto parts = Assignment(given);
        const auto weight = parts ? WeightOf(parts->second) : std::nullopt;
        if (!weight)
            return std::unexpected(UsageFailure(
                "--weight takes COLUMN=W, W a number above 0 such as 30 or 2.5, not \"" + given +
                "\""));
        // Each name is held against those before it, by SameName and not letter for letter, so one
        // column cannot be weighted twice.
        for (const std::string& column : columns)
            if (SameName(column, parts->first))
                return std::unexpected(
                    UsageFailure("--weight gives the column \"" + parts->first + "\" twice"));
        // The two lists grow together: weights[i] belongs to columns[i], and MarkColumns keeps
        // that order. Adding to one alone would shift the weights.
        columns.push_back(parts->first);
        total.weights.push_back(*weight);
    }
    for (const std::string& given : options.dropLowest) {
        auto drop = DropOf(given);
        if (!drop) return std::unexpected(drop.error());
        total.drops.push_back(std::move(*drop));
    }
    total.missingAsExcused = options.missingAsExcused;
    // CheckTotalExclusions has made sure that something is left after trimming.
    if (options.totalName) total.name = std::string(TrimBlanks(*options.totalName));
    return TotalRequest(std::pair{std::move(total), std::move(columns)});
}

}  // namespace

bool MatchesPattern(std::string_view header, std::string_view pattern) {
    header = TrimBlanks(header);
    pattern = TrimBlanks(pattern);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The classic walk with one point to go back to: linear in practice,
    // never worse than the product of the lengths.
    std::size_t h = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (h < header.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(header[h]))) {
            ++h;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star stands for nothing at first, and the walk goes on behind it. Only the
            // latest star is kept, since whatever an earlier one could take in, the latest can
            // too.
            star = p++;
            resume = h;
        } else if (star != std::string_view::npos) {
            // On a mismatch the star takes one more character and the rest of the pattern starts
            // over. For "Quiz 12" and "q*2", `resume` climbs from 1 to 6, where the 2 fits.
            p = star + 1;
            h = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left at the end may stand for nothing, so "Quiz*" fits "Quiz". Anything else left
    // means that the header ended too soon.
    return p == pattern.size();
}

std::expected<Request, Failure> MakeRequest(const Options& options) {
    // This goes first, because TotalOf, MarkColumns and DecimalsOf take it that contradicting
    // options are gone.
    if (auto failure = CheckExclusions(options)) return std::unexpected(*failure);
    auto total = TotalOf(options);
    if (!total) return std::unexpected(total.error());
    // The total's columns are copied here and not moved, so `total` stays whole until its first
    // half is moved into the request.
    auto marks = MarkColumns(options, *total ? (*total)->second : options.marks);
    if (!marks) return std::unexpected(marks.error());
    auto delimiter = Delimiter(options);
    if (!delimiter) return std::unexpected(delimiter.error());
    auto scale = ScaleOf(options);
    if (!scale) return std::unexpected(scale.error());
    // Only the kind is decided; no output is opened here.
    const auto output = OutputKindOf(options);
    if (!output) return std::unexpected(output.error());
    // `scaleFile` is kept only where it names a file that was read, not a preset; the preset is
    // looked up again just to tell the two apart. The moved parts must not be used after this.
    return Request{
        .input = options.input,
        .output = options.output,
        .marks = std::move(*marks),
        .total = *total ? std::optional(std::move((*total)->first)) : std::nullopt,
        .scale = std::move(*scale),
        .scaleFile = options.scaleFile && !ScaleFromPreset(*options.scaleFile, false)
                         ? options.scaleFile
                         : std::nullopt,
        .delimiter = *delimiter,
        .decimals = DecimalsOf(options),
        .header = options.header,
        .headerRow = options.headerRow,
        .missingAsZero = options.missingAsZero,
        .summary = options.summary,
        .summaryCsv = options.summaryCsv,
        .notesCsv = options.notesCsv,
        .sheet = options.sheet,
        .toWorkbook = output->toWorkbook,
        .workbook = output->workbook,
        .force = options.force,
    };
}

}  // namespace classlist
