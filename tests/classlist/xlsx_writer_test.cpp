// The workbook writer, read back by the workbook reader: the cells keep
// their types, the results are numbers and texts, and the Summary sheet
// holds the figures. (The spreadsheet programs' own view of the file is
// tested by workbook_test.py.)
#include "classlist/xlsx/xlsx_writer.h"
#include "classlist/workbook/workbook.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace classlist {
namespace {

namespace fs = std::filesystem;

// The letter is picked by the numeric value of the cell's kind, so "TNEV" has to follow the
// enumerators' order. A row without cells shows as its line number and colon alone, "4:", and two
// cells show as "1: T34.8|TID".
std::string Show(const Row& row) {
    std::string shown = std::to_string(row.line) + ":";
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        shown += i == 0 ? " " : "|";
        shown += "TNEV"[int(row.cells[i].kind)];
        shown += row.cells[i].text;
    }
    return shown;
}

// Without a sheet name the choice of sheet is left to OpenWorkbook. A workbook that does not open
// comes back as the single entry "failure N", so the kind of error appears in the test's own
// message.
std::vector<std::string> RowsOf(const std::string& path, const std::optional<std::string>& sheet) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    auto reader = workbook::OpenWorkbook(fd, sheet);
    ::close(fd);
    std::vector<std::string> rows;
    if (!reader) return {"failure " + std::to_string(int(reader.error().kind))};
    // A result that tests false ends the list just as a null row does, so after a reading error
    // the comparison sees fewer rows.
    while (const auto row = (*reader)->next()) {
        if (*row == nullptr) break;
        rows.push_back(Show(**row));
    }
    return rows;
}

// The percentage is on the scale of 0 to 100. Texts and numbers are passed separately and not
// checked against each other, which lets a test tell which of the two the writer used.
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

class XlsxWriterTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array rather than
        // a pointer to a literal.
        char pattern[] = "/tmp/kestavo-xlsx-writer-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "graded.xlsx").string();
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        ::close(fd_);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::string path_;
    // TearDown runs even when SetUp stops early; with -1 its close then fails harmlessly instead
    // of closing descriptor 0.
    int fd_ = -1;
};

TEST_F(XlsxWriterTest, CellsKeepTheirTypesAndResultsAreNumbers) {
    auto writer = xlsx::XlsxRowWriter::Create(fd_);
    ASSERT_TRUE(writer);
    // The third heading is given as NoValue and still has to read back as text, "TBorn".
    const std::vector<Cell> header = {
        {"Name"}, {"Mark"}, {.text = "Born", .kind = CellKind::NoValue}};
    const std::vector<std::string> added = {"Percentage", "Grade", "CGPA", "Comment", "Class"};
    (*writer)->header({header, 1, {}}, added);
    // The mark keeps its number, while the date, which has text but no value, is read back as
    // text.
    const std::vector<Cell> ann = {{"Ann"},
                                   {.text = "34.8", .number = 34.8, .kind = CellKind::Number},
                                   {.text = "2010-03-01", .kind = CellKind::NoValue}};
    // The percentage is stored as a fraction, 87 becoming 0.87, and the CGPA as the number 3.7
    // rather than its text "3.70".
    const Results annResults[] = {
        Graded("87 %", 87, "A-", "3.70", 3.7, "Very Good", "First Class")};
    (*writer)->row({ann, 2, {}}, annResults);
    // Two cells under three headings: the missing one and the five results of an ungraded row read
    // back as six empty cells, which keeps the later columns aligned.
    const std::vector<Cell> bob = {{"Bob"}, {"absent"}};
    const Results none[] = {Results{}};
    (*writer)->row({bob, 3, {}}, none);
    (*writer)->row({{}, 4, {}}, {});
    const std::vector<Cell> eve = {{"Eve"}, {.text = "2", .number = 2, .kind = CellKind::Number}};
    const Results eveResults[] = {
        Graded("66.67 %", 66.67, "D+", "1.30", 1.3, "Passing", "No Class")};
    (*writer)->row({eve, 5, {}}, eveResults);
    // These figures are set by hand, not gathered from the rows above, so the Summary checks below
    // depend on them alone.
    ColumnSummary figures{.markColumn = "Mark", .figures = {}};
    figures.figures.grades[2] = 1;
    figures.figures.grades[9] = 1;
    figures.figures.classes[0] = 1;
    figures.figures.classes[3] = 1;
    // The shares are taken of the graded rows: 1 of 2 gives 0.5, and the one row without a mark is
    // not in the divisor.
    figures.figures.graded = 2;
    figures.figures.noMark = 1;
    figures.figures.lowest = 66.67;
    figures.figures.highest = 87;
    // Slightly different from the median, so that the two being swapped would show in the mean's
    // line.
    figures.figures.mean = 76.84;
    figures.figures.median = 76.835;
    (*writer)->summary(std::span(&figures, 1));
    ASSERT_TRUE((*writer)->finish());

    EXPECT_EQ(RowsOf(path_, std::nullopt),
              (std::vector<std::string>{
                  "1: TName|TMark|TBorn|TPercentage|TGrade|TCGPA|TComment|TClass",
                  "2: TAnn|N34.8|T2010-03-01|N0.87|TA-|N3.7|TVery Good|TFirst Class",
                  "3: TBob|Tabsent|E|E|E|E|E|E",
                  "4:", "5: TEve|N2|E|N0.6667|TD+|N1.3|TPassing|TNo Class"}));
    const auto summary = RowsOf(path_, "Summary");
    // Fatal, because the checks below index up to 29.
    ASSERT_GE(summary.size(), 30u);
    EXPECT_EQ(summary[0], "1: TMark column|TMark");
    EXPECT_EQ(summary[1], "2: TGrade|TCount|TShare");
    EXPECT_EQ(summary[2], "3: TA+|N0|N0");
    // Index n is sheet row n + 1. Grades start at index 2, after the two heading rows, so
    // grades[2] is found at index 4.
    EXPECT_EQ(summary[4], "5: TA-|N1|N0.5");
    EXPECT_EQ(summary[13], "14: TF|N0|N0");
    EXPECT_EQ(summary[15], "16: TClass|TCount|TShare");
    EXPECT_EQ(summary[16], "17: TFirst Class|N1|N0.5");
    EXPECT_EQ(summary[14], "15:");
    EXPECT_EQ(summary[23], "24: Tno mark|N1");
    EXPECT_EQ(summary[29], "30: Tmean|N0.7684");
}

