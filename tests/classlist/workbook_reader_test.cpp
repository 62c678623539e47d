// The workbook readers on small workbooks made here, one case each, and
// on broken and unsafe ones.
#include "classlist/workbook/sheet_rows.h"
#include "classlist/workbook/zip_archive.h"
#include "classlist/workbook_module/open_workbook.h"
#include "tests/classlist/zip_maker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace classlist {

// The rows read, or the failure's kind, where an expectation fails.
// Found by argument-dependent lookup: Failure is of this namespace.
void PrintTo(const std::expected<std::vector<std::string>, Failure>& read, std::ostream* out) {
    if (!read) {
        *out << "failure kind " << int(read.error().kind);
        // Returning here keeps the loop below from dereferencing an expected that holds no value.
        // The kind is printed as its number in the enum.
        return;
    }
    // PrintToString quotes and escapes each row, so a carriage return, a tab or a trailing space
    // in a cell shows up in the test log.
    for (const std::string& row : *read) *out << "\n  " << testing::PrintToString(row);
}

namespace {

namespace fs = std::filesystem;
using testing_zip::MakeZip;
using testing_zip::OdsParts;
using testing_zip::Part;
using testing_zip::XlsxParts;
using Kind = Failure::Kind;

// A row as "line: cell|cell", each cell its kind's letter and its text:
// T text, N number, E empty, V no value, D a date, time or duration,
// P a percentage, R a formula without a saved result.
std::string Show(const Row& row) {
    // The line is the row's own number in the sheet, not its place in the result, so an
    // expectation also pins how gaps and blank rows are counted.
    std::string shown = std::to_string(row.line) + ":";
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        const Cell& cell = row.cells[i];
        // The separator goes before a cell, so a row without cells is just "4:" while a row with
        // one empty cell is "4: E". Expectations rely on this difference.
        shown += i == 0 ? " " : "|";
        // The kind's numeric value picks the letter, so the seven letters must stand in the order
        // of the enumerators. Reordering the enum or adding a kind needs the same change here, or
        // rows would show the wrong letter.
        shown += "TNEVDPR"[int(cell.kind)];
        shown += cell.text;
    }
    return shown;
}

// Gives each test a fresh temporary directory holding one workbook path. The helpers write parts
// into a zip there and read it back through OpenWorkbook, so a later call to Rows or LastRow in
// the same test replaces the earlier file.
class WorkbookReaderTest : public testing::Test {
  protected:
    // A fatal failure in SetUp makes gtest skip the test's body, so a test runs with its directory
    // in place.
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and is copied to dir_ after the call.
        char pattern[] = "/tmp/kestavo-workbook-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The same name serves both formats. OpenWorkbook gets a descriptor and no name, so .xlsx and
    // OpenDocument files have to be told apart by what the zip contains.
    std::string Path() const { return (dir_ / "book.zip").string(); }

