// A workbook graded into a copy of itself, over small workbooks made here:
// the graded sheet's XML as it comes out, the parts copied as they are
// stored, the Summary sheet under a free name, and failures. (The
// spreadsheet programs' view of a copy is tested by workbook_copy_test.py.)
#include "classlist/ods/ods_copy.h"
#include "classlist/ods/ods_reader.h"
#include "classlist/workbook/zip_archive.h"
#include "classlist/workbook_module/open_workbook.h"
#include "classlist/xlsx/xlsx_copy.h"
#include "tests/classlist/fake_sink.h"
#include "tests/classlist/zip_maker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace classlist {
namespace {

namespace fs = std::filesystem;
using testing_zip::Part;

// Shared by the worksheets made here and the expected styles, so that input and expectation agree
// on the namespace.
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// The five result columns in the order they are written. Columns(), the loop over the result
// columns in the ODS test, and the cells of kAnnCells and kHalfCells count on there being five.
const std::vector<std::string> kNames = {"Percentage", "Grade", "CGPA", "Comment", "Class"};

// Numbers come with their texts because the two formats use them differently: the .xlsx copy
// stores 0.87 and leaves the look to a cell style, while the .ods copy stores 0.5 and the text "50
// %" beside it. Nothing is computed here, so a test may pair a result with any mark.
Results Graded(std::string_view percentText, double percent, std::string_view grade,
               std::string_view cgpaText, double cgpa, std::string_view comment,
               std::string_view classText) {
    Results results;
    results.state = Results::State::Graded;
    results.percentageText = percentText;
    results.percentage = percent;
    results.grade = grade;
    results.cgpaText = cgpaText;
    results.cgpa = cgpa;
    results.comment = comment;
    results.classText = classText;
    return results;
}

const Results kAnn = Graded("87 %", 87, "A-", "3.70", 3.7, "Very Good", "First Class");
const Results kHalf = Graded("50 %", 50, "F", "0.00", 0, "Fail", "No Class");

// The text goes in unescaped, so callers pass only text without ampersands or angle brackets. An
// inline string keeps the text in the cell itself, with no entry in the shared strings.
std::string Inline(std::string_view reference, std::string_view text) {
    return "<c r=\"" + std::string(reference) + "\" t=\"inlineStr\"><is><t>" + std::string(text) +
           "</t></is></c>";
}

// Cell texts as the copy writes them, from `column` on in row `row`.
std::string InlineCells(char column, int row, const std::vector<std::string>& texts) {
    std::string cells;
    // The letter moves on by one for each text: from 'C' in row 1, the five names stand in C1 to
    // G1. One letter is all it handles, so the cells must end by column Z.
    for (const std::string& text : texts)
        cells += Inline(std::string(1, column++) + std::to_string(row), text);
    return cells;
}

// Ann's results from column C of row 2, in the styles a workbook without
// any gets: its cell formats are the default one, then the copy's.
const std::string kAnnCells = "<c r=\"C2\" s=\"1\"><v>0.87</v></c>" + Inline("D2", "A-") +
                              "<c r=\"E2\" s=\"4\"><v>3.7</v></c>" + Inline("F2", "Very Good") +
                              Inline("G2", "First Class");
// Built when the program starts, as are the other strings here. Constants of one file are
// initialised in the order they are defined, so this one has to stand below kNames and above the
// strings made from it. The header cells have no s attribute: the results' names take the default
// style.
const std::string kHeaderCells = InlineCells('C', 1, kNames);

// The column elements that the copy adds for the results, one for each: Columns(3) covers columns
// 3 to 7. The width is the letter W, which WithoutWidths() puts in place of the real number. A
// prefix is passed with its colon, as "x:".
std::string Columns(int from, std::string_view prefix = {}) {
    std::string columns;
    for (int at = from; at < from + 5; ++at)
        columns += std::string("<") + std::string(prefix) + "col min=\"" + std::to_string(at) +
                   "\" max=\"" + std::to_string(at) + "\" width=\"W\" customWidth=\"1\"/>";
    return columns;
}

// Widths are the texts', which the spreadsheet programs' tests judge:
// each width="digits" before customWidth reads width="W".
std::string WithoutWidths(std::string xml) {
    // Only a width directly followed by customWidth is replaced. The copy writes its own columns
    // in that order, while the test inputs put customWidth first or leave it out, so their widths
    // stay and are compared as they are. The small w matters too: it keeps the search from
    // stopping inside customWidth itself.
    constexpr std::string_view kWidth = "width=\"", kCustom = "\" customWidth";
    // The step takes the search past the attribute's name, to where the number or its W begins.
    // The replacement lies from there on, so a shorter string does not upset the position.
    for (std::size_t at = 0; (at = xml.find(kWidth, at)) != std::string::npos;
         at += kWidth.size()) {
        const std::size_t from = at + kWidth.size();
        const std::size_t to = xml.find_first_not_of("0123456789.", from);
        // A width of 12.5 has its four characters replaced by one W. An empty value, or one with
        // other characters in it, is left for the comparison to show.
        if (to != std::string::npos && to > from && xml.compare(to, kCustom.size(), kCustom) == 0)
            xml.replace(from, to - from, "W");
    }
    return xml;
}

// Failures come back as text and not as a test failure, so the comparison that follows prints "no
// zip" or the missing part's name in place of the XML.
std::string PartOf(const std::string& zip, std::string_view name) {
    auto archive = workbook::ZipArchive::OpenBytes(zip);
    if (!archive) return "no zip";
    return (*archive)->small(name, 1 << 24).value_or("no part " + std::string(name));
}

// Each part's bytes as the zip stores them, compressed.
std::map<std::string, std::string> StoredParts(const std::string& zip) {
    // Leaving the bytes compressed is the point: a part unpacked and packed again could hold the
    // same content and still differ here.
    std::map<std::string, std::string> parts;
    auto archive = workbook::ZipArchive::OpenBytes(zip);
    if (!archive) return parts;
    for (const workbook::ZipEntry& entry : (*archive)->entries()) {
        auto part = (*archive)->openStored(entry);
        // A part that cannot be opened is left out of the map, and then shows as a difference if
        // the other zip's map has it.
        if (!part) continue;
        std::string bytes;
        char chunk[4096];
        // The loop ends on a failed read as well as on a read of 0 bytes, the end of the part.
        while (const auto got = (*part)->read(chunk, sizeof chunk)) {
            if (*got == 0) break;
            bytes.append(chunk, *got);
        }
        // The checksum and the compression method join the bytes, so that a change in the entry's
        // own record is noticed even where the bytes agree.
        parts[entry.name] =
            bytes + "|" + std::to_string(entry.crc) + "|" + std::to_string(entry.method);
    }
    return parts;
}

// Gives a row as one string that tests can compare, such as "2: TAnn|N34.8": the line, then each
// cell as a letter for its kind and its text.
std::string Show(const Row& row) {
    std::string shown = std::to_string(row.line) + ":";
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        shown += i == 0 ? " " : "|";
        // The cell's kind is used as the index, so the letters must stand in the order of the
        // kind's enumerators, and a new kind needs its letter here.
        shown += "TNEVDPR"[int(row.cells[i].kind)];
        shown += row.cells[i].text;
    }
    return shown;
}

