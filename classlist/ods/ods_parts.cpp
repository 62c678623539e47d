/*
 * Builds the pieces of OpenDocument XML that graded spreadsheets are made of: table cells, the
 * styles they name, the Summary table, its chart objects, their manifest entries and the page
 * setup. Most functions append to a string or return one, and they keep no state between calls.
 * Cells refer to styles by name, so the names written by the cell functions must be those that
 * ResultStyles defines; rarer number formats are noted in a MoreResultStyles while cells are
 * written and defined from it afterwards. SummaryBuilder counts its rows as it writes them,
 * because the charts address the figures by row.
 */
#include "classlist/ods/ods_parts.h"

#include "classlist/workbook/written_cells.h"
#include "grading/grading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace classlist::ods {

// Ends without a space, so whatever follows it in a root tag must begin with one.
const std::string_view kNamespaces =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
    R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
    R"(xmlns:xlink="http://www.w3.org/1999/xlink" )"
    R"(xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" )"
    R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
    R"(xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" )"
    R"(xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" )"
    R"(xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0" )"
    R"(xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0")";

namespace {

// The index is the number of decimals shown; ResultStyles defines each under the same index.
constexpr std::array<std::string_view, 7> kPercentStyles = {
    "KgPercent0", "KgPercent1", "KgPercent2", "KgPercent3",
    "KgPercent4", "KgPercent5", "KgPercent6"};
constexpr std::size_t kWindowPercentStyles = 3;  // "0 %" to "0.00 %"
// U+FFFD in UTF-8, put in place of what XML text cannot hold.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::size_t kChartsColumn = 4;  // E, beside the figures
constexpr double kFontPoints = 10;        // the default cell style's

// A number as XML holds it: the shortest text that reads back the same.
void AppendNumber(std::string& out, double value) {
    char text[32];
    // std::to_chars ignores the locale, so the decimal sign is a point as XML needs, and 32
    // characters hold any double in its shortest form. It writes no closing zero, hence the length
    // from the end pointer.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, std::size_t(end - text));
}

// Begins with a space so that it can follow a tag's name directly. The name is written unescaped
// and must need no escaping; an empty one adds no attribute.
void AppendStyleName(std::string& out, std::string_view style) {
    if (style.empty()) return;
    out += R"( table:style-name=")";
    out += style;
    out += '"';
}

// A run of `count` spaces: the first one as itself where a space may
// stand (not at a paragraph's start, where it would be dropped), the
// others as text:s, which keeps them.
void AppendSpaces(std::string& out, std::size_t count, bool atStart) {
    if (!atStart) {
        out += ' ';
        // `count` must be at least 1. Three spaces within a line become one plain space and a
        // text:s for 2; at the start they become a text:s for 3.
        --count;
    }
    if (count == 1) out += "<text:s/>";
    if (count > 1) out += "<text:s text:c=\"" + std::to_string(count) + "\"/>";
}

// One line of a cell's text, as the content of a text:p.
void AppendLine(std::string& out, std::string_view line) {
    bool atStart = true;
    while (!line.empty()) {
        if (line.front() == ' ') {
            // Where no other character follows, the search gives npos, and the minimum takes the
            // rest of the line.
            const std::size_t count = std::min(line.find_first_not_of(' '), line.size());
            AppendSpaces(out, count, atStart);
            line.remove_prefix(count);
        } else if (line.front() == '\t') {
            out += "<text:tab/>";
            line.remove_prefix(1);
        } else {
            const std::size_t next = std::min(line.find_first_of(" \t"), line.size());
            AppendEscaped(out, line.substr(0, next));
            line.remove_prefix(next);
        }
        // Only a run of spaces that opens the line is at the start; one after a tab or a word is
        // not.
        atStart = false;
    }
}

// The paragraphs of a cell's text: one for each line, CR LF, CR or LF
// ending it.
void AppendParagraphs(std::string& out, std::string_view text) {
    // The loop runs at least once, so an empty text gives one empty paragraph, and "a\n" gives "a"
    // and an empty one.
    for (;;) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        out += "<text:p>";
        AppendLine(out, text.substr(0, end));
        out += "</text:p>";
        if (end == text.size()) return;
        // CR LF is taken as one line end; otherwise an empty paragraph would stand between the two
        // lines.
        text.remove_prefix(end + (text.substr(end).starts_with("\r\n") ? 2 : 1));
    }
}