    // Every row of the workbook, or the failure that ended the reading.
    std::expected<std::vector<std::string>, Failure> Rows(
        const std::vector<Part>& parts, const std::optional<std::string>& sheet = std::nullopt) {
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns one. Reading goes on even after a failed write, and the
        // first failure is still reported.
        EXPECT_TRUE(MakeZip(Path(), parts));
        // Split off so that a test can damage the file on disk and read it without the zip being
        // made anew.
        return RowsOfFile(sheet);
    }
    std::expected<std::vector<std::string>, Failure> RowsOfFile(
        const std::optional<std::string>& sheet = std::nullopt) {
        const int fd = ::open(Path().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        // The descriptor is closed right after this call, on success and on failure, and before
        // the first row is asked for. So each test using this helper also checks that a reader
        // does not depend on the caller's descriptor staying open.
        auto reader = workbook::OpenWorkbook(fd, sheet);
        ::close(fd);
        if (!reader) return std::unexpected(reader.error());
        std::vector<std::string> rows;
        for (;;) {
            // next() has three outcomes: a failure, a null pointer at the end of the sheet, or a
            // pointer to a row. The failure must be checked first, since *row is undefined without
            // a value.
            const auto row = (*reader)->next();
            // Rows read before the failure are dropped, so an expected failure says nothing about
            // how many rows came first.
            if (!row) return std::unexpected(row.error());
            if (*row == nullptr) return rows;
            // The row is turned into text before next() is called again, so nothing here depends
            // on how long the pointed-to row stays valid.
            rows.push_back(Show(**row));
        }
    }
    // The last row only, for sheets of a million rows.
    std::expected<std::string, Failure> LastRow(
        const std::vector<Part>& parts, const std::optional<std::string>& sheet = std::nullopt) {
        // The same steps as in Rows and RowsOfFile, but keeping one string instead of one per row.
        EXPECT_TRUE(MakeZip(Path(), parts));
        const int fd = ::open(Path().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        auto reader = workbook::OpenWorkbook(fd, sheet);
        ::close(fd);
        if (!reader) return std::unexpected(reader.error());
        // Stays "" for a sheet that gives no rows. ExpectOutcome takes an expected "" to mean a
        // failure, so such a sheet cannot be described through it.
        std::string last;
        for (;;) {
            const auto row = (*reader)->next();
            if (!row) return std::unexpected(row.error());
            if (*row == nullptr) return last;
            last = Show(**row);
        }
    }

    fs::path dir_;
};

using Lines = std::vector<std::string>;

// A reading that should fail, as the failure's fields.
struct Refusal {
    // ExpectOutcome compares all four fields, so a field left out of a case is still checked
    // against its default.
    Kind kind;
    std::string detail;
    // Zero is an expectation too: a case that gives no line or count requires the failure to carry
    // 0 there.
    std::size_t line = 0, count = 0;
};

// The last row read, or the failure; a row of "" expects a failure.
void ExpectOutcome(const std::expected<std::string, Failure>& read, const std::string& row,
                   const Refusal& refusal) {
    // The expected row picks the branch. A case with a row leaves its refusal at {}, which is then
    // not looked at.
    if (!row.empty()) {
        // Comparing the expected with a string fails for a wrong row and for a failed reading
        // alike. The message is built when the comparison fails, and it tells the failure's kind
        // where there is one.
        EXPECT_EQ(read, row) << (read ? ""
                                      : "failure kind " + std::to_string(int(read.error().kind)));
        return;
    }
    // ASSERT leaves the function when a row was read after all, since error() is undefined on an
    // expected that holds a value.
    ASSERT_FALSE(read) << *read;
    EXPECT_EQ(read.error().kind, refusal.kind);
    EXPECT_EQ(read.error().detail, refusal.detail);
    EXPECT_EQ(read.error().line, refusal.line);
    EXPECT_EQ(read.error().count, refusal.count);
}

// The namespace of the sheet and workbook XML that tests write out whole, instead of letting
// XlsxParts wrap it.
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Takes the parts by value, so the caller's list stays as it was. The bytes are moved into the
// part found, so the name should occur once, and a name that matches no part changes nothing and
// raises no failure.
std::vector<Part> Replaced(std::vector<Part> parts, std::string_view name, std::string bytes) {
    for (Part& part : parts)
        if (part.name == name) part.bytes = std::move(bytes);
    return parts;
}

std::string Repeated(std::string_view text, std::size_t times) {
    std::string repeated;
    // Reserving the full size first avoids regrowing strings of many megabytes. With times at 0
    // the result is empty.
    repeated.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) repeated += text;
    return repeated;
}

TEST_F(WorkbookReaderTest, XlsxCellsReadAsTyped) {
    // Shared strings are numbered from 0 in this order. The third joins its two runs to "Okafor "
    // with the blank kept and leaves out the phonetic <rPh> text. In the fourth, _x005F_ gives an
    // underscore and the "x0041_" after it is not read again as an escape, and _xZZZZ_ has no hex
    // digits and stays as text.
    const std::string strings =
        "<si><t>Name</t></si><si><t>Mark</t></si>"
        "<si><r><rPr><b/></rPr><t>Oka</t></r><r><t xml:space=\"preserve\">for </t></r>"
        "<rPh><t>OKAFO</t></rPh></si><si><t>a_x000D__x000A_b_x005F_x0041_ _x00e9__xZZZZ_</t></si>";
    // A cell's s counts the <xf> elements of <cellXfs> from 0, so s="1" is format 14 and s="4" is
    // format 10. The <xf> in <cellStyleXfs> must not be counted: it would shift each index by one.
    // In format 165 the letter d is quoted, so s="3" is a plain number.
    const std::string styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot; d&quot;\"/></numFmts>"
        "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
        "<xf numFmtId=\"165\"/><xf numFmtId=\"10\"/></cellXfs>";
    // Row 2 has no C2 and row 4 is absent, so columns and rows must come from the r attributes. E5
    // and rows 6 and 9 carry a style but no value.
    const std::string sheet =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>34.799999999999997</v></c>"
        "<c r=\"D2\"><v>12345678901234567</v></c><c r=\"E2\" s=\"3\"><v>0.1</v></c>"
        "<c r=\"F2\" s=\"4\"><v>0.87</v></c><c r=\"G2\" t=\"s\"><v>3</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><r><t>Li</t></r><r><t>, Wei</t></r></is></c>"
        "<c r=\"B3\"><f>B2*2</f><v>69.6</v></c><c r=\"C3\"><f>B2*3</f></c>"
        "<c r=\"D3\" t=\"str\"><f>A1</f><v>Name</v></c><c r=\"E3\" t=\"b\"><v>1</v></c>"
        "<c r=\"F3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>45352</v></c><c r=\"B5\" s=\"2\"><v>45352.5</v></c>"
        "<c r=\"C5\" t=\"d\"><v>2024-03-01</v></c><c r=\"D5\"><v>-1E-05</v></c>"
        "<c r=\"E5\" s=\"1\"/></row>"
        "<row r=\"6\"><c r=\"A6\" s=\"1\"/></row><row r=\"9\"><c r=\"C9\" s=\"2\"/></row>";
    // C2 shows as E and row 4 as a row without cells, while the valueless E5 and the valueless
    // rows at the end give nothing. Numbers show the shortest text of their double:
    // 34.799999999999997 gives 34.8, and 12345678901234567, above 2^53, gives the nearest double,
    // 12345678901234568.
    EXPECT_EQ(
        Rows(XlsxParts({{"Class", sheet}}, strings, styles)),
        (Lines{"1: TName|TMark",
               "2: TOkafor |N34.8|E|N12345678901234568|N0.1|P87%|Ta\r\nb_x0041_ \xC3\xA9_xZZZZ_",
               "3: TLi, Wei|N69.6|R|TName|VTRUE|V#DIV/0!",
               "4:", "5: D2024-03-01|D2024-03-01 12:00:00|D2024-03-01|N-1e-05"}));
}

// A number under a percent format is the percentage it shows: its
// shortest decimal text with the point moved, never a product of doubles
// (0.973 * 100 is 97.30000000000001).
TEST(PercentText, MovesThePointOfTheShortestText) {
    // The cases lie on both sides of the change to exponents: 1e18 is still written out as 1 and
    // twenty zeros, 1e19 becomes 1e21%; 1e-22 is written out, 1e-23 becomes 1e-21%. Negative zero
    // loses its sign, and 0.1 + 0.2 keeps the digits its double really has.
    const std::pair<double, const char*> cases[] = {
        {0.973, "97.3%"},
        {0.87, "87%"},
        {1, "100%"},
        {0.005, "0.5%"},
        {1e-7, "0.00001%"},
        {0, "0%"},
        {-0.0, "0%"},
        {-0.25, "-25%"},
        {123.456, "12345.6%"},
        {0.1 + 0.2, "30.000000000000004%"},
        {1e18, "100000000000000000000%"},
        {1e-22, "0.00000000000000000001%"},
        {1e19, "1e21%"},
        {1e-23, "1e-21%"},
        {-1.5e300, "-1.5e302%"},
    };
    // The value is added to the message because the comparison itself shows just the two texts.
    for (const auto& [value, shown] : cases)
        EXPECT_EQ(workbook::PercentText(value), shown) << value;
}

// What an .xlsx number format shows, a percentage among them: built-in
// formats 9 and 10, and a custom code's "%" outside quotes, escapes and
// brackets. A code with a date letter shows a date, whatever else it holds.
TEST_F(WorkbookReaderTest, XlsxPercentFormats) {
    // One <xf> for each case and what a cell of 0.973 then shows. The date case takes it as a part
    // of serial day 0: 0.973 * 86400 is 84067.2 seconds, which is 23:21:07 on the day before
    // 1900-01-01.
    const std::pair<std::string, const char*> cases[] = {
        {"<xf numFmtId=\"9\"/>", "P97.3%"},
        {"<xf numFmtId=\"10\"/>", "P97.3%"},
        {"<xf numFmtId=\"164\"/>", "P97.3%"},                // 0.0%
        {"<xf numFmtId=\"165\"/>", "P97.3%"},                // [Red]#,##0 %;-0%
        {"<xf numFmtId=\"166\"/>", "N0.973"},                // 0.0"%"
        {"<xf numFmtId=\"167\"/>", "N0.973"},                // 0.0\%
        {"<xf numFmtId=\"168\"/>", "N0.973"},                // [$%-409]0.0
        {"<xf numFmtId=\"169\"/>", "D1899-12-31 23:21:07"},  // mm%
        {"<xf numFmtId=\"170\"/>", "P97.3%"},                // General%
        {"<xf numFmtId=\"0\"/>", "N0.973"},
        {"<xf numFmtId=\"11\"/>", "N0.973"},  // 0.00E+00
    };
    // The codes the formats 164 to 170 refer to. In 165 the bracketed color is skipped and the
    // sign after it counts; in 168 the sign is inside the bracket and does not.
    const std::string codes =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0%\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[Red]#,##0 %;-0%\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"0.0&quot;%&quot;\"/>"
        "<numFmt numFmtId=\"167\" formatCode=\"0.0\\%\"/>"
        "<numFmt numFmtId=\"168\" formatCode=\"[$%-409]0.0\"/>"
        "<numFmt numFmtId=\"169\" formatCode=\"mm%\"/>"
        "<numFmt numFmtId=\"170\" formatCode=\"General%\"/></numFmts>";
    for (const auto& [format, shown] : cases) {
        // The format under test is always the second <xf>, index 1, and the cell asks for s="1".
        // Index 0 is plain, so a reader that ignored s would show N0.973.
        const std::string styles = codes + "<cellXfs><xf numFmtId=\"0\"/>" + format + "</cellXfs>";
        // Neither the row nor the cell has an r attribute, so their places follow from their
        // order: row 1, first column.
        const std::string sheet = "<row><c s=\"1\"><v>0.973</v></c></row>";
        EXPECT_EQ(Rows(XlsxParts({{"S", sheet}}, {}, styles)), (Lines{std::string("1: ") + shown}))
            << format;
    }
}

// A formula never computed is told apart from a missing mark; a formula's
// saved empty text is a text.
TEST_F(WorkbookReaderTest, XlsxFormulasWithoutSavedResults) {
    // Cells in order: no <v>, an empty <v>, an empty text result, a boolean without <v>, a saved
    // 2, an empty <v> under a percent format, then an empty <v> without any formula, and last a
    // typed cell with nothing in it.
    const std::string sheet =
        "<row><c><f>1+1</f></c><c><f>1+1</f><v></v></c><c t=\"str\"><f>A1</f><v></v></c>"
        "<c t=\"b\"><f>TRUE()</f></c><c><f>1+1</f><v>2</v></c><c s=\"1\"><f>1/2</f><v></v></c>"
        "<c><v></v></c><c t=\"n\"/></row>";
    const std::string styles = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"9\"/></cellXfs>";
    // Without a formula an empty <v> is V, not R. The eighth cell has no value and ends the row,
    // so seven cells are shown.
    EXPECT_EQ(Rows(XlsxParts({{"S", sheet}}, {}, styles)), (Lines{"1: R|R|T|R|N2|R|V"}));
}

// XlsxParts is called without strings and styles here, so text has to come from inline strings,
// and numbers have to read with no style table to look in.
TEST_F(WorkbookReaderTest, XlsxWithoutSharedStringsOrStyles) {
    const std::string sheet =
        "<row><c t=\"inlineStr\"><is><t>Mark</t></is></c><c t=\"inlineStr\"><is><t>Name</t>"
        "</is></c></row><row><c><v>7</v></c></row>";
    // A row without the cells of the last columns has empty ones there.
    EXPECT_EQ(Rows(XlsxParts({{"S", sheet}})), (Lines{"1: TMark|TName", "2: N7|E"}));
}

// An attribute is the one asked for only in its namespace and by its whole
// name: x:t, ts and tt are not a cell's type, x:s not its style, x:r not
// the row's number, q:id not a sheet's relationship.
TEST_F(WorkbookReaderTest, XlsxAttributesByTheirWholeNameInNoNamespace) {
    // Each wrong match would change the result: x:t as t would turn 1 into the shared string B,
    // x:s as s would turn 45352 into a date, rr as r would move the second cell to column Z, and
    // x:r as r would number the row 7.
    const std::string styles = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
    const std::string sheet =
        "<row xmlns:x=\"urn:other\" x:r=\"7\"><c x:t=\"s\" ts=\"s\"><v>1</v></c>"
        "<c x:s=\"1\" tt=\"inlineStr\" rr=\"Z9\"><v>45352</v></c></row>";
    EXPECT_EQ(Rows(XlsxParts({{"S", sheet}}, "<si><t>A</t></si><si><t>B</t></si>", styles)),
              (Lines{"1: N1|N45352"}));
    // A sheet's relationship is r:id in its own namespace, not an id in
    // another of the same length.
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The prefix q is bound to the relationship namespace with its last letter changed to z, so
    // the two differ in neither length nor beginning. q:id stands first and names rId2, so taking
    // it for r:id would open sheet B.
    const std::string book = "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + rel +
                             "\" xmlns:q=\"" + rel.substr(0, rel.size() - 1) +
                             "z\"><sheets><sheet name=\"A\" sheetId=\"1\" q:id=\"rId2\" "
                             "r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\"/>"
                             "</sheets></workbook>";
    // Each sheet holds its own number, so the value read tells which sheet was opened.
    const auto two =
        XlsxParts({{"A", "<row><c><v>1</v></c></row>"}, {"B", "<row><c><v>2</v></c></row>"}});
    // Sheet A must lead to rId1 and so to the value 1; a reader fooled by q:id would give 2.
    EXPECT_EQ(Rows(Replaced(two, "xl/workbook.xml", book), "A"), (Lines{"1: N1"}));
}

TEST_F(WorkbookReaderTest, XlsxSheetsByName) {
    const auto parts = XlsxParts(
        {{"First", "<row><c><v>1</v></c></row>"}, {"Test 2", "<row><c><v>2</v></c></row>"}});
    // Without a name the first sheet is read.
    EXPECT_EQ(Rows(parts), (Lines{"1: N1"}));
    EXPECT_EQ(Rows(parts, "Test 2"), (Lines{"1: N2"}));
    // The failure repeats the name as it was asked for and lists the workbook's own names in their
    // order.
    const auto missing = Rows(parts, "test 3");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Kind::MissingSheet);
    EXPECT_EQ(missing.error().detail, "test 3");
    EXPECT_EQ(missing.error().texts, (std::vector<std::string>{"First", "Test 2"}));
}

