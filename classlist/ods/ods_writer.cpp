/*
 * Turns a graded list into an .ods package in two stages. While rows arrive, each is turned into
 * table-row XML in a memory buffer that spills into one scratch file, and the widest text of each
 * column, the result styles in use and the row count are noted. finish() then builds the parts
 * that depend on those notes, sets the column and style definitions before the streamed rows, zips
 * it all into a second scratch file, checks that and copies it to the sink. The header comes
 * first, then the rows, the summary and finish(); the first failure is kept, and finish() returns
 * it.
 */
#include "classlist/ods/ods_writer.h"

#include "classlist/output/descriptor_io.h"
#include "classlist/workbook/sheet_rows.h"
#include "classlist/workbook/written_cells.h"
#include "classlist/workbook/written_check.h"
#include "classlist/workbook/zip_archive.h"
#include "classlist/workbook/zip_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <map>
#include <utility>

namespace classlist::ods {
namespace {

// This name is written as the table's name, in the filter's range and as the active table.
// settings() also spells it out as a literal in its map entry, so the two must change together.
constexpr std::string_view kGradedTable = "Graded";
constexpr std::string_view kSummaryTable = "Summary";
constexpr std::string_view kMediaType = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::size_t kFlushBytes = std::size_t(1) << 16;
// The rows' XML in content.xml, leaving room for the rest of the part
// (styles, columns, the Summary) below what a workbook's part may expand to.
constexpr std::uint64_t kMostRowsBytes = workbook::kMaxPartBytes - (std::uint64_t(8) << 20);
// The Summary's columns and its chart beside them, in points: the labels,
// two of figures, an empty one (LibreOffice's default width), the chart.
constexpr double kSummaryWidth = (3.4 + 1.9 + 1.9 + 2.258 + 15) / 2.54 * 72;
constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// An error of 0 becomes EIO, so that the failure still carries a system error to tell.
Failure WriteFailure(int error) {
    return Failure::Of(Failure::Kind::CannotWrite).withError(error != 0 ? error : EIO);
}

// A column's width as a style attribute's value, "96.5pt": to a
// hundredth of a point, which also names its style.
std::string WidthText(double points) {
    // to_chars writes a point whatever the locale and adds no terminating null, so the string is
    // cut at the returned end. 96.5 gives "96.50pt".
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, points, std::chars_format::fixed, 2).ptr;
    return std::string(text, std::size_t(end - text)) + "pt";
}

// Keeps just the digits: "96.50pt" becomes KgColumn9650. Dropping the point cannot make two widths
// share a name, since WidthText() always writes two decimals: 9.65 gives 965 and 96.5 gives 9650.
std::string ColumnStyleName(const std::string& width) {
    std::string name = "KgColumn";
    for (const char c : width)
        if (c >= '0' && c <= '9') name += c;
    return name;
}

std::string ColumnStyle(const std::string& width) {
    return R"(<style:style style:name=")" + ColumnStyleName(width) +
           R"(" style:family="table-column"><style:table-column-properties style:column-width=")" +
           width + R"("/></style:style>)";
}

std::string Meta() {
    return std::string(kXmlDeclaration) + "<office:document-meta " + std::string(kNamespaces) +
           R"( office:version="1.3"><office:meta><meta:generator>kestavo-grade</meta:generator>)"
           "</office:meta></office:document-meta>";
}

// The decimals that a percentage cell's text shows: "97.3%" 1.
std::size_t ShownDecimals(std::string_view text) {
    // Worked on "97.3%": the size is 5 and the point is at 2, so 5 - 2 - 2 = 1. "97%" has no point
    // and gives 0, as does a text with an exponent, whose digits after the point are not its
    // decimals. The subtraction is unsigned and counts on a closing "%" after the point.
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos || text.find('e') != std::string_view::npos) return 0;
    return text.size() - point - 2;  // less the "%"
}

}  // namespace

// Both scratch files are had before the writer exists, so a writer never lacks one. The
// constructor is private, hence the plain new instead of make_unique.
std::expected<std::unique_ptr<OdsRowWriter>, Failure> OdsRowWriter::Create(ByteSink& sink,
                                                                           bool decimalComma) {
    auto rows = sink.scratch();
    if (!rows) return std::unexpected(rows.error());
    auto book = sink.scratch();
    if (!book) return std::unexpected(book.error());
    return std::unique_ptr<OdsRowWriter>(
        new OdsRowWriter(sink, std::move(*rows), std::move(*book), decimalComma));
}