// Input() makes a zip of the parts and opens it; CopyXlsx() and CopyOds() set a reader and a
// writer on that one file, and Grade() passes the rows from the one to the other. The copy gathers
// in sink_, whose bytes are then checked as XML through PartOf() or as rows through RowsOf(). One
// descriptor is held at a time, in fd_.
class WorkbookCopyTest : public testing::Test {
  protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp() writes the name it chose over
        // the X's.
        char pattern[] = "/tmp/kestavo-copy-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        sink_.setScratchDirectory(dir_.string());
    }
    void TearDown() override {
        // Closes the last input only. A test that makes several inputs closes the earlier ones
        // itself and sets fd_ back to -1, so that none is closed twice.
        if (fd_ >= 0) ::close(fd_);
        fs::remove_all(dir_);
    }

    // The workbook of these parts, opened for reading.
    int Input(const std::vector<Part>& parts) {
        // The path is the same at each call, so a new input overwrites the one before.
        const std::string path = (dir_ / "input.zip").string();
        // ASSERT returns without a value and so cannot be used in a function that returns one;
        // this and the copy functions use EXPECT and, where needed, leave by hand.
        EXPECT_TRUE(testing_zip::MakeZip(path, parts));
        std::ifstream in(path, std::ios::binary);
        // The zip's bytes are kept so that a test can compare the stored parts of input and copy.
        input_.assign(std::istreambuf_iterator<char>(in), {});
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        return fd_;
    }

    // As the run does: the first row is the header, each later one gets
    // the results of its line where there are some.
    void Grade(RowReader& reader, RowWriter& writer, const std::map<std::size_t, Results>& results,
               std::optional<ColumnSummary> summary = std::nullopt) {
        bool header = true;
        while (const auto row = reader.next()) {
            ASSERT_TRUE(row) << int(row.error().kind);
            // A null row is the end of the sheet, not a failure.
            if (*row == nullptr) break;
            // True for the first row only: exchange() hands back the old value and clears the flag
            // in one step.
            if (std::exchange(header, false)) {
                writer.header(**row, kNames);
                continue;
            }
            // Looked up by the row's line in the sheet, not by a count of the rows read, so the
            // keys in a test are the row numbers a user sees.
            const auto found = results.find((*row)->line);
            // A line that is not in the map gets an empty span. One that is there with empty
            // Results, as {3, {}}, still passes one Results, whose state is not Graded; the
            // expected sheets show no cells for it.
            if (found == results.end())
                writer.row(**row, {});
            else
                writer.row(**row, std::span(&found->second, 1));
        }
        // The summary is handed over after the last row and before finish(), which completes the
        // copy and reports what went wrong on the way.
        if (summary) writer.summary(std::span(&*summary, 1));
        const auto finished = writer.finish();
        ASSERT_TRUE(finished) << int(finished.error().kind) << " " << finished.error().detail;
    }

    // An .xlsx of one sheet, "Sheet", graded into a copy.
    std::string CopyXlsx(const std::vector<Part>& parts,
                         const std::map<std::size_t, Results>& results,
                         std::optional<ColumnSummary> summary = std::nullopt) {
        const int fd = Input(parts);
        auto reader = workbook::OpenWorkbook(fd, std::nullopt);
        EXPECT_TRUE(reader);
        if (!reader) return {};
        // The writer is told the sheet by its part's path, which has to be the one the reader
        // reads: both work on the same descriptor, each for itself.
        auto writer = xlsx::XlsxCopyWriter::Create(fd, "xl/worksheets/sheet1.xml", sink_);
        EXPECT_TRUE(writer);
        if (!writer) return {};
        Grade(**reader, **writer, results, summary);
        return sink_.bytes();
    }

    std::string CopyOds(const std::vector<Part>& parts,
                        const std::map<std::size_t, Results>& results,
                        std::optional<ColumnSummary> summary = std::nullopt) {
        const int fd = Input(parts);
        auto archive = workbook::ZipArchive::Open(fd);
        EXPECT_TRUE(archive);
        // The reader takes the archive over, so it is not to be used after this. Unlike the .xlsx
        // writer, the .ods writer is made from the reader and not from a part's name.
        auto reader = ods::OdsRowReader::Open(std::move(*archive), std::nullopt);
        EXPECT_TRUE(reader);
        auto writer = ods::OdsCopyWriter::Create(fd, **reader, sink_);
        EXPECT_TRUE(writer);
        if (!writer) return {};
        Grade(**reader, **writer, results, summary);
        return sink_.bytes();
    }

    // The rows of a sheet of the copy, as the workbook reader reads them.
    std::vector<std::string> RowsOf(const std::string& zip,
                                    const std::optional<std::string>& sheet) {
        // Written out to a file because OpenWorkbook() takes a descriptor. It has a name other
        // than the input's, which may still be open.
        const std::string path = (dir_ / "copy.zip").string();
        std::ofstream(path, std::ios::binary) << zip;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // The descriptor is closed right after this, before a row is read, so the reader must not
        // need it to stay open.
        auto reader = workbook::OpenWorkbook(fd, sheet);
        ::close(fd);
        std::vector<std::string> rows;
        // A copy that cannot be opened gives one row with the failure's number, which the caller's
        // comparison then prints.
        if (!reader) return {"failure " + std::to_string(int(reader.error().kind))};
        while (const auto row = (*reader)->next()) {
            if (!row || *row == nullptr) break;
            rows.push_back(Show(**row));
        }
        return rows;
    }

    fs::path dir_;
    // -1 while no input is open.
    int fd_ = -1;
    std::string input_;
    FakeSink sink_;
};