// A hidden sheet is graded only when named; a name matches exactly, else
// without case.
TEST_F(WorkbookReaderTest, XlsxHiddenSheetsAndNamesWithoutCase) {
    // The state stands in the <sheet> element, after the name.
    const auto parts = XlsxParts({{"Old\" state=\"hidden", "<row><c><v>1</v></c></row>"},
                                  {"Gone\" state=\"veryHidden", "<row><c><v>2</v></c></row>"},
                                  {"Percent", "<row><c><v>3</v></c></row>"},
                                  {"percent", "<row><c><v>4</v></c></row>"}});
    // The first two sheets are hidden and are passed over, so the third is the default.
    EXPECT_EQ(Rows(parts), (Lines{"1: N3"}));
    EXPECT_EQ(Rows(parts, "Old"), (Lines{"1: N1"}));
    // One name matches when case is ignored, and a "veryHidden" sheet can be read by name just as
    // a "hidden" one can.
    EXPECT_EQ(Rows(parts, "GONE"), (Lines{"1: N2"}));
    EXPECT_EQ(Rows(parts, "percent"), (Lines{"1: N4"}));  // the same name first
    // Neither name equals PERCENT exactly and both equal it without case, so no choice is made.
    // The failure lists the names that matched and not the other sheets.
    const auto alike = Rows(parts, "PERCENT");
    ASSERT_FALSE(alike);
    EXPECT_EQ(alike.error().kind, Kind::SheetNameAmbiguous);
    EXPECT_EQ(alike.error().texts, (std::vector<std::string>{"Percent", "percent"}));
    const auto missing = Rows(parts, "Other");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Kind::MissingSheet);
    EXPECT_EQ(missing.error().texts,
              (std::vector<std::string>{"Old", "Gone", "Percent", "percent"}));
    // The numbers are places in texts, counted from 0, of the hidden sheets: Old and Gone.
    EXPECT_EQ(missing.error().numbers, (std::vector<std::size_t>{0, 1}));

    // With no name asked for and no sheet to see, the reading fails instead of falling back on the
    // hidden sheet, and it names what there is.
    const auto hidden = Rows(XlsxParts({{"A\" state=\"hidden", "<row><c><v>1</v></c></row>"}}));
    ASSERT_FALSE(hidden);
    EXPECT_EQ(hidden.error().kind, Kind::NoVisibleSheet);
    EXPECT_EQ(hidden.error().texts, std::vector<std::string>{"A"});
}

