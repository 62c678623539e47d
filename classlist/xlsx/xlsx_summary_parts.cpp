/*
 * Builds the Summary sheet's parts as XML strings; nothing here writes to the workbook, and the
 * callers place the returned texts. The sheet and the charts read the same layout: its cells
 * become the sheet's rows, and the cells in a chart's row range are also copied into that chart's
 * cache, so the two agree only when both come from one layout. The parts find each other by
 * relationship ids, so the ids given to RelationshipsXml have to match those that the sheet and
 * the drawing use. One Vocabulary should serve the whole set, since it fixes the namespaces and
 * the relationship types alike.
 */
#include "classlist/xlsx/xlsx_summary_parts.h"

#include "classlist/workbook/xml_copy.h"
#include "classlist/xlsx/xlsx_sheet_copy.h"

#include <charconv>

namespace classlist::xlsx {
namespace {

using workbook::EscapeXml;
using workbook::SummaryCell;

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::string Number(std::size_t value) {
    return std::to_string(value);
}

// The shortest text that reads back as the same double, with a point in any locale: 0.25 gives
// "0.25". Such a text is at most 24 characters long, so the buffer of 32 cannot overflow and the
// error code is not looked at.
std::string Decimal(double value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// The index of the cell's style in the workbook, where 0 means the default style; CellXml relies
// on that to leave the attribute out.
std::size_t StyleOf(const SummaryCell& cell, const AddedStyles& styles) {
    switch (cell.look) {
        case SummaryCell::Look::Bold:
            return styles.bold;
        case SummaryCell::Look::BoldRight:
            return styles.boldRight;
        case SummaryCell::Look::Percent:
            // More than two decimals use the last format: 5 becomes index 2, which keeps the index
            // inside the array.
            return styles.percent[std::min<std::size_t>(cell.decimals, 2)];
        case SummaryCell::Look::Plain:
            break;
    }
    return 0;
}

// Layout rows and columns count from 0 and sheet rows from 1, so column 1, row 2 becomes "B3".
std::string CellXml(const SummaryCell& cell, const AddedStyles& styles) {
    std::string xml = "<c r=\"" + ColumnName(cell.column) + Number(cell.row + 1) + "\"";
    if (const std::size_t style = StyleOf(cell, styles); style != 0)
        xml += " s=\"" + Number(style) + "\"";
    // This asks whether there is a number, not whether it is nonzero: a count of 0 is still
    // written as a number.
    if (cell.number) return xml + "><v>" + Decimal(*cell.number) + "</v></c>";
    // The text stands in the cell itself, so the workbook's shared strings need no new entries.
    return xml + " t=\"inlineStr\"><is><t>" + EscapeXml(cell.text) + "</t></is></c>";
}

// A range of a sheet in a formula: 'Summary 2'!$A$3:$A$14.
std::string Range(std::string_view sheet, std::size_t column, std::size_t first, std::size_t last) {
    // Inside a quoted sheet name an apostrophe is written twice: Bob's becomes 'Bob''s'. Without
    // that the name would end early and the formula would not parse.
    std::string quoted = "'";
    for (const char c : sheet) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    // Both rows count from 0 and both are included: column 0, rows 2 to 13, gives $A$3:$A$14.
    const std::string letters = std::string("$") + ColumnName(column) + "$";
    return quoted + "'!" + letters + Number(first + 1) + ":" + letters + Number(last + 1);
}

// The texts or numbers of a chart's column, as the chart keeps them.
std::string Cache(const workbook::SummaryLayout& layout, const workbook::SummaryChart& chart,
                  std::size_t column, bool numbers) {
    // The points are gathered first because their count has to stand before them and is known only
    // after the loop.
    std::string points;
    std::size_t count = 0;
    for (const SummaryCell& cell : layout.cells) {
        if (cell.column != column || cell.row < chart.first || cell.row > chart.last) continue;
        // A point's index counts from the chart's first row, not from the sheet's: with `first` 2,
        // the cell in row 5 is point 3.
        points += "<c:pt idx=\"" + Number(cell.row - chart.first) + "\"><c:v>" +
                  EscapeXml(cell.number ? Decimal(*cell.number) : cell.text) + "</c:v></c:pt>";
        ++count;
    }
    // Only a number cache may have a format code, and it has to come before the count.
    const std::string format = numbers ? "<c:formatCode>General</c:formatCode>" : "";
    return format + "<c:ptCount val=\"" + Number(count) + "\"/>" + points;
}

// The inside of a title element, which the caller wraps; the chart and both axes use it. An
// overlay of 0 keeps the title off the plot.
std::string RichText(std::string_view text) {
    return "<c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr/></a:pPr><a:r><a:t>" +
           EscapeXml(text) + "</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/>";
}

}  // namespace

// The views point at string literals, so a Vocabulary can be copied and kept freely.
Vocabulary Vocabulary::Of(bool strict) {
    if (strict)
        return {"http://purl.oclc.org/ooxml/spreadsheetml/main",
                "http://purl.oclc.org/ooxml/officeDocument/relationships",
                "http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing",
                "http://purl.oclc.org/ooxml/drawingml/chart",
                "http://purl.oclc.org/ooxml/drawingml/main"};
    return {"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
            "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
            "http://schemas.openxmlformats.org/drawingml/2006/chart",
            "http://schemas.openxmlformats.org/drawingml/2006/main"};
}

// The root's namespace is the same for both kinds of workbook; only the Type prefix follows
// `words`. Ids and types go in unescaped, so they must hold no character that XML reserves.
std::string RelationshipsXml(const Vocabulary& words, const std::vector<Relationship>& all) {
    std::string xml = std::string(kDeclaration) +
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                      "relationships\">";
    for (const Relationship& one : all)
        xml += "<Relationship Id=\"" + one.id + "\" Type=\"" + std::string(words.relationships) +
               "/" + one.type + "\" Target=\"" + EscapeXml(one.target) + "\"/>";
    return xml + "</Relationships>";
}

// The schema fixes the order of the worksheet's children, so a new element has to go in at its own
// place, not simply at the end.
std::string SummarySheetXml(const workbook::SummaryLayout& layout, const AddedStyles& styles,
                            const Vocabulary& words, std::string_view drawing) {
    std::string xml = std::string(kDeclaration) + "<worksheet xmlns=\"" + std::string(words.main) +
                      "\" xmlns:r=\"" + std::string(words.relationships) +
                      "\"><sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
    // With no rows the reference would be "A1:C0", which names no range, so the element is left
    // out.
    if (layout.rows > 0) xml += "<dimension ref=\"A1:C" + Number(layout.rows) + "\"/>";
    xml +=
        "<cols><col min=\"1\" max=\"1\" width=\"16.7109375\" customWidth=\"1\"/>"
        "<col min=\"2\" max=\"3\" width=\"10.7109375\" customWidth=\"1\"/></cols><sheetData>";
    // Cells have to come grouped by row, in rising order: a row is closed as soon as another
    // begins, and going back to it would write it twice. `open` is needed because `row` starts at
    // 0, which is also a real row.
    std::size_t row = 0;
    bool open = false;
    for (const SummaryCell& cell : layout.cells) {
        if (!open || cell.row != row) {
            if (open) xml += "</row>";
            row = cell.row;
            open = true;
            xml += "<row r=\"" + Number(row + 1) + "\">";
        }
        xml += CellXml(cell, styles);
    }
    if (open) xml += "</row>";
    // One page wide and, by the height of 0, as many pages long as needed; this takes effect
    // through fitToPage above.
    xml +=
        "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" "
        "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
        "<pageSetup orientation=\"landscape\" fitToWidth=\"1\" fitToHeight=\"0\"/>";
    // A break's id is the 1-based row above it, which equals the 0-based row below it: 12 puts
    // sheet row 13 at the top of a page. The max of 16383 is the last column, counted from 0.
    if (!layout.pageBreaks.empty()) {
        const std::string count = Number(layout.pageBreaks.size());
        xml += "<rowBreaks count=\"" + count + "\" manualBreakCount=\"" + count + "\">";
        for (const std::size_t at : layout.pageBreaks)
            xml += "<brk id=\"" + Number(at) + "\" max=\"16383\" man=\"1\"/>";
        xml += "</rowBreaks>";
    }
    if (!drawing.empty()) xml += "<drawing r:id=\"" + std::string(drawing) + "\"/>";
    return xml + "</worksheet>";
}

std::string DrawingXml(const workbook::SummaryLayout& layout, const Vocabulary& words) {
    std::string xml = std::string(kDeclaration) + "<xdr:wsDr xmlns:xdr=\"" +
                      std::string(words.drawing) + "\" xmlns:a=\"" +
                      std::string(words.drawingMain) + "\">";
    // An anchor at the top left corner of a cell, so the "to" cell itself stays uncovered and the
    // chart spans exactly the set numbers of columns and rows.
    const auto corner = [](std::string_view which, std::size_t column, std::size_t row) {
        const std::string tag(which);
        return "<xdr:" + tag + "><xdr:col>" + Number(column) +
               "</xdr:col><xdr:colOff>0</xdr:colOff>"
               "<xdr:row>" +
               Number(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + tag + ">";
    };
    for (std::size_t i = 0; i < layout.charts.size(); ++i) {
        const workbook::SummaryChart& chart = layout.charts[i];
        // Shape ids start at 2, while names and relationships start at 1: the first chart has id
        // 2, "Chart 1" and "rId1". The drawing's relationships must list the charts in this same
        // order.
        const std::string id = Number(i + 2);
        xml += "<xdr:twoCellAnchor editAs=\"oneCell\">" +
               corner("from", workbook::kSummaryChartColumn, chart.anchorRow) +
               corner("to", workbook::kSummaryChartColumn + workbook::kSummaryChartColumns,
                      chart.anchorRow + workbook::kSummaryChartRows) +
               "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"" + id +
               "\" name=\"Chart " + Number(i + 1) +
               "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" "
               "y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData "
               "uri=\"" +
               std::string(words.chart) + "\"><c:chart xmlns:c=\"" + std::string(words.chart) +
               "\" xmlns:r=\"" + std::string(words.relationships) + "\" r:id=\"rId" +
               Number(i + 1) +
               "\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
               "</xdr:twoCellAnchor>";
    }
    return xml + "</xdr:wsDr>";
}

// One series of columns, with categories from the sheet's column A and counts from column B. Each
// has both a formula and a cache over the same rows, so a reader can draw the chart before it
// evaluates the formulas.
std::string ChartXml(const workbook::SummaryLayout& layout, const workbook::SummaryChart& chart,
                     std::string_view sheet, const Vocabulary& words) {
    // These ids tie the bars to their two axes, and each axis names the other in its crossAx,
    // written out as a literal below: change them together. They need to be unique only within one
    // chart, so all charts can share them.
    constexpr std::string_view kAxes[] = {"<c:axId val=\"50010001\"/>",
                                          "<c:axId val=\"50010002\"/>"};
    const std::string axes = std::string(kAxes[0]) + std::string(kAxes[1]);
    return std::string(kDeclaration) + "<c:chartSpace xmlns:c=\"" + std::string(words.chart) +
           "\" xmlns:a=\"" + std::string(words.drawingMain) + "\" xmlns:r=\"" +
           std::string(words.relationships) + "\"><c:roundedCorners val=\"0\"/><c:chart><c:title>" +
           RichText(chart.title) +
           "</c:title><c:autoTitleDeleted val=\"0\"/><c:plotArea><c:layout/><c:barChart>"
           "<c:barDir val=\"col\"/><c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/>"
           "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:tx><c:v>Count</c:v></c:tx>"
           "<c:spPr><a:solidFill><a:srgbClr val=\"4472C4\"/></a:solidFill></c:spPr>"
           "<c:invertIfNegative val=\"0\"/><c:cat><c:strRef><c:f>" +
           EscapeXml(Range(sheet, 0, chart.first, chart.last)) + "</c:f><c:strCache>" +
           Cache(layout, chart, 0, false) +
           "</c:strCache></c:strRef></c:cat><c:val><c:numRef>"
           "<c:f>" +
           EscapeXml(Range(sheet, 1, chart.first, chart.last)) + "</c:f><c:numCache>" +
           Cache(layout, chart, 1, true) +
           "</c:numCache></c:numRef></c:val></c:ser><c:gapWidth val=\"150\"/>" + axes +
           "</c:barChart><c:catAx>" + std::string(kAxes[0]) +
           "<c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
           "<c:axPos val=\"b\"/><c:title>" +
           RichText("Grade") +
           "</c:title><c:numFmt formatCode=\"General\" sourceLinked=\"1\"/>"
           "<c:tickLblPos val=\"nextTo\"/><c:crossAx val=\"50010002\"/><c:crosses "
           "val=\"autoZero\"/><c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/><c:lblOffset "
           "val=\"100\"/></c:catAx><c:valAx>" +
           std::string(kAxes[1]) +
           "<c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
           "<c:axPos val=\"l\"/><c:majorGridlines/><c:title>" +
           RichText("Students") +
           "</c:title><c:numFmt formatCode=\"General\" sourceLinked=\"1\"/>"
           "<c:tickLblPos val=\"nextTo\"/><c:crossAx val=\"50010001\"/><c:crosses "
           "val=\"autoZero\"/><c:crossBetween val=\"between\"/></c:valAx></c:plotArea>"
           "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart></c:chartSpace>";
}

}  // namespace classlist::xlsx