// The sink is held by reference and must outlive the writer.
OdsRowWriter::OdsRowWriter(ByteSink& sink, ScratchFile rows, ScratchFile book, bool decimalComma)
    : sink_(sink), decimalComma_(decimalComma), rowsFile_(std::move(rows)), book_(std::move(book)) {
    // Twice the flush size, since a flush comes after a whole row has been added and the buffer so
    // passes kFlushBytes by part of a row.
    buffer_.reserve(2 * kFlushBytes);
}

// The first failure wins and takes the line of the row then being written; later ones, often its
// consequences, are dropped.
void OdsRowWriter::fail(Failure failure) {
    if (failure_) return;
    failure_ = std::move(failure.atLine(line_));
    setFailed();  // nothing after it would reach the spreadsheet
}

void OdsRowWriter::flush() {
    if (buffer_.empty() || failure_) return;
    if (const int error = WriteAll(rowsFile_.fd(), buffer_); error != 0)
        return fail(WriteFailure(error));
    // Counts just the bytes that reached the file. finish() gives this number as the size of the
    // rows' piece, so it must stay equal to the file's length.
    rowsBytes_ += buffer_.size();
    buffer_.clear();
}

// Header and body widths are kept apart because ColumnWidthPoints() weighs them separately. A
// column seen for the first time starts at 0, and a width never shrinks.
void OdsRowWriter::widen(std::size_t column, double ems, bool header) {
    std::vector<double>& widths = header ? headerEms_ : ems_;
    if (column >= widths.size()) widths.resize(column + 1, 0.0);
    widths[column] = std::max(widths[column], ems);
}

// A row of the sheet, where the sheet has room for one more.
bool OdsRowWriter::startRow() {
    if (failure_) return false;
    // Checked before the row is opened: the row that brings the count to kMaxRows is still taken,
    // the next one fails.
    if (rows_ >= workbook::kMaxRows) {
        fail(Failure::Of(Failure::Kind::WorkbookLimit, "rows").withCount(workbook::kMaxRows));
        return false;
    }
    buffer_ += "<table:table-row>";
    return true;
}

void OdsRowWriter::endRow() {
    buffer_ += "</table:table-row>";
    ++rows_;
    // Flushing before the size check does not change the sum below, as a flush moves bytes from
    // the buffer's size to rowsBytes_. A row that passes the limit may already be in the scratch
    // file, but finish() returns the failure before any archive is made.
    if (buffer_.size() >= kFlushBytes) flush();
    // A part no reader takes, ours included, is never written.
    if (rowsBytes_ + buffer_.size() > kMostRowsBytes)
        fail(Failure::Of(Failure::Kind::WorkbookLimit, "bytes of XML")
                 .withCount(workbook::kMaxPartBytes));
}

void OdsRowWriter::cell(const Cell& cell, std::size_t column, bool header) {
    const std::string_view style = header ? kBoldStyle : std::string_view();
    const std::optional<double> plain = cell.kind == CellKind::Text && !header
                                            ? workbook::PlainNumber(cell.text, decimalComma_)
                                            : std::nullopt;
    // The order of the cases matters. A number stays a number even in the header, in bold; a
    // percentage in the header falls through to the text case, so "97.3%" is written there as
    // text. The test for an empty text comes after the numeric kinds, which are written from their
    // value.
    if (cell.kind == CellKind::Number)
        AppendNumberCell(buffer_, cell.number, style);
    else if (cell.kind == CellKind::Percent && !header)
        AppendPercentValueCell(buffer_, cell.number, ShownDecimals(cell.text), cell.text);
    else if (plain)  // a CSV list's numbers; a header stays text
        AppendNumberCell(buffer_, *plain);
    else if (cell.kind == CellKind::Empty || cell.text.empty())
        AppendEmptyCells(buffer_, 1);
    else
        AppendTextCell(buffer_, cell.text, style);
    // Measured on the cell's text even where a number was written.
    widen(column, workbook::TextWidth(cell.text, header), header);
}

// Whether a row of `width` cells fits the sheet; a failure where not.
bool OdsRowWriter::fits(std::size_t width) {
    if (width <= workbook::kMaxColumns) return true;
    fail(Failure::Of(Failure::Kind::WorkbookLimit, "columns").withCount(workbook::kMaxColumns));
    return false;
}