// An OpenDocument table is hidden by its table style, which content.xml
// gives before the tables.
std::vector<testing_zip::Part> OdsWithStyles(const std::string& tables) {
    // The tables passed in can name ta1, which hides a table, ta2, which shows it, or ce1, which
    // belongs to the table-cell family. Styles are thus matched by family as well as by name.
    const std::string content =
        "<?xml version=\"1.0\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
        "<office:automatic-styles>"
        "<style:style style:name=\"ta1\" style:family=\"table\">"
        "<style:table-properties table:display=\"false\"/></style:style>"
        "<style:style style:name=\"ta2\" style:family=\"table\">"
        "<style:table-properties table:display=\"true\"/></style:style>"
        // A cell style of the same name hides nothing.
        "<style:style style:name=\"ce1\" style:family=\"table-cell\">"
        "<style:table-properties table:display=\"false\"/></style:style>"
        "</office:automatic-styles><office:body><office:spreadsheet>" +
        tables + "</office:spreadsheet></office:body></office:document-content>";
    // The mimetype comes first and is stored without compression, as OpenDocument packages have
    // it.
    return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", ZIP_CM_STORE},
            {"content.xml", content}};
}

// Builds a table of one row with one number. Giving each table its own value lets a test tell
// which one was read.
std::string OdsTable(const std::string& name, const std::string& style, int value) {
    return "<table:table table:name=\"" + name + "\" table:style-name=\"" + style +
           "\"><table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
           std::to_string(value) + "\"/></table:table-row></table:table>";
}

TEST_F(WorkbookReaderTest, OdsHiddenTablesAndNamesWithoutCase) {
    // "Cells" names ce1, whose properties say display="false" but whose family is not "table". It
    // must count as visible, so it is the default table and not "New".
    const auto parts = OdsWithStyles(OdsTable("Old", "ta1", 1) + OdsTable("Cells", "ce1", 2) +
                                     OdsTable("New", "ta2", 3));
    EXPECT_EQ(Rows(parts), (Lines{"1: N2"}));
    // A hidden table is found by name without case, in the same way as a hidden .xlsx sheet.
    EXPECT_EQ(Rows(parts, "old"), (Lines{"1: N1"}));
    EXPECT_EQ(Rows(parts, "New"), (Lines{"1: N3"}));
    const auto missing = Rows(parts, "Other");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Kind::MissingSheet);
    EXPECT_EQ(missing.error().texts, (std::vector<std::string>{"Old", "Cells", "New"}));
    // Only index 0, "Old", is hidden; "Cells" is missing from the list, which confirms again that
    // its style is not taken for a table's.
    EXPECT_EQ(missing.error().numbers, std::vector<std::size_t>{0});

    const auto hidden = Rows(OdsWithStyles(OdsTable("A", "ta1", 1) + OdsTable("B", "ta1", 2)));
    ASSERT_FALSE(hidden);
    EXPECT_EQ(hidden.error().kind, Kind::NoVisibleSheet);
    EXPECT_EQ(hidden.error().texts, (std::vector<std::string>{"A", "B"}));
    // Taken without case, a table is the only one of that name.
    const auto alike = Rows(
        OdsWithStyles(OdsTable("Percent", "ta2", 1) + OdsTable("percent", "ta2", 2)), "PERCENT");
    ASSERT_FALSE(alike);
    EXPECT_EQ(alike.error().kind, Kind::SheetNameAmbiguous);
    EXPECT_EQ(alike.error().texts, (std::vector<std::string>{"Percent", "percent"}));
}

TEST_F(WorkbookReaderTest, OdsCellsReadAsTyped) {
    // Covers where a cell's text comes from: numbers from office:value, dates and times from the
    // shown paragraph, strings from paragraphs or else office:string-value. An annotation's text
    // is left out, text:s with c="2" gives two blanks, and two paragraphs are joined by a newline.
    const std::string rows =
        "<table:table-column table:number-columns-repeated=\"1024\"/>"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Name</text:p>"
        "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>Mark</text:p>"
        "</table:table-cell><table:table-cell table:number-columns-repeated=\"16382\"/>"
        "</table:table-row>"
        "<table:table-row><table:table-cell office:value-type=\"string\">"
        "<office:annotation><text:p>a note</text:p></office:annotation>"
        "<text:p>Oka<text:span>for</text:span>,<text:s text:c=\"2\"/>C<text:tab/>x</text:p>"
        "<text:p>two</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"float\" office:value=\"34.799999999999997\">"
        "<text:p>34.8</text:p></table:table-cell><table:table-cell/>"
        "<table:table-cell office:value-type=\"percentage\" office:value=\"0.87\"/>"
        "<table:table-cell office:value-type=\"currency\" office:value=\"12345678901234567\"/>"
        "<table:table-cell table:number-columns-repeated=\"1000000000\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
        "table:number-columns-repeated=\"1024\"/></table:table-row>"
        "<table:table-row><table:table-cell table:formula=\"of:=[.B2]*2\" "
        "office:value-type=\"float\" office:value=\"69.6\"/><table:table-cell "
        "table:formula=\"of:=1/0\" office:value-type=\"string\" office:string-value=\"\" "
        "calcext:value-type=\"error\"><text:p>#DIV/0!</text:p></table:table-cell>"
        "<table:table-cell table:formula=\"of:=[.B2]\"/>"
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-01\">"
        "<text:p>01/03/24</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\">"
        "<text:p>TRUE</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\" office:string-value=\"kept\"/>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT12H30M00S\">"
        "<text:p>12:30:00</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell/>"
        "<table:table-cell office:value-type=\"float\" office:value=\"5\" "
        "table:number-columns-repeated=\"2\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
        "table:number-columns-repeated=\"16384\"/></table:table-row>";
    // Repeats with a value are written out, as in rows 6 and 7, while empty ones at the end
    // vanish. The last row element would end at 7 + 1048570 = 1048577, one past the limit, and the
    // billion empty cells of row 2 are far past theirs, yet neither is refused because neither
    // holds a value. The second table is not read.
    EXPECT_EQ(Rows(OdsParts({{"Class", rows}, {"Other", "<table:table-row/>"}})),
              (Lines{"1: TName|TMark", "2: TOkafor,  C\tx\ntwo|N34.8|E|P87%|N12345678901234568",
                     "3:", "4:", "5: N69.6|V#DIV/0!|R|D01/03/24|VTRUE|Tkept|D12:30:00",
                     "6: E|N5|N5", "7: E|N5|N5"}));
}