// Takes a whole worksheet, where XlsxParts() takes only rows, so that a test decides on columns,
// dimension and merged cells too. The other parts stay as XlsxParts() makes them.
std::vector<Part> XlsxSheet(const std::string& worksheet) {
    std::vector<Part> parts = testing_zip::XlsxParts({{"Sheet", ""}});
    for (Part& part : parts)
        if (part.name == "xl/worksheets/sheet1.xml") part.bytes = worksheet;
    return parts;
}

// Input and expected copy are wrapped by the same function, so the comparison also covers the
// declaration and the root element, which have to come through unchanged.
std::string Worksheet(const std::string& inside) {
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"" + kMain + "\">" + inside + "</worksheet>";
}

// The cells of three rows, and the rows up to their cells' end.
const std::string kCells1 = Inline("A1", "Name") + Inline("B1", "Mark");
const std::string kCells2 = Inline("A2", "Ann") + "<c r=\"B2\"><v>34.8</v></c>";
// A mark that is text, for a row that stays without results.
const std::string kCells3 = Inline("A3", "Bob") + Inline("B3", "absent");
// The row's closing tag is left off so that a test can add cells behind these: more input, or the
// results it expects.
const std::string kRow1 = "<row r=\"1\">" + kCells1;
const std::string kRow2 = "<row r=\"2\">" + kCells2;
const std::string kRow3 = "<row r=\"3\">" + kCells3;