void OdsRowWriter::header(const Row& row, std::span<const std::string> addedNames) {
    line_ = row.line;
    // The results start right after the header's own cells: with three cells they start at index
    // 3, and row() lines up every later row to that.
    resultsAt_ = row.cells.size();
    if (!fits(resultsAt_ + addedNames.size())) return;
    buffer_ += "<table:table-header-rows>";
    // startRow() gives up only with a failure set, so the element opened just above and left
    // unclosed never reaches an archive.
    if (!startRow()) return;
    for (std::size_t at = 0; at < row.cells.size(); ++at) cell(row.cells[at], at, true);
    for (std::size_t i = 0; i < addedNames.size(); ++i)
        cell(Cell{.text = addedNames[i]}, resultsAt_ + i, true);
    // A table row must hold at least one cell, so a header with nothing in it gets an empty one.
    if (row.cells.empty() && addedNames.empty()) AppendEmptyCells(buffer_, 1);
    endRow();
    buffer_ += "</table:table-header-rows>";
    headerSeen_ = true;
    columns_ = resultsAt_ + addedNames.size();
}

void OdsRowWriter::row(const Row& row, std::span<const Results> each) {
    line_ = row.line;
    // Without a header, the length of the first row decides where the results stand in all rows.
    if (!headerSeen_ && rows_ == 0) resultsAt_ = row.cells.size();
    // The row's own cells up to the results, the results, then those beyond.
    std::size_t resultColumns = 0;
    for (const Results& results : each) resultColumns += results.columnCount();
    // With resultsAt_ 3 and five result columns, a row of five cells has own 3 and beyond 2: its
    // results take indexes 3 to 7 and its last two cells 8 and 9. A row of two cells has own 2 and
    // gets one empty cell before its results.
    const std::size_t own = std::min(row.cells.size(), resultsAt_);
    const std::size_t beyond = row.cells.size() - own;
    const bool padded = !each.empty() || beyond > 0;  // to where the results stand
    // The whole width is checked before the row is opened, so a row too wide leaves no part of
    // itself in the buffer.
    if (!fits((padded ? resultsAt_ : own) + resultColumns + beyond) || !startRow()) return;
    for (std::size_t at = 0; at < own; ++at) cell(row.cells[at], at, false);
    if (padded) AppendEmptyCells(buffer_, resultsAt_ - own);
    // Refilled for each set of results. It has five places, so columnCount() must not be more than
    // that.
    std::array<double, 5> ems{};
    std::size_t at = resultsAt_;
    for (const Results& results : each) {
        AppendResultCells(buffer_, results, &moreStyles_);
        ResultWidths(results, ems);
        for (std::size_t j = 0; j < results.columnCount(); ++j) widen(at++, ems[j]);
    }
    // The shifted index serves the column widths alone; where a cell stands in the sheet follows
    // from the order in which the cells are appended.
    for (std::size_t at = own; at < row.cells.size(); ++at)
        cell(row.cells[at], at + resultColumns, false);
    if (row.cells.empty() && each.empty()) AppendEmptyCells(buffer_, 1);
    endRow();
}

void OdsRowWriter::summary(std::span<const ColumnSummary> columns) {
    // The first summary stays; a second call, or one after a failure, does nothing.
    if (summary_ || failure_) return;
    summary_ = SummaryTable(columns, kSummaryTable, 1, "KgSummaryTable");
}

// The printed width of the graded table's columns at full size.
double OdsRowWriter::sheetWidth() const {
    double width = 0;
    for (std::size_t i = 0; i < std::max(ems_.size(), headerEms_.size()); ++i)
        width += columnWidth(i);
    return width;
}

double OdsRowWriter::columnWidth(std::size_t column) const {
    // Either list may be the shorter, as rows can be longer than the header or the header than the
    // rows; a column missing from one counts as 0 there.
    const double ems = column < ems_.size() ? ems_[column] : 0.0;
    const double header = column < headerEms_.size() ? headerEms_[column] : 0.0;
    return ColumnWidthPoints(ems, header);
}