// A percentage is a percentage cell, or a number under a percentage data
// style: the cell's own style, its column's default, else the style
// "Default"; a style's parent counts where it names no data style itself.
TEST_F(WorkbookReaderTest, OdsPercentStyles) {
    // Named styles others can refer to: "Percent" leads to the percentage data style P0 and
    // "Plain" to the number data style N0.
    const std::string common =
        "<number:percentage-style style:name=\"P0\"><number:number/><number:text>%"
        "</number:text></number:percentage-style>"
        "<number:number-style style:name=\"N0\"><number:number/></number:number-style>"
        "<style:style style:name=\"Percent\" style:family=\"table-cell\" "
        "style:data-style-name=\"P0\"/>"
        "<style:style style:name=\"Plain\" style:family=\"table-cell\" "
        "style:data-style-name=\"N0\"/>";
    // ce1 names a percentage style itself, ce2 gets one from its parent, and ce3 has the same
    // parent but its own N0, which wins. ce4 names a percentage style but is of the table-column
    // family, so a cell that names it gains nothing.
    const std::string automatic =
        "<number:percentage-style style:name=\"P1\"><number:number number:decimal-places=\"1\"/>"
        "<number:text>%</number:text></number:percentage-style>"
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"P1\"/>"
        "<style:style style:name=\"ce2\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Percent\"/>"
        "<style:style style:name=\"ce3\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Percent\" style:data-style-name=\"N0\"/>"
        "<style:style style:name=\"ce4\" style:family=\"table-column\" "
        "style:data-style-name=\"P1\"/>";
    // Each cell is the same float 0.973, so whatever differs in the results comes from the style
    // attributes.
    const auto cell = [](const std::string& attributes) {
        return "<table:table-cell office:value-type=\"float\" office:value=\"0.973\" " +
               attributes + "/>";
    };
    // The columns give defaults to three cells: Plain for the first, ce1 for the next two. The
    // fourth cell of the first row has no column to fall back on and no style of its own.
    const std::string rows =
        "<table:table-column table:default-cell-style-name=\"Plain\"/>"
        "<table:table-column table:number-columns-repeated=\"2\" "
        "table:default-cell-style-name=\"ce1\"/>"
        "<table:table-row>" +
        cell("") + cell("") + cell("") + cell("") +
        "</table:table-row>"
        "<table:table-row>" +
        cell("table:style-name=\"ce1\"") + cell("table:style-name=\"ce2\"") +
        cell("table:style-name=\"ce3\"") + cell("table:style-name=\"ce4\"") +
        cell("table:style-name=\"Percent\"") +
        "<table:table-cell office:value-type=\"percentage\" office:value=\"0.5\"/>"
        "<table:table-cell office:value-type=\"currency\" office:value=\"0.5\" "
        "table:style-name=\"ce1\"/></table:table-row>";
    // In the second row the first cell's own ce1 beats the column's Plain. The last two cells show
    // the role of the type: a percentage cell needs no style to be one, and a currency cell stays
    // a number even under ce1.
    EXPECT_EQ(Rows(OdsParts({{"T", rows}}, automatic, common)),
              (Lines{"1: N0.973|P97.3%|P97.3%|N0.973",
                     "2: P97.3%|P97.3%|N0.973|N0.973|P97.3%|P50%|N0.5"}));
    // The style "Default" where neither the cell nor its column names one.
    const std::string byDefault =
        "<style:style style:name=\"Default\" style:family=\"table-cell\" "
        "style:data-style-name=\"P0\"/>" +
        common;
    // The table has no column elements and its cell no style name, so "Default" is the one way
    // left to reach P0.
    EXPECT_EQ(Rows(OdsParts({{"T", "<table:table-row>" + cell("") + "</table:table-row>"}}, {},
                            byDefault)),
              (Lines{"1: P97.3%"}));
}

// A formula never computed: no value type, or a number without its value.
TEST_F(WorkbookReaderTest, OdsFormulasWithoutSavedResults) {
    // In order: no type, float and percentage types without a value, a saved 2, a typed cell with
    // neither formula nor value, a saved empty string, and a saved 1.
    const std::string rows =
        "<table:table-row><table:table-cell table:formula=\"of:=1+1\"/>"
        "<table:table-cell table:formula=\"of:=1+1\" office:value-type=\"float\"/>"
        "<table:table-cell table:formula=\"of:=1/2\" office:value-type=\"percentage\"/>"
        "<table:table-cell table:formula=\"of:=1+1\" office:value-type=\"float\" "
        "office:value=\"2\"/><table:table-cell office:value-type=\"float\"/>"
        "<table:table-cell table:formula=\"of:=&quot;&quot;\" office:value-type=\"string\" "
        "office:string-value=\"\"/><table:table-cell table:formula=\"of:=1\" "
        "office:value-type=\"float\" office:value=\"1\"/></table:table-row>";
    // What makes the fifth cell V and not R is the missing formula. The sixth stays a text because
    // the empty string was saved as its result.
    EXPECT_EQ(Rows(OdsParts({{"T", rows}})), (Lines{"1: R|R|R|N2|V|T|N1"}));
}

TEST_F(WorkbookReaderTest, OdsTablesByName) {
    // As for .xlsx sheets, each table holds its own number to show which was opened.
    const auto parts = OdsParts({{"First",
                                  "<table:table-row><table:table-cell office:value-type=\"float\" "
                                  "office:value=\"1\"/></table:table-row>"},
                                 {"Test 2",
                                  "<table:table-row><table:table-cell office:value-type=\"float\" "
                                  "office:value=\"2\"/></table:table-row>"}});
    EXPECT_EQ(Rows(parts, "Test 2"), (Lines{"1: N2"}));
    const auto missing = Rows(parts, "Test 3");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Kind::MissingSheet);
    EXPECT_EQ(missing.error().texts, (std::vector<std::string>{"First", "Test 2"}));
}

// A sheet of a million repeated rows of 16384 repeated cells, a thousand
// times over: counted, never expanded.
TEST_F(WorkbookReaderTest, OdsRepeatsCostNothing) {
    // Builds a thousand row elements that stand for over a billion empty rows, followed by one row
    // with a value.
    std::string rows;
    for (int i = 0; i < 1000; ++i)
        rows +=
            "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
            "table:number-columns-repeated=\"16384\"/></table:table-row>";
    rows +=
        "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
        "</table:table-row>";
    const auto read = Rows(OdsParts({{"S", rows}}));
    // A value past the last row a sheet holds, found at once and told.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, Kind::SheetPastLimit);
    EXPECT_EQ(read.error().detail, "rows");
    // 1000 * 1048576 + 1 is 1048576001, which still fits an unsigned int. The line counts the
    // repeated rows in full, although none of them was given out.
    EXPECT_EQ(read.error().line, 1000u * 1048576 + 1);  // the row that holds the value
    // The count is the limit that was passed, not the number of rows found.
    EXPECT_EQ(read.error().count, 1048576u);
}

// Text that a few bytes of XML would repeat into gigabytes: a row holds at
// most 64 MiB, as a CSV row does.
TEST_F(WorkbookReaderTest, OdsTextRepeatedBeyondARow) {
    // 1100 elements of 65536 blanks make 72089600 bytes, above the 67108864 of 64 MiB; 1024 of
    // them would land on the limit exactly.
    std::string spaces;
    for (int i = 0; i < 1100; ++i) spaces += "<text:s text:c=\"65536\"/>";
    // Here the cell is repeated and not the blanks: 5000 bytes times 16384 columns is 81920000
    // bytes, though the number of columns itself is allowed.
    const std::string wide =
        "<table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"16384\">"
        "<text:p>" +
        std::string(5000, 'x') + "</text:p></table:table-cell>";
    for (const std::string& cells : {"<table:table-cell office:value-type=\"string\"><text:p>" +
                                         spaces + "</text:p></table:table-cell>",
                                     wide}) {
        // The blank row in front makes the long row number 2, so the failure has to carry the
        // row's real line.
        const auto read = Rows(OdsParts(
            {{"S", "<table:table-row/><table:table-row>" + cells + "</table:table-row>"}}));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, Kind::WorkbookRowTooLong);
        EXPECT_EQ(read.error().line, 2u);
        EXPECT_EQ(read.error().count, std::size_t(64) << 20);
    }
}