// The least number of decimals equals the number shown, so zeros at the end stay: with 2 decimals
// the value 0.855 reads "85.50 %". The space before the sign is part of the format.
std::string PercentDataStyle(std::size_t decimals) {
    const std::string places = std::to_string(decimals);
    return R"(<number:percentage-style style:name="KgPercentData)" + places +
           R"("><number:number number:decimal-places=")" + places +
           R"(" number:min-decimal-places=")" + places +
           R"(" number:min-integer-digits="1"/><number:text> %</number:text>)"
           "</number:percentage-style>";
}

// As PercentDataStyle without the sign: 3.7 with 2 decimals reads "3.70".
std::string PointsDataStyle(std::string_view name, std::size_t decimals) {
    const std::string places = std::to_string(decimals);
    return R"(<number:number-style style:name=")" + std::string(name) +
           R"("><number:number number:decimal-places=")" + places +
           R"(" number:min-decimal-places=")" + places +
           R"(" number:min-integer-digits="1"/></number:number-style>)";
}

// Used both where the style is defined and where a cell names it, so that the two cannot differ.
std::string PointsStyle(std::size_t decimals) {
    return "KgPoints" + std::to_string(decimals);
}

// The decimals a number's text shows: 2 of "3.70", 0 of "10".
std::size_t ShownDecimals(std::string_view text) {
    // Either decimal sign counts, and the first one found decides: "3.70" has 4 characters and its
    // point at 1, so 4 - 1 - 1 = 2.
    const std::size_t point = text.find_first_of(".,");
    return point == std::string_view::npos ? 0 : text.size() - point - 1;
}

std::string CellStyle(std::string_view name, std::string_view dataStyle,
                      std::string_view properties = {}) {
    std::string out = R"(<style:style style:name=")" + std::string(name) +
                      R"(" style:family="table-cell" style:parent-style-name="Default")";
    // Without a data style the attribute is left out, as for the bold headings, which hold text.
    if (!dataStyle.empty()) out += R"( style:data-style-name=")" + std::string(dataStyle) + '"';
    if (properties.empty()) return out + "/>";
    return out + ">" + std::string(properties) + "</style:style>";
}

// The weight is given three times because OpenDocument keeps separate font properties for Western,
// Asian and complex scripts.
constexpr std::string_view kBoldText =
    R"(<style:text-properties fo:font-weight="bold" style:font-weight-asian="bold" )"
    R"(style:font-weight-complex="bold"/>)";

// The percentage the window shows of a figure, rounded to two places
// without trailing zeros, as a cell.
void AppendFigure(std::string& out, double percent) {
    // The rounded figure is stored as well as shown, so value and text agree: 66.666 becomes 66.67
    // and "66.67 %", and 50 becomes "50 %".
    const double shown = grading::RoundHalfEven(percent, 2);
    AppendPercentageCell(out, grading::FormatGeneral(shown) + " %", shown);
}

}  // namespace

std::string_view PercentStyle(std::size_t decimals) {
    // More than 6 decimals fall back to the last style; the cell's own value keeps its precision.
    return kPercentStyles[std::min<std::size_t>(decimals, kPercentStyles.size() - 1)];
}