// Each case is a sheet and the copy expected of it, compared as whole XML, so anything changed
// beside the results fails as well.
TEST_F(WorkbookCopyTest, TheResultsStandAfterTheSheetsLastUsedColumn) {
    struct Case {
        const char* what;
        std::string sheet, copy;
    };
    const std::string rows = kRow1 + "</row>" + kRow2 + "</row>" + kRow3 + "</row>";
    // The third row closes without new cells: its line has Results, but empty ones.
    const std::string graded =
        kRow1 + kHeaderCells + "</row>" + kRow2 + kAnnCells + "</row>" + kRow3 + "</row>";
    // Moves the expected cells to other columns: by 3, C2 becomes F2 and G2 becomes J2. Only a
    // letter right after a quotation mark counts, which spares texts such as "CGPA". The first
    // character is an angle bracket and fails the range test, so the look at the character before
    // it never leaves the string.
    const auto shifted = [](std::string cells, char by) {
        for (char& c : cells)
            if (c >= 'C' && c <= 'G' && (&c)[-1] == '"') c = char(c + by);
        return cells;
    };
    // In the second case the widest row ends at D, but the merged range A5:E5 reaches column 5, so
    // the results start at column 6; the 6 characters cut off its rows are the last closing tag.
    // In the third, the range 1 to 16384 is cut into 1 to 2 and 8 to 16384 around the results in 3
    // to 7. In the fifth, the spans 1:2 grow to 1:7 in the rows that gain cells, and row 3 keeps
    // its own.
    const Case cases[] = {
        {"a sheet without columns", "<sheetData>" + rows + "</sheetData>",
         "<cols>" + Columns(3) + "</cols><sheetData>" + graded + "</sheetData>"},
        {"the widest row and a merged range decide",
         "<sheetData>" + rows.substr(0, rows.size() - 6) + Inline("D3", "late") +
             "</row></sheetData><mergeCells count=\"1\"><mergeCell ref=\"A5:E5\"/></mergeCells>",
         "<cols>" + Columns(6) + "</cols><sheetData>" + kRow1 + shifted(kHeaderCells, 3) +
             "</row>" + kRow2 + shifted(kAnnCells, 3) + "</row>" + kRow3 + Inline("D3", "late") +
             "</row></sheetData><mergeCells count=\"1\"><mergeCell ref=\"A5:E5\"/></mergeCells>"},
        {"a column range over the results is cut around them",
         "<cols><col min=\"1\" max=\"16384\" customWidth=\"1\" width=\"9\"/></cols><sheetData>" +
             rows + "</sheetData>",
         "<cols><col min=\"1\" max=\"2\" customWidth=\"1\" width=\"9\"/>" + Columns(3) +
             "<col min=\"8\" max=\"16384\" customWidth=\"1\" width=\"9\"/></cols><sheetData>" +
             graded + "</sheetData>"},
        {"ranges before and after stay as they are",
         "<cols><col min=\"1\" max=\"1\" width=\"20\"/><col min=\"9\" max=\"9\" "
         "width=\"3\"/></cols><sheetData>" +
             rows + "</sheetData>",
         "<cols><col min=\"1\" max=\"1\" width=\"20\"/>" + Columns(3) +
             "<col min=\"9\" max=\"9\" width=\"3\"/></cols><sheetData>" + graded + "</sheetData>"},
        {"the dimension and a graded row's spans take the results in",
         "<dimension ref=\"A1:B3\"/><sheetData><row r=\"1\" spans=\"1:2\">" + kCells1 +
             "</row><row r=\"2\" spans=\"1:2\">" + kCells2 + "</row><row r=\"3\" spans=\"1:2\">" +
             kCells3 + "</row></sheetData>",
         "<dimension ref=\"A1:G3\"/><cols>" + Columns(3) +
             "</cols><sheetData><row r=\"1\" spans=\"1:7\">" + kCells1 + kHeaderCells +
             "</row><row r=\"2\" spans=\"1:7\">" + kCells2 + kAnnCells +
             "</row><row r=\"3\" spans=\"1:2\">" + kCells3 + "</row></sheetData>"},
        {"rows without numbers, and an empty row written <row/>",
         "<sheetData><row>" + kCells1 + "</row><row>" + kCells2 + "</row><row/><row r=\"4\">" +
             Inline("A4", "Eve") + "</row></sheetData>",
         "<cols>" + Columns(3) + "</cols><sheetData><row>" + kCells1 + kHeaderCells +
             "</row><row>" + kCells2 + kAnnCells + "</row><row/><row r=\"4\">" +
             Inline("A4", "Eve") + "</row></sheetData>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sink for each case, or the copy would follow the bytes of the one before. The
        // scratch directory set in SetUp() goes with the old sink and is set again.
        sink_ = FakeSink();
        sink_.setScratchDirectory(dir_.string());
        const std::string copy = CopyXlsx(XlsxSheet(Worksheet(c.sheet)), {{2, kAnn}, {3, {}}});
        EXPECT_EQ(WithoutWidths(PartOf(copy, "xl/worksheets/sheet1.xml")), Worksheet(c.copy));
        // Input() overwrites fd_, so the descriptor is closed before the next case, and the -1
        // keeps TearDown() from closing it again.
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }
}

// A sheet whose elements have a prefix gets its cells in the same.
TEST_F(WorkbookCopyTest, ResultCellsTakeTheSheetsPrefix) {
    // One column is used, so the results start at B and their column elements at 2.
    const std::string sheet = "<x:worksheet xmlns:x=\"" + kMain +
                              "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is>"
                              "<x:t>Mark</x:t></x:is></x:c></x:row><x:row r=\"2\"><x:c r=\"A2\">"
                              "<x:v>34.8</x:v></x:c></x:row></x:sheetData></x:worksheet>";
    const std::string copy = CopyXlsx(XlsxSheet(sheet), {{2, kAnn}});
    const std::string graded = WithoutWidths(PartOf(copy, "xl/worksheets/sheet1.xml"));
    EXPECT_NE(graded.find("<x:cols>" + Columns(2, "x:") + "</x:cols><x:sheetData>"),
              std::string::npos)
        << graded;
    EXPECT_NE(graded.find("<x:v>34.8</x:v></x:c><x:c r=\"B2\" s=\"1\"><x:v>0.87</x:v></x:c><x:c "
                          "r=\"C2\" t=\"inlineStr\"><x:is><x:t>A-</x:t></x:is></x:c>"),
              std::string::npos)
        << graded;
    // Read back as rows too, which shows that the prefixed cells are understood and not just spelt
    // as expected.
    EXPECT_EQ(RowsOf(copy, std::nullopt),
              (std::vector<std::string>{"1: TMark|TPercentage|TGrade|TCGPA|TComment|TClass",
                                        "2: N34.8|P87%|TA-|N3.7|TVery Good|TFirst Class"}));
}

// Every part that the results do not change is the input's, byte for byte
// as stored; the styles gain the results' formats after the workbook's own.
TEST_F(WorkbookCopyTest, PartsThatDoNotChangeAreCopiedAsStored) {
    // The number format 170, the font and the two cell formats are there to be kept, and the
    // copy's own have to be numbered after them.
    std::vector<Part> parts = testing_zip::XlsxParts(
        {{"Sheet", kRow1 + "</row>" + kRow2 + "</row>"}, {"Other", kRow1 + "</row>"}},
        "<si><t>unused</t></si>",
        "<numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"0.0\"/>"
        "</numFmts><fonts count=\"1\"><font><sz val=\"10\"/><name "
        "val=\"Arial\"/></font></fonts><cellXfs count=\"2\"><xf/><xf "
        "numFmtId=\"14\"/></cellXfs>");
    // One part stored without compression beside one that packs well, so that both ways of storing
    // are copied.
    parts.push_back({"xl/media/image1.png", std::string(3000, '\x89'), ZIP_CM_STORE});
    parts.push_back({"docProps/app.xml", "<Properties>" + std::string(500, 'x') + "</Properties>"});
    const std::string copy = CopyXlsx(parts, {{2, kAnn}});
    std::map<std::string, std::string> before = StoredParts(input_), after = StoredParts(copy);
    // Only these two may differ. Once they are taken out the maps must be equal, which also rules
    // out a part added or lost.
    for (const char* changed : {"xl/worksheets/sheet1.xml", "xl/styles.xml"}) {
        EXPECT_NE(before[changed], after[changed]) << changed;
        before.erase(changed);
        after.erase(changed);
    }
    EXPECT_EQ(before, after);
    // The format number 170 is taken, so the new ones run from 171 to 174 and the count goes from
    // 1 to 5. The second font is the workbook's first made bold. Six cell formats follow the two
    // there were, which makes 8, so the results' styles begin at index 2 here and not at 1.
    EXPECT_EQ(PartOf(copy, "xl/styles.xml"),
              "<styleSheet xmlns=\"" + kMain +
                  "\"><numFmts count=\"5\"><numFmt numFmtId=\"170\" formatCode=\"0.0\"/>"
                  "<numFmt numFmtId=\"171\" formatCode=\"0 %\"/><numFmt numFmtId=\"172\" "
                  "formatCode=\"0.0 %\"/><numFmt numFmtId=\"173\" formatCode=\"0.00 %\"/><numFmt "
                  "numFmtId=\"174\" formatCode=\"0.00\"/></numFmts><fonts count=\"2\"><font><sz "
                  "val=\"10\"/><name val=\"Arial\"/></font><font><b/><sz val=\"10\"/><name "
                  "val=\"Arial\"/></font></fonts><cellXfs count=\"8\"><xf/><xf numFmtId=\"14\"/>"
                  "<xf numFmtId=\"171\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
                  "applyNumberFormat=\"1\"/><xf numFmtId=\"172\" fontId=\"0\" fillId=\"0\" "
                  "borderId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"173\" fontId=\"0\" "
                  "fillId=\"0\" borderId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"174\" "
                  "fontId=\"0\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"1\"/><xf "
                  "numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" applyFont=\"1\"/><xf "
                  "numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" applyFont=\"1\" "
                  "applyAlignment=\"1\"><alignment horizontal=\"right\"/></xf></cellXfs>"
                  "</styleSheet>");
    EXPECT_EQ(RowsOf(copy, "Sheet")[1], "2: TAnn|N34.8|P87%|TA-|N3.7|TVery Good|TFirst Class");
    EXPECT_EQ(RowsOf(copy, "Other"), (std::vector<std::string>{"1: TName|TMark"}));
}

// The Summary sheet joins under a name that no sheet has, with an id and a
// relationship that no other has, its chart in a drawing of its own.
TEST_F(WorkbookCopyTest, TheSummarySheetTakesAFreeName) {
    // The second sheet is called "summary" in small letters: names that differ only in case clash,
    // so the new sheet has to become "Summary 2".
    const std::vector<Part> parts =
        testing_zip::XlsxParts({{"Sheet", kRow1 + "</row>" + kRow2 + "</row>"},
                                {"summary", "<row><c><v>1</v></c></row>"}});
    ColumnSummary column{.markColumn = "Mark", .figures = {}};
    column.figures.grades[2] = 1;
    column.figures.classes[0] = 1;
    column.figures.graded = 1;
    column.figures.lowest = column.figures.highest = column.figures.mean = column.figures.median =
        87;
    const std::string copy = CopyXlsx(parts, {{2, kAnn}}, column);
    const std::string book = PartOf(copy, "xl/workbook.xml");
    EXPECT_NE(book.find("<sheet name=\"summary\" sheetId=\"2\" r:id=\"rId2\"/><sheet "
                        "name=\"Summary 2\" sheetId=\"3\" r:id=\"rId4\" xmlns:r=\""),
              std::string::npos)
        << book;
    // The id has to be the one that the sheet's entry in the workbook names, or the new sheet
    // would have no part behind it.
    EXPECT_NE(PartOf(copy, "xl/_rels/workbook.xml.rels")
                  .find("<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/"
                        "officeDocument/2006/relationships/worksheet\" "
                        "Target=\"worksheets/sheet3.xml\"/></Relationships>"),
              std::string::npos);
    EXPECT_NE(
        PartOf(copy, "[Content_Types].xml").find("<Override PartName=\"/xl/charts/chart1.xml\""),
        std::string::npos);
    const std::vector<std::string> summary = RowsOf(copy, "Summary 2");
    // Stops the test before the indexes below, up to 31, could run past the end. An index is one
    // less than the line it shows.
    ASSERT_GE(summary.size(), 32u);
    EXPECT_EQ(summary[0], "1: TMark column|TMark");
    EXPECT_EQ(summary[4], "5: TA-|N1|P100%");
    EXPECT_EQ(summary[16], "17: TFirst Class|N1|P100%");
    EXPECT_EQ(summary[24], "25: Texcused|N0");
    EXPECT_EQ(summary[31], "32: Tmedian|P87%");
    // The sheet that already had the name keeps its content.
    EXPECT_EQ(RowsOf(copy, "summary"), (std::vector<std::string>{"1: N1"}));
    const std::string chart = PartOf(copy, "xl/charts/chart1.xml");
    EXPECT_NE(chart.find("<c:f>&apos;Summary 2&apos;!$A$3:$A$14</c:f>"), std::string::npos)
        << chart;
    EXPECT_NE(chart.find("<c:f>&apos;Summary 2&apos;!$B$3:$B$14</c:f>"), std::string::npos);
}

// Each block makes its own input and closes it at the end. The blocks after the first use a sink
// of their own, because sink_ has been set to fail.
TEST_F(WorkbookCopyTest, FailuresAreTold) {
    const std::vector<Part> parts =
        XlsxSheet(Worksheet("<sheetData>" + kRow1 + "</row>" + kRow2 + "</row></sheetData>"));
    {
        SCOPED_TRACE("a sink that fails");
        sink_.failAt(100, ENOSPC);
        const int fd = Input(parts);
        auto reader = workbook::OpenWorkbook(fd, std::nullopt);
        auto writer = xlsx::XlsxCopyWriter::Create(fd, "xl/worksheets/sheet1.xml", sink_);
        ASSERT_TRUE(reader && writer);
        (*writer)->header(*(*reader)->next().value(), kNames);
        (*writer)->row(*(*reader)->next().value(), std::span(&kAnn, 1));
        // Nothing is asked of the calls before this: the sink's error is kept and comes out of
        // finish(), with its errno.
        const auto finished = (*writer)->finish();
        ASSERT_FALSE(finished);
        EXPECT_EQ(finished.error().kind, Failure::Kind::CannotWrite);
        EXPECT_EQ(finished.error().error, ENOSPC);
        ::close(std::exchange(fd_, -1));
    }
    {
        SCOPED_TRACE("no scratch file");
        FakeSink sink;
        sink.failScratch(EACCES);
        const int fd = Input(parts);
        // No reader is needed, since Create() itself fails when it gets no scratch file.
        const auto writer = xlsx::XlsxCopyWriter::Create(fd, "xl/worksheets/sheet1.xml", sink);
        ASSERT_FALSE(writer);
        EXPECT_EQ(writer.error().error, EACCES);
        ::close(std::exchange(fd_, -1));
    }
    {
        SCOPED_TRACE("results past the last column");
        FakeSink sink;
        // XFA is column 16381 (24 * 676 + 6 * 26 + 1) and a sheet ends at 16384, XFD. Only three
        // columns are left for five results.
        const int fd = Input(XlsxSheet(
            Worksheet("<sheetData>" + kRow1 + "<c r=\"XFA1\"><v>1</v></c></row></sheetData>")));
        auto reader = workbook::OpenWorkbook(fd, std::nullopt);
        auto writer = xlsx::XlsxCopyWriter::Create(fd, "xl/worksheets/sheet1.xml", sink);
        ASSERT_TRUE(reader && writer);
        (*writer)->header(*(*reader)->next().value(), kNames);
        // Known from the header on, so a caller can stop before it passes any more rows; finish()
        // then says why.
        EXPECT_TRUE((*writer)->failed());
        const auto finished = (*writer)->finish();
        ASSERT_FALSE(finished);
        EXPECT_EQ(finished.error().kind, Failure::Kind::WorkbookLimit);
        EXPECT_EQ(finished.error().detail, "columns");
        ::close(std::exchange(fd_, -1));
    }
    {
        SCOPED_TRACE("a sheet in UTF-16");
        FakeSink sink;
        std::string text = Worksheet("<sheetData>" + kRow1 + "</row></sheetData>");
        // Only the two characters that end the declaration are replaced; the bracket that opens
        // the root element is part of the search to find the right place, and stays.
        text.replace(text.find("?><"), 2, " encoding=\"UTF-16\"?>");
        std::string wide = "\xFF\xFE";
        // The text is ASCII, so a zero byte after each character makes it UTF-16 with the low byte
        // first, as the mark in front of it says.
        for (const char c : text) wide += std::string{c, '\0'};
        const int fd = Input(XlsxSheet(wide));
        const auto writer = xlsx::XlsxCopyWriter::Create(fd, "xl/worksheets/sheet1.xml", sink);
        ASSERT_FALSE(writer);
        EXPECT_EQ(writer.error().kind, Failure::Kind::WorkbookNotCopied);
        EXPECT_EQ(writer.error().detail, "xl/worksheets/sheet1.xml");
        ::close(std::exchange(fd_, -1));
    }
}

std::string OdsText(std::string_view text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + std::string(text) +
           "</text:p></table:table-cell>";
}

// The number is both the stored value and the text shown, so it is passed as it should read.
std::string OdsNumber(std::string_view number) {
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + std::string(number) +
           "\"><text:p>" + std::string(number) + "</text:p></table:table-cell>";
}

// What kHalf looks like in a table: 50 % is stored as 0.5 under a percentage style, the CGPA has a
// style of its own, and the texts have none. The expected rows below use it wherever a line gets
// these results.
const std::string kHalfCells =
    "<table:table-cell table:style-name=\"KgPercent0\" office:value-type=\"percentage\" "
    "office:value=\"0.5\"><text:p>50 %</text:p></table:table-cell>" +
    OdsText("F") +
    "<table:table-cell table:style-name=\"KgCgpa\" office:value-type=\"float\" "
    "office:value=\"0\"><text:p>0.00</text:p></table:table-cell>" +
    OdsText("Fail") + OdsText("No Class");

// The columns and the cells that a spreadsheet writes to the sheet's
// width are cut around the results; a repeated row that gets results is
// written out once for each of its lines.
TEST_F(WorkbookCopyTest, AnOdsTableGetsItsResultsInPlaceOfEmptyCells) {
    // Two cells and 1022 empty ones fill the 1024 columns. The five results take the place of five
    // empty cells, which leaves the 1017 of the expected rest.
    const std::string empty = "<table:table-cell table:number-columns-repeated=\"1022\"/>";
    const std::string table =
        "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"1024\"/>"
        "<table:table-row>" +
        OdsText("Name") + OdsText("Mark") + empty +
        "</table:table-row><table:table-row table:number-rows-repeated=\"3\">" + OdsText("Ann") +
        OdsNumber("20") + empty + "</table:table-row><table:table-row>" + OdsText("Bob") +
        "</table:table-row>";
    std::string names;
    for (const std::string& name : kNames) names += OdsText(name);
    std::string columns;
    // The result columns have a style each, numbered from 1.
    for (int i = 1; i <= 5; ++i)
        columns +=
            "<table:table-column table:style-name=\"KgResultColumn" + std::to_string(i) + "\"/>";
    const std::string rest = "<table:table-cell table:number-columns-repeated=\"1017\"/>";
    const std::string ann = "<table:table-row>" + OdsText("Ann") + OdsNumber("20") + kHalfCells +
                            rest + "</table:table-row>";
    // The column element for 1024 becomes 2, the five new ones, and 1017. The row repeated three
    // times comes out three times. Bob's row ends after one cell, so an empty cell stands in for
    // his mark and the results still begin in the third column.
    const std::string graded =
        "<table:table table:name=\"Class\"><table:table-column table:style-name=\"co1\" "
        "table:number-columns-repeated=\"2\"/>" +
        columns +
        "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"1017\"/>"
        "<table:table-row>" +
        OdsText("Name") + OdsText("Mark") + names + rest + "</table:table-row>" + ann + ann + ann +
        "<table:table-row>" + OdsText("Bob") + "<table:table-cell/>" + kHalfCells +
        "</table:table-row></table:table>";
    // The figures stay at their defaults: the summary is here only to make the writer add its
    // table.
    ColumnSummary column{.markColumn = "Mark", .figures = {}};
    const std::string copy =
        CopyOds(testing_zip::OdsParts({{"Class", table}, {"Summary", OdsText("x")}}),
                {{2, kHalf}, {3, kHalf}, {4, kHalf}, {5, kHalf}}, column);
    const std::string content = PartOf(copy, "content.xml");
    const std::size_t from = content.find("<table:table table:name=\"Class\">");
    // Has to stop the test: substr() from npos would throw.
    ASSERT_NE(from, std::string::npos) << content;
    // Exactly as many characters as expected are compared, from the table's start to its closing
    // tag.
    EXPECT_EQ(content.substr(from, graded.size()), graded);
    // The Summary table after the last, under a free name; the styles before the body.
    EXPECT_NE(content.find("<table:table table:name=\"Summary\">" + OdsText("x") +
                           "</table:table><table:table table:name=\"Summary 2\">"),
              std::string::npos);
    EXPECT_NE(content.find("</office:automatic-styles><office:body>"), std::string::npos);
    EXPECT_NE(content.find("xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""),
              std::string::npos);
    EXPECT_EQ(PartOf(copy, "mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    EXPECT_NE(PartOf(copy, "Object 1/content.xml").find("'Summary 2'.A3:'Summary 2'.A14"),
              std::string::npos);
    EXPECT_EQ(
        RowsOf(copy, "Class"),
        (std::vector<std::string>{
            "1: TName|TMark|TPercentage|TGrade|TCGPA|TComment|TClass",
            "2: TAnn|N20|P50%|TF|N0|TFail|TNo Class", "3: TAnn|N20|P50%|TF|N0|TFail|TNo Class",
            "4: TAnn|N20|P50%|TF|N0|TFail|TNo Class", "5: TBob|E|P50%|TF|N0|TFail|TNo Class"}));
}

// A repeated row whose lines get results only in part keeps the others
// repeated, before and after them.
TEST_F(WorkbookCopyTest, RepeatedRowsAreSplitAroundTheLinesWithResults) {
    const std::string table = "<table:table-row>" + OdsText("Mark") +
                              "</table:table-row><table:table-row "
                              "table:number-rows-repeated=\"5\">" +
                              OdsNumber("20") + "</table:table-row>";
    const std::string copy = CopyOds(testing_zip::OdsParts({{"Class", table}}), {{4, kHalf}});
    const std::string content = PartOf(copy, "content.xml");
    // The closing tag of the table is part of the text looked for, which shows that no row follows
    // the last two.
    const std::string rows =
        "<table:table-row table:number-rows-repeated=\"2\">" + OdsNumber("20") +
        "</table:table-row><table:table-row>" + OdsNumber("20") + kHalfCells +
        "</table:table-row><table:table-row table:number-rows-repeated=\"2\">" + OdsNumber("20") +
        "</table:table-row></table:table>";
    EXPECT_NE(content.find(rows), std::string::npos) << content;
}

}  // namespace
}  // namespace classlist