TEST_F(WorkbookReaderTest, BrokenAndUnsafeWorkbooks) {
    // The entity b would expand to a hundred letters. The expected failure is about declaring
    // entities, not about how large the text becomes.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row><c "
        "t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>";
    auto entity = XlsxParts({{"S", ""}});
    // The sheet is the last part XlsxParts gives. Its bytes are replaced whole, since the document
    // type must come before the root element.
    entity.back().bytes = laughs;
    const auto entities = Rows(entity);
    ASSERT_FALSE(entities);
    EXPECT_EQ(entities.error().kind, Kind::WorkbookEntity);
    EXPECT_EQ(entities.error().detail, "xl/worksheets/sheet1.xml");

    // The cell is never closed, so the row's end tag does not match. The failure names the part
    // that could not be parsed.
    auto malformed = XlsxParts({{"S", "<row><c><v>1</v></row>"}});
    const auto notWellFormed = Rows(malformed);
    ASSERT_FALSE(notWellFormed);
    EXPECT_EQ(notWellFormed.error().kind, Kind::DamagedWorkbook);
    EXPECT_EQ(notWellFormed.error().detail, "xl/worksheets/sheet1.xml");

    // The cell asks for shared string 3 where no strings were given. An index outside the table
    // means damage, not an empty cell.
    const auto unknownString = Rows(XlsxParts({{"S", "<row><c t=\"s\"><v>3</v></c></row>"}}));
    ASSERT_FALSE(unknownString);
    EXPECT_EQ(unknownString.error().kind, Kind::DamagedWorkbook);

    // Row numbers have to grow; a row 2 after a row 3 ends the reading.
    const auto backwards = Rows(XlsxParts({{"S",
                                            "<row r=\"3\"><c><v>1</v></c></row>"
                                            "<row r=\"2\"><c><v>1</v></c></row>"}}));
    ASSERT_FALSE(backwards);
    EXPECT_EQ(backwards.error().kind, Kind::DamagedWorkbook);

    // A sound zip of another document type is told apart from a damaged workbook, by its mimetype.
    const auto document =
        Rows({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<x/>"}});
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error().kind, Kind::NotAWorkbook);
}

TEST_F(WorkbookReaderTest, TruncatedOrDamagedZip) {
    ASSERT_TRUE(MakeZip(Path(), XlsxParts({{"S", "<row><c><v>1</v></c></row>"}})));
    std::string bytes;
    {
        std::ifstream in(Path(), std::ios::binary);
        // Read inside a block of its own, so the stream is closed before the same file is written
        // again.
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Three cuts: one byte short, half the file, and just its first bytes. A zip keeps its
    // directory at the end, so each of them damages or removes it.
    for (const std::size_t keep : {bytes.size() - 1, bytes.size() / 2, std::size_t(30)}) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(Path(), std::ios::binary | std::ios::trunc) << bytes.substr(0, keep);
        // RowsOfFile and not Rows, which would write a whole zip over the shortened one.
        const auto read = RowsOfFile();
        ASSERT_FALSE(read) << keep;
        EXPECT_EQ(read.error().kind, Kind::DamagedWorkbook) << keep;
    }
    // A stored part whose bytes no longer match its checksum.
    auto parts = XlsxParts({{"S", "<row><c><v>1</v></c></row>"}});
    // Stored without compression, the sheet's XML stands in the zip as it is, so the search below
    // can find the value's bytes.
    parts.back().method = ZIP_CM_STORE;
    ASSERT_TRUE(MakeZip(Path(), parts));
    {
        std::ifstream in(Path(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t value = bytes.find("<v>1</v>");
    ASSERT_NE(value, std::string::npos);
    // The offset skips the three characters of "<v>" to reach the digit. The XML remains well
    // formed and 2 is as valid as 1, so the checksum is what gives the change away.
    bytes[value + 3] = '2';
    std::ofstream(Path(), std::ios::binary | std::ios::trunc) << bytes;
    const auto read = RowsOfFile();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, Kind::DamagedWorkbook);
    // The damage is reported for the part it lies in, not for the zip as a whole.
    EXPECT_EQ(read.error().detail, "xl/worksheets/sheet1.xml");
}

// A part that expands far beyond its compressed size is refused as it is
// read, before it takes memory or time.
TEST_F(WorkbookReaderTest, PartBeyondItsBound) {
    // The three ranges of the bound: a fixed floor for small parts, a thousand times the
    // compressed size between (100 KiB allows 102400000 bytes), and a fixed ceiling for huge ones.
    EXPECT_EQ(workbook::PartBound(10), workbook::kRatioFreeBytes);
    EXPECT_EQ(workbook::PartBound(100 << 10), std::uint64_t(100000) << 10);
    EXPECT_EQ(workbook::PartBound(std::uint64_t(1) << 40), workbook::kMaxPartBytes);
    // libzip can be built without bzip2. Checking first makes that cause plain, instead of a
    // failure further down.
    ASSERT_TRUE(zip_compression_method_supported(ZIP_CM_BZIP2, 1));
    // Eight MiB of blanks shrink to very little under bzip2, far below deflate's best of about a
    // thousand to one. The part therefore falls under the floor of the bound.
    auto parts = XlsxParts({{"S", std::string(8 << 20, ' ')}});
    parts.back().method = ZIP_CM_BZIP2;
    const auto read = Rows(parts);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, Kind::WorkbookTooLarge);
    EXPECT_EQ(read.error().detail, "xl/worksheets/sheet1.xml");
    // The count is the bound that applied, here the floor, and not the size the part would have
    // reached.
    EXPECT_EQ(read.error().count, workbook::kRatioFreeBytes);
}

// Number formats that show a date, for a cell of 45352 (2024-03-01): codes
// of "General" repeated over megabytes are searched in one pass.
TEST_F(WorkbookReaderTest, XlsxNumberFormatsThatShowDates) {
    // 14 letters times 1500000. With "yy" at its end, the code can be told to be a date just by
    // reading all of it.
    const std::string generals = Repeated("GeneralGENERAL", 1500000);  // 21 MB
    // A date letter does not count in quotes, in a color's brackets, or after a backslash, an
    // underscore or an asterisk, nor as a letter of "General". Brackets with hours or seconds, as
    // in [h] and [SS], do count.
    const struct {
        std::string code;
        bool date;
    } cases[] = {
        {"General", false}, {"0.00", false},         {"[Red]0.0", false}, {"0\" days\"", false},
        {"\\d0", false},    {"_d0", false},          {"*d0", false},      {"dd/mm/yyyy", true},
        {"MMM", true},      {"[h]:mm", true},        {"[SS]", true},      {"General d", true},
        {generals, false},  {generals + "yy", true},
    };
    // The four strings grow together in one loop: case i has the format 164 + i, the <xf> at index
    // i, the cell with s=i and the expected cell i.
    std::string formats = "<numFmts>", styles = "<cellXfs>", cells, shown = "1: ";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string code;  // in an attribute
        // A double quote would end the attribute, so it is written as an entity. The codes hold no
        // other character that needs it.
        for (const char c : cases[i].code)
            code += c == '"' ? std::string("&quot;") : std::string(1, c);
        formats +=
            "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"" + code + "\"/>";
        styles += "<xf numFmtId=\"" + std::to_string(164 + i) + "\"/>";
        cells += "<c s=\"" + std::to_string(i) + "\"><v>45352</v></c>";
        shown += std::string(i == 0 ? "" : "|") + (cases[i].date ? "D2024-03-01" : "N45352");
    }
    // The time covers making the zip as well as reading it. Thirty seconds is loose enough for a
    // slow machine, yet a search that starts over at each "General" would need far more.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LastRow(XlsxParts({{"S", "<row>" + cells + "</row>"}}, {},
                                formats + "</numFmts>" + styles + "</cellXfs>")),
              shown);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Serial days 59 to 61 of the 1900 system: the 1900-02-29 that