// Where `more` is used, this must run after the result cells are written, since writing them is
// what fills it in.
std::string ResultStyles(const MoreResultStyles& more) {
    std::string out;
    for (std::size_t decimals = 0; decimals < kPercentStyles.size(); ++decimals) {
        // The styles for 0 to 2 decimals are always defined, because cells may name them without
        // noting it; those from 3 on only when a cell did.
        if (decimals >= kWindowPercentStyles && !more.percentDecimals[decimals]) continue;
        out += PercentDataStyle(decimals);
        out += CellStyle(kPercentStyles[decimals], "KgPercentData" + std::to_string(decimals));
    }
    out += PointsDataStyle("KgCgpaData", 2);
    out += CellStyle(kCgpaStyle, "KgCgpaData");
    for (std::size_t decimals = 0; decimals < more.pointsDecimals.size(); ++decimals) {
        // A cell noted with these decimals names PointsStyle of the same number, so each noted
        // entry needs its definition.
        if (!more.pointsDecimals[decimals]) continue;
        const std::string data = "KgPointsData" + std::to_string(decimals);
        out += PointsDataStyle(data, decimals);
        out += CellStyle(PointsStyle(decimals), data);
    }
    out += CellStyle(kBoldStyle, {}, kBoldText);
    // The alignment source "fix" makes the cell follow the alignment given here; without it a text
    // would be aligned by its type, to the left of the figures below.
    out += CellStyle(kBoldRightStyle, {},
                     std::string(R"(<style:table-cell-properties style:text-align-source="fix"/>)"
                                 R"(<style:paragraph-properties fo:text-align="end"/>)") +
                         std::string(kBoldText));
    // SummaryBuilder::finish names both column styles. kSummaryWidth in ods_copy.cpp adds up the
    // same 3.4 and 1.9 cm, so a change here belongs there too.
    for (const auto& [name, width] :
         {std::pair{"KgSummaryLabels", "3.4cm"}, std::pair{"KgSummaryFigures", "1.9cm"}})
        out += R"(<style:style style:name=")" + std::string(name) +
               R"(" style:family="table-column"><style:table-column-properties )"
               R"(style:column-width=")" +
               width + R"("/></style:style>)";
    // Named by the first row of every Summary block but the first, to begin a new printed page.
    out += R"(<style:style style:name=")" + std::string(kPageBreakRowStyle) +
           R"(" style:family="table-row"><style:table-row-properties fo:break-before="page"/>)"
           "</style:style>";
    return out;
}

// Fits element text and attributes in double quotes; an apostrophe is left as it is, so the result
// must not go into single quotes.
void AppendEscaped(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = workbook::CharacterLength(text);
        // Tab and line feed pass. The other control characters, the carriage return among them,
        // are replaced.
        const bool control = static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n';
        if (length == 0 || control) {
            out += kReplacement;
            // A length of 0 marks bytes that are not a character: one byte is dropped and the next
            // is tried afresh, so a single bad byte does not cost the text after it.
            text.remove_prefix(length == 0 ? 1 : length);
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
}

void AppendTextCell(std::string& out, std::string_view text, std::string_view style) {
    // An empty text gives a cell without a value type, which counts as empty and not as holding a
    // text of no length. The style is kept.
    if (text.empty()) {
        out += "<table:table-cell";
        AppendStyleName(out, style);
        out += "/>";
        return;
    }
    out += "<table:table-cell";
    AppendStyleName(out, style);
    out += R"( office:value-type="string">)";
    AppendParagraphs(out, text);
    out += "</table:table-cell>";
}

void AppendNumberCell(std::string& out, double value, std::string_view style,
                      std::string_view shown) {
    out += "<table:table-cell";
    AppendStyleName(out, style);
    out += R"( office:value-type="float" office:value=")";
    AppendNumber(out, value);
    out += R"("><text:p>)";
    // `shown` changes only the text; office:value holds the full number either way.
    if (shown.empty())
        AppendNumber(out, value);
    else
        AppendEscaped(out, shown);
    out += "</text:p></table:table-cell>";
}

// A run of empty cells is written as one repeated cell, so 4 cells take one element; a count of 0
// writes nothing.
void AppendEmptyCells(std::string& out, std::size_t count) {
    if (count == 0) return;
    if (count == 1) {
        out += "<table:table-cell/>";
        return;
    }
    out += R"(<table:table-cell table:number-columns-repeated=")" + std::to_string(count) + "\"/>";
}

void AppendPercentageCell(std::string& out, std::string_view shown, double percent) {
    const std::optional<std::size_t> decimals = workbook::PercentDecimals(shown);
    // A text that does not read as a percentage within the supported decimals is kept as plain
    // text.
    if (!decimals) return AppendTextCell(out, shown);
    out += "<table:table-cell";
    AppendStyleName(out, PercentStyle(*decimals));
    out += R"( office:value-type="percentage" office:value=")";
    // `percent` is on the scale of 100, while a percentage cell stores the fraction: 85.5 is kept
    // as 0.855.
    AppendNumber(out, workbook::Fraction(percent));
    out += R"("><text:p>)";
    AppendEscaped(out, shown);
    out += "</text:p></table:table-cell>";
}