// A CSV list's texts that are plain numbers become numbers; others, such as
// a student number with leading zeros, stay the texts they are, and so do
// numbers of more digits than the workbook keeps.
TEST_F(XlsxWriterTest, PlainNumbersOfTextsBecomeNumbers) {
    auto writer = xlsx::XlsxRowWriter::Create(fd_);
    ASSERT_TRUE(writer);
    // A heading stays text even when it reads as a plain number.
    const std::vector<Cell> header = {{"34.8"}, {"ID"}};
    (*writer)->header({header, 1, {}}, {});
    using namespace std::string_view_literals;
    // "34.80" counts as plain and loses its last zero, whereas "1e5" and "5." stay texts. The 14
    // digits of "12345678901234" still fit a number; the 17 of "26.000000000000004" do not. The
    // last text needs the sv suffix, since a plain literal would end at its NUL.
    const std::vector<Cell> texts = {{"007"},
                                     {"34.8"},
                                     {"-0.5"},
                                     {"26.000000000000004"},
                                     {"1e5"},
                                     {"34.80"},
                                     {"S1"},
                                     {"12345678901234"},
                                     {"5."},
                                     {"0.25"},
                                     // Bytes that are no UTF-8, a NUL and a control character.
                                     {"A\x01nn\xff\xc3\0M\xc3\xbcller"sv}};
    (*writer)->row({texts, 2, {}}, {});
    ASSERT_TRUE((*writer)->finish());
    // The byte FF, the lead byte C3 with no continuation and the NUL each turn into one U+FFFD,
    // while the control character 01 and the valid two-byte letter come through unchanged.
    EXPECT_EQ(
        RowsOf(path_, std::nullopt),
        (std::vector<std::string>{
            "1: T34.8|TID",
            "2: T007|N34.8|N-0.5|T26.000000000000004|T1e5|N34.8|TS1|N12345678901234|T5.|N0.25|"
            "TA\x01nn\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDM\xC3\xBCller"}));
}

TEST_F(XlsxWriterTest, AWorkbookNeverFinishedIsNeverWritten) {
    {
        // The inner scope destroys the writer before the size is taken, so anything its destructor
        // wrote would be seen.
        auto writer = xlsx::XlsxRowWriter::Create(fd_);
        ASSERT_TRUE(writer);
        const std::vector<Cell> header = {{"Name"}};
        (*writer)->header({header, 1, {}}, {});
    }
    struct stat seen {};
    ASSERT_EQ(::fstat(fd_, &seen), 0);
    EXPECT_EQ(seen.st_size, 0);
}

}  // namespace
}  // namespace classlist