// spreadsheets show for day 60 stands between February's last day and
// March's first.
TEST_F(WorkbookReaderTest, XlsxDatesAroundTheLeapDayOf1900) {
    // Format 22 shows a date and a time; the expectations still have whole days without a time, as
    // the time is shown where the serial has a fraction.
    const std::string styles = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/></cellXfs>";
    // 60.5 is noon on the day that never was, 1900-02-29. Serial 1 is checked too because days
    // before 60 and after it are counted from different starts.
    const std::string sheet =
        "<row><c s=\"1\"><v>59</v></c><c s=\"1\"><v>60.5</v></c><c s=\"1\"><v>61</v></c>"
        "<c s=\"1\"><v>1</v></c></row>";
    EXPECT_EQ(Rows(XlsxParts({{"S", sheet}}, {}, styles)),
              (Lines{"1: D1900-02-28|D1900-02-29 12:00:00|D1900-03-01|D1900-01-01"}));
}

// "_xHHHH_" escapes a character that XML cannot hold; a surrogate alone is
// no character, and its escape stays as it is.
TEST_F(WorkbookReaderTest, XlsxEscapedCharacters) {
    // The cases take the last code before the surrogates, D7FF, and the first after them, E000,
    // with their UTF-8 bytes. Between them even a high and a low escape side by side are not
    // joined into one character.
    const std::pair<std::string, std::string> cases[] = {
        {"_x0041_", "A"},
        {"_xD7FF_", "\xED\x9F\xBF"},
        {"_xD800_", "_xD800_"},
        {"_xDBFF__xDC00_", "_xDBFF__xDC00_"},
        {"_xDFFF_", "_xDFFF_"},
        {"_xE000_", "\xEE\x80\x80"},
        {"_x005F_x0041_", "_x0041_"},
    };
    std::string strings, cells, shown = "1: ";
    // String i is asked for by cell i, so all cases are read as one row of shared strings.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        strings += "<si><t>" + cases[i].first + "</t></si>";
        cells += "<c t=\"s\"><v>" + std::to_string(i) + "</v></c>";
        shown += (i == 0 ? "T" : "|T") + cases[i].second;
    }
    EXPECT_EQ(Rows(XlsxParts({{"S", "<row>" + cells + "</row>"}}, strings)), (Lines{shown}));
}

// Texts with entities: the built-in ones and character references read;
// any other is refused, never read as nothing, even where a DTD that is
// never read might declare it.
TEST_F(WorkbookReaderTest, EntitiesReadOrRefused) {
    const std::string sheet = "xl/worksheets/sheet1.xml";
    const std::string external = "<!DOCTYPE worksheet SYSTEM \"worksheet.dtd\">";
    // Each document has its DOCTYPE on the first line and the worksheet on the second. The
    // expected line thus tells a refused declaration, 1, from a refused reference, 2. A DOCTYPE
    // that merely names an external DTD does not prevent reading.
    const struct {
        std::string doctype, text, row;
        Refusal refusal;
    } cases[] = {
        {"", "&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x00e9;", "1: T&<>\"'AB\xC3\xA9", {}},
        {external, "3&amp;5", "1: T3&5", {}},
        {external, "3&x;5", "", {Kind::WorkbookEntityReference, sheet, 2}},
        {"", "3&x;5", "", {Kind::WorkbookEntityReference, sheet, 2}},
        {"<!DOCTYPE worksheet [%p;]>", "3&x;5", "", {Kind::WorkbookEntityReference, sheet, 2}},
        {"<!DOCTYPE worksheet [<!ENTITY % p \"\">]>", "1", "", {Kind::WorkbookEntity, sheet, 1}},
        {"<!DOCTYPE worksheet [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>",
         "3&x;5",
         "",
         {Kind::WorkbookEntity, sheet, 1}},
    };
    for (const auto& c : cases) {
        // The row read and the document type do not name the case, so the trace joins the type and
        // the text for the log.
        SCOPED_TRACE(c.doctype + c.text);
        // The newline after the DOCTYPE is what the expected line numbers rest on.
        const std::string xml = "<?xml version=\"1.0\"?>" + c.doctype + "\n<worksheet xmlns=\"" +
                                kMain + "\"><sheetData><row><c t=\"inlineStr\"><is><t>" + c.text +
                                "</t></is></c></row></sheetData></worksheet>";
        ExpectOutcome(LastRow(Replaced(XlsxParts({{"S", ""}}), sheet, xml)), c.row, c.refusal);
    }
}

// A workbook saved with a password: its parts are encrypted in the zip.
TEST_F(WorkbookReaderTest, EncryptedWorkbooks) {
    for (const std::uint16_t method : {ZIP_EM_TRAD_PKWARE, ZIP_EM_AES_256}) {
        SCOPED_TRACE(method);
        // libzip may lack an encryption method, depending on how it was built; this stops the test
        // with the method named instead of failing later.
        ASSERT_TRUE(zip_encryption_method_supported(method, 1));
        auto book = XlsxParts({{"S", "<row><c><v>1</v></c></row>"}});
        // All parts are encrypted, so the failure names the first one the reader needs, the
        // content types.
        for (Part& part : book) part.encryption = method;
        auto spreadsheet = OdsParts({{"S", "<table:table-row/>"}});
        spreadsheet.back().encryption = method;  // content.xml; the mimetype never is
        // Each workbook goes with the part its failure must name. For OpenDocument the readable
        // mimetype is passed first, so it is content.xml.
        const std::pair<std::vector<Part>, std::string> cases[] = {{book, "[Content_Types].xml"},
                                                                   {spreadsheet, "content.xml"}};
        for (const auto& [parts, first] : cases)
            ExpectOutcome(LastRow(parts), "", {Kind::WorkbookEncrypted, first});
    }
}