void AppendPercentValueCell(std::string& out, double value, std::size_t decimals,
                            std::string_view shown) {
    out += "<table:table-cell";
    // Capped at 2 because those styles are always defined, and this function has no record in
    // which to note others. `value` is a fraction already and is written as it is.
    AppendStyleName(out, PercentStyle(std::min<std::size_t>(decimals, 2)));
    out += R"( office:value-type="percentage" office:value=")";
    AppendNumber(out, value);
    out += R"("><text:p>)";
    AppendEscaped(out, shown);
    out += "</text:p></table:table-cell>";
}

namespace {

// A rounding rule's percentage of 3 to 6 decimals as a percentage cell,
// its style noted; the window's as AppendPercentageCell writes it.
void AppendResultPercentage(std::string& out, std::string_view shown, double percent,
                            MoreResultStyles* more) {
    const std::optional<std::size_t> decimals =
        workbook::PercentDecimals(shown, grading::kMostRoundingPlaces);
    // Up to 2 decimals the style is always there, and without a record a further style could not
    // be asked for; both cases take the common way.
    if (!decimals || *decimals < kWindowPercentStyles || more == nullptr)
        return AppendPercentageCell(out, shown, percent);
    // Without this note ResultStyles would leave the style out, and the cell would name one that
    // is not defined.
    more->percentDecimals[*decimals] = true;
    out += "<table:table-cell";
    AppendStyleName(out, PercentStyle(*decimals));
    out += R"( office:value-type="percentage" office:value=")";
    AppendNumber(out, workbook::Fraction(percent));
    out += R"("><text:p>)";
    AppendEscaped(out, shown);
    out += "</text:p></table:table-cell>";
}

// Points as a number with as many decimals as their text shows; the
// CGPA's two in its own style.
void AppendPoints(std::string& out, const Results& results, MoreResultStyles* more) {
    const std::size_t decimals = ShownDecimals(results.cgpaText);
    // Without a record, or with more decimals than it has places for, the points take the CGPA's
    // style as well; their text still shows all the decimals.
    if (decimals == 2 || more == nullptr || decimals >= more->pointsDecimals.size())
        return AppendNumberCell(out, results.cgpa, kCgpaStyle, results.cgpaText);
    more->pointsDecimals[decimals] = true;
    AppendNumberCell(out, results.cgpa, PointsStyle(decimals), results.cgpaText);
}

}  // namespace

// Writes the cells of one mark column from left to right: percentage, grade, then those of points,
// comment and class that `columns` asks for.
void AppendResultCells(std::string& out, const Results& results, MoreResultStyles* more) {
    const bool percentage = results.state != Results::State::NoMark && results.percentageText;
    if (percentage) AppendResultPercentage(out, *results.percentageText, results.percentage, more);
    const std::size_t count = results.columnCount();
    // Results without a grade are filled up with empty cells so that the next mark column stays in
    // place: of 5 columns, 4 are empty after a percentage, and all 5 without one.
    if (results.state != Results::State::Graded)
        return AppendEmptyCells(out, percentage ? count - 1 : count);
    AppendTextCell(out, results.grade);
    if (results.columns & Results::kPoints) AppendPoints(out, results, more);
    if (results.columns & Results::kComment) AppendTextCell(out, results.comment);
    if (results.columns & Results::kClass) AppendTextCell(out, results.classText);
}

// Measures the same texts in the same order as AppendResultCells writes them; the two must change
// together. What is not written stays 0.
void ResultWidths(const Results& results, std::span<double, 5> ems) {
    std::fill(ems.begin(), ems.end(), 0.0);
    if (results.state != Results::State::NoMark && results.percentageText)
        ems[0] = workbook::TextWidth(*results.percentageText, false);
    if (results.state != Results::State::Graded) return;
    // Optional columns close up: with the comment but no points, the comment's width stands at
    // index 2, right after the grade's.
    std::size_t at = 1;
    ems[at++] = workbook::TextWidth(results.grade, false);
    if (results.columns & Results::kPoints)
        ems[at++] = workbook::TextWidth(results.cgpaText, false);
    if (results.columns & Results::kComment)
        ems[at++] = workbook::TextWidth(results.comment, false);
    if (results.columns & Results::kClass)
        ems[at++] = workbook::TextWidth(results.classText, false);
}