// The graded table's columns, the first repeated on every printed page;
// neighbours of one width as one element.
std::string OdsRowWriter::columns() const {
    // At least one column is declared, even for a list without cells. contentStart() uses the same
    // count, so each width named here has its style.
    const std::size_t count = std::max<std::size_t>({ems_.size(), headerEms_.size(), 1});
    std::string out = "<table:table-header-columns>";
    std::size_t at = 0;
    while (at < count) {
        const std::string width = WidthText(columnWidth(at));
        // Widths are compared as text, so those equal to a hundredth of a point join. The first
        // column is kept out of runs because its enclosing element closes right after it: widths
        // 50, 60, 60 and 40 give three elements, the second repeated twice.
        std::size_t run = 1;
        while (at > 0 && at + run < count && WidthText(columnWidth(at + run)) == width) ++run;
        out += R"(<table:table-column table:style-name=")" + ColumnStyleName(width) + '"';
        if (run > 1) out += R"( table:number-columns-repeated=")" + std::to_string(run) + '"';
        out += R"( table:default-cell-style-name="Default"/>)";
        if (at == 0) out += "</table:table-header-columns>";
        at += run;
    }
    return out;
}

// Though it opens the part, this must be built after the last row, since a later row may still
// widen a column or add a result style.
std::string OdsRowWriter::contentStart() const {
    std::string out = std::string(kXmlDeclaration) + "<office:document-content " +
                      std::string(kNamespaces) +
                      R"( office:version="1.3"><office:automatic-styles>)";
    out += ResultStyles(moreStyles_);
    // The map keeps one entry for each width text, so that no style name is defined twice.
    std::map<std::string, bool> widths;
    for (std::size_t i = 0; i < std::max<std::size_t>({ems_.size(), headerEms_.size(), 1}); ++i)
        widths[WidthText(columnWidth(i))] = true;
    for (const auto& [width, _] : widths) out += ColumnStyle(width);
    // The second names are those of the master pages that styles() defines, which tie each table
    // to its page layout.
    out += TableStyle("KgGradedTable", "KgGraded");
    out += TableStyle("KgSummaryTable", "KgSummary");
    out +=
        R"(</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=")";
    out += kGradedTable;
    out += R"(" table:style-name="KgGradedTable">)";
    return out + columns();
}

std::string OdsRowWriter::contentEnd() const {
    std::string out = "</table:table>";
    if (summary_) out += summary_->table;
    // The range is 0-based and includes its last cell: 5 columns and 11 rows, the header among
    // them, end at column 4 and row 10. The tests for 0 keep the unsigned subtractions from
    // wrapping.
    if (headerSeen_ && columns_ > 0 && rows_ > 0)
        out += R"(<table:database-ranges><table:database-range )"
               R"(table:name="__Anonymous_Sheet_DB__0" table:target-range-address=")" +
               CellRange(kGradedTable, 0, 0, columns_ - 1, rows_ - 1) +
               R"(" table:display-filter-buttons="true"/></table:database-ranges>)";
    return out + "</office:spreadsheet></office:body></office:document-content>";
}

// The default font, and the pages the two tables print on.
std::string OdsRowWriter::styles() const {
    return std::string(kXmlDeclaration) + "<office:document-styles " + std::string(kNamespaces) +
           R"( office:version="1.3"><office:styles><style:default-style style:family="table-cell">)"
           R"(<style:text-properties fo:font-family="'Liberation Sans'" fo:font-size="10pt"/>)"
           R"(</style:default-style><style:style style:name="Default" style:family="table-cell"/>)"
           "</office:styles><office:automatic-styles>" +
           PageLayout("KgGradedPage", sheetWidth(), true) +
           PageLayout("KgSummaryPage", kSummaryWidth, false) +
           "</office:automatic-styles><office:master-styles>" +
           MasterPage("KgGraded", "KgGradedPage") + MasterPage("KgSummary", "KgSummaryPage") +
           "</office:master-styles></office:document-styles>";
}