// How many sheets a workbook lists, how deep its XML nests, how many rows
// and columns a sheet holds: up to each limit read, one past it refused.
TEST_F(WorkbookReaderTest, LimitsOfWorkbooksAndSheets) {
    // The added sheets all name the relationship rIdX. The case of 4096 still expects the first
    // sheet to be read, so listing sheets must not depend on their relationships.
    const auto withSheets = [](std::size_t count) {
        auto parts = XlsxParts({{"First", "<row><c><v>1</v></c></row>"}});
        std::string more;
        for (std::size_t i = 2; i <= count; ++i)
            more += "<sheet name=\"" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) +
                    "\" r:id=\"rIdX\"/>";
        // Relies on xl/workbook.xml being the third part that XlsxParts gives.
        std::string book = parts[2].bytes;
        // Inserting before the closing tag keeps "First" in front, so it remains the default
        // sheet.
        book.insert(book.find("</sheets>"), more);
        return Replaced(parts, "xl/workbook.xml", book);
    };
    // The one value is in the last table, which the cases ask for by name, so the reader has to
    // get past all the others. The count must be at least 1, since back() needs an element.
    const auto withTables = [](std::size_t count) {
        std::vector<std::pair<std::string, std::string>> tables;
        for (std::size_t i = 1; i <= count; ++i) tables.push_back({"T" + std::to_string(i), ""});
        tables.back().second =
            "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
            "</table:table-row>";
        return OdsParts(tables);
    };
    // Elements nested one to a line inside `around` others: `depth` deep in all.
    const auto nested = [](std::size_t depth, std::size_t around) {
        return Repeated("\n<x>", depth - around) + Repeated("</x>", depth - around);
    };
    const std::string xlsxRow = "<row><c><v>1</v></c></row>";
    // Column letters count in base 26: XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column
    // allowed, and XFE is the one after it.
    const auto xlsxRowAt = [](std::string row, std::string column) {
        return "<row r=\"" + row + "\"><c r=\"" + column + row + "\"><v>1</v></c></row>";
    };
    // A repeat of "0" is also passed in and counts as one cell, so two such cells in a row are
    // expected for "0" and "1".
    const auto odsCell = [](std::string repeats) {
        return "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
               "table:number-columns-repeated=\"" +
               repeats + "\"/>";
    };
    // The blank rows in front set where the second row element starts: 1048574 of them and 2
    // repeats end on row 1048576, and 3 repeats end one past it.
    const auto odsRows = [](std::string before, std::string repeats, std::string cells) {
        return OdsParts({{"S", "<table:table-row table:number-rows-repeated=\"" + before +
                                   "\"><table:table-cell/></table:table-row><table:table-row "
                                   "table:number-rows-repeated=\"" +
                                   repeats + "\">" + cells + "</table:table-row>"}});
    };
    const std::string odsValue =
        "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>";
    // One column less than the limit, so a value after it falls in column 16384, and a value
    // repeated twice also takes 16385.
    const std::string odsEmpties = "<table:table-cell table:number-columns-repeated=\"16383\"/>";
    const std::string sheet = "xl/worksheets/sheet1.xml", strings = "xl/sharedStrings.xml";
    // Most limits come as a pair, the limit itself and one more. The value row stands before the
    // nested elements, so those cases also show that a failure after a good row still ends the
    // reading.
    const struct {
        std::string what;
        std::vector<Part> parts;
        // Empty for the default sheet; the cases with many tables name the last one.
        std::optional<std::string> sheet;
        // An empty row marks a case that must be refused.
        std::string row;
        Refusal refusal;
    } cases[] = {
        {"4096 sheets", withSheets(4096), {}, "1: N1", {}},
        {"4097 sheets",
         withSheets(4097),
         {},
         "",
         {Kind::WorkbookSheets, "xl/workbook.xml", 0, 4096}},
        {"4096 tables", withTables(4096), "T4096", "1: N1", {}},
        {"4097 tables",
         withTables(4097),
         "T4097",
         "",
         {Kind::WorkbookSheets, "content.xml", 0, 4096}},
        {"nested 256 deep", XlsxParts({{"S", xlsxRow + nested(256, 2)}}), {}, "1: N1", {}},
        {"nested 257 deep",
         XlsxParts({{"S", xlsxRow + nested(257, 2)}}),
         {},
         "",
         {Kind::WorkbookNesting, sheet, 256, 256}},
        {"shared strings nested 257 deep",
         XlsxParts({{"S", xlsxRow}}, nested(257, 1)),
         {},
         "",
         {Kind::WorkbookNesting, strings, 257, 256}},
        {"row 1048576", XlsxParts({{"S", xlsxRowAt("1048576", "A")}}), {}, "1048576: N1", {}},
        {"row 1048577",
         XlsxParts({{"S", xlsxRowAt("1048577", "A")}}),
         {},
         "",
         {Kind::SheetPastLimit, "rows", 1048577, 1048576}},
        {"row 2000000",
         XlsxParts({{"S", xlsxRowAt("2000000", "A")}}),
         {},
         "",
         {Kind::SheetPastLimit, "rows", 2000000, 1048576}},
        {"column 16384",
         XlsxParts({{"S", xlsxRowAt("1", "XFD")}}),
         {},
         "1: " + Repeated("E|", 16383) + "N1",
         {}},
        {"column 16385",
         XlsxParts({{"S", xlsxRowAt("1", "XFE")}}),
         {},
         "",
         {Kind::SheetPastLimit, "columns", 1, 16384}},
        {"rows repeated to 1048576", odsRows("1048574", "2", odsValue), {}, "1048576: N1", {}},
        {"rows repeated to 1048577",
         odsRows("1048574", "3", odsValue),
         {},
         "",
         {Kind::SheetPastLimit, "rows", 1048577, 1048576}},
        {"cells repeated to 16384",
         odsRows("1", "1", odsCell("16384")),
         {},
         "2: N1" + Repeated("|N1", 16383),
         {}},
        {"cells repeated to 16385",
         odsRows("1", "1", odsCell("16385")),
         {},
         "",
         {Kind::SheetPastLimit, "columns", 2, 16384}},
        {"a value in column 16384",
         odsRows("1", "1", odsEmpties + odsValue),
         {},
         "2: " + Repeated("E|", 16383) + "N1",
         {}},
        {"a value in column 16385",
         odsRows("1", "1", odsEmpties + odsCell("2")),
         {},
         "",
         {Kind::SheetPastLimit, "columns", 2, 16384}},
        {"cells repeated 0 times, as once",
         odsRows("1", "1", odsCell("0") + odsCell("1")),
         {},
         "2: N1|N1",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOutcome(LastRow(c.parts, c.sheet), c.row, c.refusal);
    }
}

// The shared strings take at most a multiple of their part's size in the
// zip: a real table of any size reads, empty strings that deflate shrinks
// a thousandfold are refused.
TEST_F(WorkbookReaderTest, SharedStringsWithinTheirPartsSize) {
    std::string ids;  // 1.5 million distinct: 24 MB to hold, more than any part may take freely
    // "S", seven digits and the ending zero take 9 of the 16 bytes.
    char id[16];
    for (int i = 0; i < 1500000; ++i) {
        std::snprintf(id, sizeof id, "S%07d", i);
        ids += std::string("<si><t>") + id + "</t></si>";
    }
    // The cell asks for the last index, so the answer is right only if the whole table was read
    // and counted without a slip.
    EXPECT_EQ(LastRow(XlsxParts({{"S", "<row><c t=\"s\"><v>1499999</v></c></row>"}}, ids)),
              "1: TS1499999");
    // Four million elements of five bytes are 20 MB of XML without any text. The sheet's one cell
    // is a number and uses no shared string, yet the table is still refused.
    const auto empty =
        LastRow(XlsxParts({{"S", "<row><c><v>1</v></c></row>"}}, Repeated("<si/>", 4000000)));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().kind, Kind::SharedStringsTooLarge);
    EXPECT_EQ(empty.error().detail, "xl/sharedStrings.xml");
    // 16 MiB, and 64 bytes for each byte of the part in the zip, no more than the whole zip.
    EXPECT_GE(empty.error().count, std::size_t(16) << 20);
    // The whole file is at least as large as the part in it, so this is an upper limit for a count
    // whose exact value depends on how well the part was compressed.
    EXPECT_LE(empty.error().count, (std::size_t(16) << 20) + 64 * fs::file_size(Path()));
}

// A sheet's XML that a chunk of the part cuts in the middle of a 128 MiB
// comment: scanned a few times over, not once for each chunk.
TEST_F(WorkbookReaderTest, LargeTokensInLinearTime) {
    std::string noise;  // that deflate cannot shrink, so that the part is within its bound
    std::uint32_t state = 1;
    for (int i = 0; i < 400000; ++i) {
        // Unsigned arithmetic wraps at 2^32, which is defined, and the fixed start gives the same
        // text in each run.
        state = state * 1664525 + 1013904223;
        // The top four bits pick one of 16 digits; the low bits of such a generator repeat after
        // short cycles. Four bits of chance in each byte leave about 200 KB after compression,
        // which at a thousand to one allows some 200 MB.
        noise += "0123456789abcdef"[state >> 28];
    }
    // The run of x alone would shrink to about a thousandth, too close to the part's bound of a
    // thousand times its compressed size. The noise in front gives the room. The comment comes
    // after the row, so reaching the sheet's end means scanning all of it.
    const std::string sheet =
        "<row><c><v>1</v></c></row><!--" + noise + std::string(std::size_t(128) << 20, 'x') + "-->";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LastRow(XlsxParts({{"S", sheet}})), "1: N1");
    // Scanning the 128 MiB again for each chunk would take far longer than this, while a few
    // passes fit well within it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace classlist