namespace {

// A column's letters: A, ..., Z, AA, ...
std::string ColumnLetters(std::size_t column) {
    std::string letters;
    // The letters have no zero digit, hence the n - 1. Column 27 starts with n = 28: 27 % 26 = 1
    // gives "B", then n = 1 gives "A", so the result is "AB".
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), char('A' + (n - 1) % 26));
    return letters;
}

// A table's name in a cell address: as it is where it is made of letters,
// digits and underscores only, else quoted with its quotes doubled.
std::string TableInAddress(std::string_view table) {
    // Only ASCII letters count as plain, so a name with other letters or a space is quoted, and so
    // is an empty one. "Year 1's" becomes 'Year 1''s'.
    const bool plain = !table.empty() && std::all_of(table.begin(), table.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
    if (plain) return std::string(table);
    std::string quoted = "'";
    for (const char c : table) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

std::string CellAddress(std::string_view table, std::size_t column, std::size_t row) {
    // Columns and rows come in counted from 0: column 1, row 4 of Summary is "Summary.B5".
    return TableInAddress(table) + "." + ColumnLetters(column) + std::to_string(row + 1);
}

}  // namespace

// Both corners carry the table's name, as in "Summary.A3:Summary.B7". The result is not escaped
// for XML, so callers pass it through AppendEscaped.
std::string CellRange(std::string_view table, std::size_t firstColumn, std::size_t firstRow,
                      std::size_t lastColumn, std::size_t lastRow) {
    return CellAddress(table, firstColumn, firstRow) + ":" +
           CellAddress(table, lastColumn, lastRow);
}

// The chart's link, its manifest entries and its zip entries all take the folder's name from here
// and must agree.
std::string ObjectFolder(std::size_t number) {
    return "Object " + std::to_string(number);
}

namespace {

// The chart of one mark column's grades: `first` to `last` (0-based rows)
// of `table` hold the letters in column A and their counts in column B.
std::string ChartObject(std::string_view table, std::string_view markColumn, std::size_t first,
                        std::size_t last, std::span<const std::size_t> counts,
                        std::span<const std::string_view> letters) {
    const std::string categories = CellRange(table, 0, first, 0, last);
    const std::string values = CellRange(table, 1, first, 1, last);
    std::string out = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    out += "<office:document-content ";
    out += kNamespaces;
    out += R"( office:version="1.3"><office:automatic-styles>)"
           R"(<style:style style:name="KgChartTitle" style:family="chart">)"
           R"(<style:text-properties fo:font-size="13pt" fo:font-weight="bold"/></style:style>)"
           R"(<style:style style:name="KgChartAxis" style:family="chart">)"
           R"(<style:chart-properties chart:display-label="true"/></style:style>)"
           R"(<style:style style:name="KgChartBars" style:family="chart">)"
           R"(<style:graphic-properties draw:stroke="none" draw:fill-color="#4f81bd"/>)"
           R"(</style:style><style:style style:name="KgChartArea" style:family="chart">)"
           R"(<style:graphic-properties draw:stroke="solid" svg:stroke-color="#d9d9d9" )"
           R"(draw:fill="solid" draw:fill-color="#ffffff"/></style:style>)"
           R"(<style:style style:name="KgChartWall" style:family="chart">)"
           R"(<style:graphic-properties draw:stroke="none" draw:fill="none"/></style:style>)"
           R"(</office:automatic-styles><office:body><office:chart>)"
           R"(<chart:chart svg:width="15cm" svg:height="7.5cm" chart:class="chart:bar" )"
           R"(chart:style-name="KgChartArea">)"
           R"(<chart:title chart:style-name="KgChartTitle"><text:p>Grades: )";
    AppendEscaped(out, markColumn);
    out += R"(</text:p></chart:title><chart:plot-area table:cell-range-address=")";
    // The range starts below the heading row, which is why the attribute after it says that the
    // source has no labels.
    AppendEscaped(out, CellRange(table, 0, first, 1, last));
    out += R"(" chart:data-source-has-labels="none">)"
           R"(<chart:axis chart:dimension="x" chart:name="primary-x" )"
           R"(chart:style-name="KgChartAxis"><chart:title><text:p>Grade</text:p></chart:title>)"
           R"(<chart:categories table:cell-range-address=")";
    AppendEscaped(out, categories);
    out += R"("/></chart:axis><chart:axis chart:dimension="y" chart:name="primary-y" )"
           R"(chart:style-name="KgChartAxis"><chart:title><text:p>Students</text:p></chart:title>)"
           R"(<chart:grid chart:class="major"/></chart:axis>)"
           R"(<chart:series chart:style-name="KgChartBars" chart:class="chart:bar" )"
           R"(chart:values-cell-range-address=")";
    AppendEscaped(out, values);
    out += R"("><chart:data-point chart:repeated=")" + std::to_string(counts.size()) +
           R"("/></chart:series><chart:wall chart:style-name="KgChartWall"/></chart:plot-area>)";
    // The figures cached in the object, as the spreadsheet programs keep them.
    out += R"(<table:table table:name="local-table"><table:table-header-columns>)"
           R"(<table:table-column/></table:table-header-columns><table:table-columns>)"
           R"(<table:table-column/></table:table-columns><table:table-header-rows>)"
           R"(<table:table-row><table:table-cell><text:p/></table:table-cell>)"
           R"(<table:table-cell office:value-type="string"><text:p>Count</text:p>)"
           R"(</table:table-cell></table:table-row></table:table-header-rows><table:table-rows>)";
    // `letters` must be at least as long as `counts`. These are the figures that the Summary's own
    // rows show, so the chart can be drawn before the sheet is recalculated.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        out += R"(<table:table-row><table:table-cell office:value-type="string"><text:p>)";
        AppendEscaped(out, letters[i]);
        out += R"(</text:p></table:table-cell><table:table-cell office:value-type="float" )"
               R"(office:value=")" +
               std::to_string(counts[i]) + R"("><text:p>)" + std::to_string(counts[i]) +
               "</text:p></table:table-cell></table:table-row>";
    }
    out +=
        "</table:table-rows></table:table></chart:chart></office:chart></office:body>"
        "</office:document-content>";
    return out;
}