// The view: the graded table shown first, its header row frozen. Both
// splits are frozen, the one between columns at the first (so none), as
// Gnumeric reads a frozen row only so; LibreOffice reads it either way.
std::string OdsRowWriter::settings() const {
    // Values go in as they stand, without escaping, so they must already be fit for XML.
    const auto item = [](std::string_view name, std::string_view type, std::string_view value) {
        return R"(<config:config-item config:name=")" + std::string(name) + R"(" config:type=")" +
               std::string(type) + R"(">)" + std::string(value) + "</config:config-item>";
    };
    // Stays empty without a header, so that a first row of data is not frozen.
    std::string frozen;
    if (headerSeen_)
        frozen =
            R"(<config:config-item-map-named config:name="Tables">)"
            R"(<config:config-item-map-entry config:name="Graded">)" +
            item("HorizontalSplitMode", "short", "2") + item("VerticalSplitMode", "short", "2") +
            item("HorizontalSplitPosition", "int", "0") +
            item("VerticalSplitPosition", "int", "1") + item("ActiveSplitRange", "short", "2") +
            item("PositionLeft", "int", "0") + item("PositionRight", "int", "0") +
            item("PositionTop", "int", "0") + item("PositionBottom", "int", "1") +
            "</config:config-item-map-entry></config:config-item-map-named>";
    return std::string(kXmlDeclaration) + "<office:document-settings " + std::string(kNamespaces) +
           R"( office:version="1.3"><office:settings>)"
           R"(<config:config-item-set config:name="ooo:view-settings">)"
           R"(<config:config-item-map-indexed config:name="Views"><config:config-item-map-entry>)" +
           item("ViewId", "string", "view1") + frozen +
           item("ActiveTable", "string", kGradedTable) +
           "</config:config-item-map-entry></config:config-item-map-indexed>"
           "</config:config-item-set></office:settings></office:document-settings>";
}

std::string OdsRowWriter::manifest() const {
    std::string out =
        std::string(kXmlDeclaration) +
        R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" )"
        R"(manifest:version="1.3"><manifest:file-entry manifest:full-path="/" )"
        R"(manifest:version="1.3" manifest:media-type=")" +
        std::string(kMediaType) + R"("/>)";
    // Each part that finish() adds must be listed here or among the chart entries below, except
    // the mimetype and the manifest itself.
    for (const char* part : {"content.xml", "styles.xml", "meta.xml", "settings.xml"})
        out += R"(<manifest:file-entry manifest:full-path=")" + std::string(part) +
               R"(" manifest:media-type="text/xml"/>)";
    // Numbered from 1, as finish() names the folders with ObjectFolder(i + 1). The charts' texts
    // have been moved out by then, but the vector keeps its size.
    if (summary_) out += ObjectManifestEntries(1, summary_->charts.size());
    return out + "</manifest:manifest>";
}

// To be called once, as it moves the charts' texts into the archive.
std::expected<void, Failure> OdsRowWriter::finish() {
    flush();
    if (failure_) return std::unexpected(*failure_);
    auto archive = workbook::ZipWriter::Create(book_.fd());
    if (!archive) return std::unexpected(archive.error());
    workbook::ZipWriter& zip = **archive;
    // First and stored, so that the package's type is read at a fixed place.
    zip.add("mimetype", std::string(kMediaType), true);
    std::vector<workbook::ZipPiece> content;
    content.push_back({.bytes = contentStart(), .fd = -1, .size = 0});
    // The rows are read from their scratch file between the two pieces made in memory, so the
    // flush above must have emptied the buffer first.
    content.push_back({.bytes = {}, .fd = rowsFile_.fd(), .size = rowsBytes_});
    content.push_back({.bytes = contentEnd(), .fd = -1, .size = 0});
    zip.add("content.xml", std::move(content));
    zip.add("styles.xml", styles());
    zip.add("meta.xml", Meta());
    zip.add("settings.xml", settings());
    if (summary_) {
        for (std::size_t i = 0; i < summary_->charts.size(); ++i) {
            const std::string folder = ObjectFolder(i + 1);
            zip.add(folder + "/content.xml", std::move(summary_->charts[i]));
            zip.add(folder + "/styles.xml", ChartObjectStyles());
        }
    }
    zip.add("META-INF/manifest.xml", manifest());
    // The add() calls are not checked one by one; a failure ends the work here.
    if (auto closed = zip.close(); !closed) return closed;
    // rows_ counts the header row too, since endRow() counts each row element it closes.
    const workbook::WrittenRows written{
        .part = "content.xml", .row = "table-row", .table = "table", .count = rows_};
    if (auto whole = workbook::CheckWrittenArchive(book_.fd(), written); !whole) return whole;
    // The sink gets its first bytes here, so a failure in any step above leaves it unwritten.
    return WriteFileInto(book_.fd(), sink_);
}

}  // namespace classlist::ods