// The Summary table, row by row.
class SummaryBuilder {
  public:
    SummaryBuilder(std::string_view name, std::size_t firstObject)
        : name_(name), nextObject_(firstObject) {}

    // Writes all the rows of one mark column and puts its chart aside. Each block after the first
    // starts on a new page.
    void block(const ColumnSummary& column) {
        const Summary& figures = column.figures;
        const bool breakBefore = row_ > 0;
        startRow(breakBefore);
        AppendTextCell(out_, "Mark column", kBoldStyle);
        AppendTextCell(out_, column.markColumn, kBoldStyle);
        endRow();
        std::vector<std::string_view> letters(figures.gradeLabels.begin(),
                                              figures.gradeLabels.end());
        heading("Grade", "Count", "Share", &column);
        // The heading has ended its row, so this is the first grade's row. In the first block it
        // is 2, and five grades fill rows 2 to 6, which the chart addresses as A3 to B7.
        const std::size_t gradesFrom = row_;
        for (std::size_t i = 0; i < figures.grades.size(); ++i)
            counted(letters[i], figures.grades[i], figures.graded);
        // One chart for each block, in the order in which frame() gives out numbers, so chart i
        // belongs to object `firstObject` + i.
        parts_.charts.push_back(
            ChartObject(name_, column.markColumn, gradesFrom, row_ - 1, figures.grades, letters));
        blank();
        // A mark column without classes gets no class section at all, not an empty heading.
        if (!figures.classes.empty()) {
            heading("Class", "Count", "Share");
            for (std::size_t i = 0; i < figures.classes.size(); ++i)
                counted(figures.classTexts[i], figures.classes[i], figures.graded);
            blank();
        }
        // These counts are shown without a share, hence the total of 0 handed to counted().
        heading("Rows", "Count", {});
        counted("graded", figures.graded, 0);
        counted("no mark", figures.noMark, 0);
        counted("excused", figures.excused, 0);
        counted("not graded", figures.notGraded, 0);
        blank();
        heading("Percentage", {}, {});
        const std::pair<std::string_view, std::optional<double>> percentages[] = {
            {"lowest", figures.lowest},
            {"highest", figures.highest},
            {"mean", figures.mean},
            {"median", figures.median}};
        for (const auto& [label, value] : percentages) {
            startRow();
            AppendTextCell(out_, label);
            // A figure that does not exist, such as a mean of no marks, leaves its label alone in
            // the row.
            if (value) AppendFigure(out_, *value);
            endRow();
        }
        blank();
        blank();
    }

    // To be called once, after the last block, since it moves the parts out. The column elements
    // must come before the rows, so the table's opening is put together here around the finished
    // rows.
    SummaryParts finish(std::string_view tableStyle) {
        std::string table = R"(<table:table table:name=")";
        AppendEscaped(table, name_);
        table += '"';
        AppendStyleName(table, tableStyle);
        table += R"(><table:table-column table:style-name="KgSummaryLabels"/>)"
                 R"(<table:table-column table:style-name="KgSummaryFigures" )"
                 R"(table:number-columns-repeated="2"/><table:table-column/>)";
        parts_.table = std::move(table) + out_ + "</table:table>";
        return std::move(parts_);
    }

  private:
    void startRow(bool pageBreak = false) {
        out_ += "<table:table-row";
        if (pageBreak) out_ += R"( table:style-name=")" + std::string(kPageBreakRowStyle) + '"';
        out_ += '>';
    }
    void endRow() {
        out_ += "</table:table-row>";
        // `row_` is the 0-based index of the next row, and the chart ranges are worked out from
        // it, so every row has to end here.
        ++row_;
    }
    void blank() {
        startRow();
        out_ += "<table:table-cell/>";
        endRow();
    }
    // A heading row; the first of a block's holds its chart beside it.
    void heading(std::string_view a, std::string_view b, std::string_view c,
                 const ColumnSummary* chartOf = nullptr) {
        startRow();
        std::size_t cells = 0;
        for (const auto& [column, text] : {std::pair{0, a}, std::pair{1, b}, std::pair{2, c}}) {
            if (text.empty()) continue;
            // Fills the gap left by headings that were skipped: a text in column 2 after one in
            // column 0 is preceded by one empty cell.
            AppendEmptyCells(out_, std::size_t(column) - cells);
            AppendTextCell(out_, text, column == 0 ? kBoldStyle : kBoldRightStyle);
            cells = std::size_t(column) + 1;
        }
        if (chartOf != nullptr) {
            // After three headings, 4 - 3 = 1 empty cell brings the chart to column E.
            AppendEmptyCells(out_, kChartsColumn - cells);
            frame(*chartOf);
        }
        endRow();
    }
    void frame(const ColumnSummary& column) {
        const std::size_t number = nextObject_++;
        // Called inside the heading row, before the grades are written, so the range is worked out
        // ahead: with the heading in row 1 and five grades, 2 to 6. It holds only while the grades
        // follow the heading directly.
        const std::size_t first = row_ + 1, last = row_ + column.figures.grades.size();
        out_ += R"(<table:table-cell><draw:frame draw:z-index="0" draw:name="Chart )" +
                std::to_string(number) +
                R"(" svg:width="15cm" svg:height="7.5cm" svg:x="0cm" svg:y="0cm">)"
                R"(<draw:object draw:notify-on-update-of-ranges=")";
        AppendEscaped(out_, CellRange(name_, 0, first, 1, last));
        out_ += R"(" xlink:href="./)" + ObjectFolder(number) +
                R"(" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/>)"
                "</draw:frame></table:table-cell>";
    }
    void counted(std::string_view label, std::size_t count, std::size_t of) {
        startRow();
        AppendTextCell(out_, label);
        AppendNumberCell(out_, double(count));
        // The share is left out when the total is 0, which also avoids dividing by it. 3 of 12
        // gives 25, shown as "25 %".
        if (of > 0) AppendFigure(out_, 100.0 * double(count) / double(of));
        endRow();
    }

    std::string name_;
    std::size_t nextObject_;
    std::size_t row_ = 0;
    std::string out_;
    SummaryParts parts_;
};

}  // namespace

SummaryParts SummaryTable(std::span<const ColumnSummary> columns, std::string_view name,
                          std::size_t firstObject, std::string_view tableStyle) {
    SummaryBuilder builder(name, firstObject);
    // The blocks follow the order of `columns`, and so do the charts returned.
    for (const ColumnSummary& column : columns) builder.block(column);
    return builder.finish(tableStyle);
}

// The same for every chart: the styles that a chart uses are in its own content.xml, so this part
// only has to exist.
std::string ChartObjectStyles() {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document-styles )") +
           std::string(kNamespaces) + R"( office:version="1.3"><office:styles/>)" +
           "</office:document-styles>";
}

std::string ObjectManifestEntries(std::size_t first, std::size_t count) {
    std::string out;
    // Three entries for each object: the folder itself, with a closing slash and the chart's media
    // type, then its two files. ManifestEntries in ods_copy.cpp searches for the opening text of
    // these tags.
    for (std::size_t number = first; number < first + count; ++number) {
        const std::string folder = ObjectFolder(number);
        out += R"(<manifest:file-entry manifest:full-path=")" + folder +
               R"(/" manifest:version="1.3" )"
               R"(manifest:media-type="application/vnd.oasis.opendocument.chart"/>)";
        for (const char* part : {"content.xml", "styles.xml"})
            out += R"(<manifest:file-entry manifest:full-path=")" + folder + "/" + part +
                   R"(" manifest:media-type="text/xml"/>)";
    }
    return out;
}

double ColumnWidthPoints(double ems, double headerEms) {
    constexpr double kPadding = 6;        // points, both sides of the text together
    constexpr double kFilterButton = 14;  // points, at the header's right
    constexpr double kNarrowest = 42, kWidest = 340;
    const double text =
        std::max(ems * kFontPoints + kPadding,
                 headerEms > 0 ? headerEms * kFontPoints + kPadding + kFilterButton : 0.0);
    // Very short and very long texts are held to the limits: 2 ems would give 26 points and get
    // 42.
    return std::clamp(text, kNarrowest, kWidest);
}

std::string PageLayout(std::string_view name, double width, bool grid) {
    const workbook::PrintFit fit = workbook::PrintFitOf(width, kFontPoints);
    std::string out = R"(<style:page-layout style:name=")" + std::string(name) +
                      R"("><style:page-layout-properties fo:page-width="11in" )"
                      R"(fo:page-height="8.5in" style:print-orientation="landscape" )"
                      R"(fo:margin-top="0.75in" fo:margin-bottom="0.75in" )"
                      R"(fo:margin-left="0.7in" fo:margin-right="0.7in" )";
    // Either one page's width is asked for or a fixed scale is set, never both; at 100 percent
    // nothing is written. Each piece ends with a space because the print attribute follows.
    if (fit.fitToWidth)
        out += R"(style:scale-to-X="1" )";
    else if (fit.scalePercent != 100)
        out += R"(style:scale-to=")" + std::to_string(fit.scalePercent) + R"(%" )";
    // Both lists name what is to be printed, so the grid lines are left off by not naming them.
    out += grid ? R"(style:print="grid charts drawings objects zero-values"/>)"
                : R"(style:print="charts drawings objects zero-values"/>)";
    return out + "</style:page-layout>";
}

// `layout` must be the name of a PageLayout in the same styles.xml. Header and footer are switched
// off explicitly so that none is printed.
std::string MasterPage(std::string_view name, std::string_view layout) {
    return R"(<style:master-page style:name=")" + std::string(name) +
           R"(" style:page-layout-name=")" + std::string(layout) +
           R"("><style:header style:display="false"/><style:footer style:display="false"/>)"
           "</style:master-page>";
}

// The table style is what ties a table to its page: the table names this style, the style names
// the master page, and that names the page layout.
std::string TableStyle(std::string_view name, std::string_view masterPage) {
    return R"(<style:style style:name=")" + std::string(name) +
           R"(" style:family="table" style:master-page-name=")" + std::string(masterPage) +
           R"("><style:table-properties table:display="true"/></style:style>)";
}

}  // namespace classlist::ods
