// The workbook writer, read back by the workbook reader: the cells keep
// their types, the results are numbers and texts, and the Summary sheet
// holds the figures. (The spreadsheet programs' own view of the file is
// tested by workbook_test.py.)
#include "classlist/xlsx/xlsx_writer.h"
#include "classlist/workbook/zip_archive.h"
#include "classlist/workbook_module/open_workbook.h"
#include "tests/classlist/fake_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace classlist {
namespace {

namespace fs = std::filesystem;

std::string Show(const Row& row) {
    std::string shown = std::to_string(row.line) + ":";
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        shown += i == 0 ? " " : "|";
        shown += "TNEVDPR"[int(row.cells[i].kind)];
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
        char pattern[] = "/tmp/kestavo-xlsx-writer-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "graded.xlsx").string();
        sink_.setScratchDirectory(dir_.string());
    }
    void TearDown() override { fs::remove_all(dir_); }
    // What reached the sink, as a file to read back.
    std::vector<std::string> WrittenRows(const std::optional<std::string>& sheet = std::nullopt) {
        std::ofstream(path_, std::ios::binary) << sink_.bytes();
        return RowsOf(path_, sheet);
    }
    // The rows of one row of cells written with a header, read back.
    std::vector<std::string> OneRowBack(const std::vector<Cell>& cells) {
        auto writer = xlsx::XlsxRowWriter::Create(sink_);
        EXPECT_TRUE(writer);
        const std::vector<Cell> header = {{"H"}};
        (*writer)->header({header, 1, {}}, {});
        (*writer)->row({cells, 2, {}}, {});
        EXPECT_TRUE((*writer)->finish());
        return WrittenRows();
    }
    fs::path dir_;
    std::string path_;
    FakeSink sink_;
};

TEST_F(XlsxWriterTest, CellsKeepTheirTypesAndResultsAreNumbers) {
    auto writer = xlsx::XlsxRowWriter::Create(sink_);
    ASSERT_TRUE(writer);
    const std::vector<Cell> header = {
        {"Name"}, {"Mark"}, {.text = "Born", .kind = CellKind::NoValue}};
    const std::vector<std::string> added = {"Percentage", "Grade", "CGPA", "Comment", "Class"};
    (*writer)->header({header, 1, {}}, added);
    const std::vector<Cell> ann = {{"Ann"},
                                   {.text = "34.8", .number = 34.8, .kind = CellKind::Number},
                                   {.text = "2010-03-01", .kind = CellKind::NoValue}};
    const Results annResults[] = {
        Graded("87 %", 87, "A-", "3.70", 3.7, "Very Good", "First Class")};
    (*writer)->row({ann, 2, {}}, annResults);
    const std::vector<Cell> bob = {{"Bob"}, {"absent"}};
    const Results none[] = {Results{}};
    (*writer)->row({bob, 3, {}}, none);
    (*writer)->row({{}, 4, {}}, {});
    const std::vector<Cell> eve = {{"Eve"}, {.text = "2", .number = 2, .kind = CellKind::Number}};
    const Results eveResults[] = {
        Graded("66.67 %", 66.67, "D+", "1.30", 1.3, "Passing", "No Class")};
    (*writer)->row({eve, 5, {}}, eveResults);
    ColumnSummary figures{.markColumn = "Mark", .figures = {}};
    figures.figures.grades[2] = 1;
    figures.figures.grades[9] = 1;
    figures.figures.classes[0] = 1;
    figures.figures.classes[3] = 1;
    figures.figures.graded = 2;
    figures.figures.noMark = 1;
    figures.figures.excused = 2;
    figures.figures.lowest = 66.67;
    figures.figures.highest = 87;
    figures.figures.mean = 76.84;
    figures.figures.median = 76.835;
    (*writer)->summary(std::span(&figures, 1));
    ASSERT_TRUE((*writer)->finish());

    EXPECT_EQ(WrittenRows(), (std::vector<std::string>{
                                 "1: TName|TMark|TBorn|TPercentage|TGrade|TCGPA|TComment|TClass",
                                 "2: TAnn|N34.8|T2010-03-01|P87%|TA-|N3.7|TVery Good|TFirst Class",
                                 "3: TBob|Tabsent|E|E|E|E|E|E",
                                 "4:", "5: TEve|N2|E|P66.67%|TD+|N1.3|TPassing|TNo Class"}));
    const auto summary = WrittenRows("Summary");
    ASSERT_GE(summary.size(), 31u);
    EXPECT_EQ(summary[0], "1: TMark column|TMark");
    EXPECT_EQ(summary[1], "2: TGrade|TCount|TShare");
    EXPECT_EQ(summary[2], "3: TA+|N0|P0%");
    EXPECT_EQ(summary[4], "5: TA-|N1|P50%");
    EXPECT_EQ(summary[13], "14: TF|N0|P0%");
    EXPECT_EQ(summary[15], "16: TClass|TCount|TShare");
    EXPECT_EQ(summary[16], "17: TFirst Class|N1|P50%");
    EXPECT_EQ(summary[14], "15:");
    EXPECT_EQ(summary[23], "24: Tno mark|N1");
    EXPECT_EQ(summary[24], "25: Texcused|N2");
    EXPECT_EQ(summary[30], "31: Tmean|P76.84%");
}

// A CSV list's texts that are plain numbers become numbers; others, such as
// a student number with leading zeros, stay the texts they are, and so do
// numbers of more digits than the workbook keeps.
TEST_F(XlsxWriterTest, PlainNumbersOfTextsBecomeNumbers) {
    auto writer = xlsx::XlsxRowWriter::Create(sink_);
    ASSERT_TRUE(writer);
    const std::vector<Cell> header = {{"34.8"}, {"ID"}};
    (*writer)->header({header, 1, {}}, {});
    using namespace std::string_view_literals;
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
    EXPECT_EQ(
        WrittenRows(),
        (std::vector<std::string>{
            "1: T34.8|TID",
            "2: T007|N34.8|N-0.5|T26.000000000000004|T1e5|N34.8|TS1|N12345678901234|T5.|N0.25|"
            "TA\x01nn\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDM\xC3\xBCller"}));
}

// A list read with decimal commas: its marks are numbers with the comma as
// the decimal point, and with grouping points; codes stay texts. The same
// texts of a list read with the decimal point are texts.
TEST_F(XlsxWriterTest, DecimalCommaTextsBecomeNumbers) {
    const std::vector<Cell> texts = {{"34,8"}, {"41"},    {"1.234,5"}, {"-0,5"},
                                     {"007"},  {"0,25"},  {"S0001"},   {"1,2,3"},
                                     {"34.8"}, {"1.234"}, {",5"},      {"7,"}};
    for (const bool decimalComma : {true, false}) {
        FakeSink sink;
        sink.setScratchDirectory(dir_.string());
        auto writer = xlsx::XlsxRowWriter::Create(sink, {.decimalComma = decimalComma});
        ASSERT_TRUE(writer);
        const std::vector<Cell> header = {{"34,8"}};
        (*writer)->header({header, 1, {}}, {});
        (*writer)->row({texts, 2, {}}, {});
        ASSERT_TRUE((*writer)->finish());
        std::ofstream(path_, std::ios::binary) << sink.bytes();
        EXPECT_EQ(RowsOf(path_, std::nullopt),
                  (std::vector<std::string>{
                      "1: T34,8",
                      decimalComma ? "2: N34.8|N41|N1234.5|N-0.5|T007|N0.25|TS0001|T1,2,3|N34.8|"
                                     "N1234|T,5|T7,"
                                   : "2: T34,8|N41|T1.234,5|T-0,5|T007|T0,25|TS0001|T1,2,3|N34.8|"
                                     "N1.234|T,5|T7,"}))
            << decimalComma;
    }
}

// A workbook's percentage stays a number that shows as many decimals as
// its text; it reads back as the same percentage.
TEST_F(XlsxWriterTest, PercentCellsStayPercentages) {
    const auto percent = [](const char* text, double value) {
        return Cell{.text = text, .number = value, .kind = CellKind::Percent};
    };
    EXPECT_EQ(OneRowBack({percent("87%", 0.87), percent("97.3%", 0.973), percent("0.00001%", 1e-7),
                          percent("1e-298%", 1e-300)}),
              (std::vector<std::string>{"1: TH", "2: P87%|P97.3%|P0.00001%|P1e-298%"}));
}

TEST_F(XlsxWriterTest, AWorkbookNeverFinishedIsNeverWritten) {
    {
        auto writer = xlsx::XlsxRowWriter::Create(sink_);
        ASSERT_TRUE(writer);
        const std::vector<Cell> header = {{"Name"}};
        (*writer)->header({header, 1, {}}, {});
    }
    EXPECT_EQ(sink_.bytes(), "");
    EXPECT_EQ(sink_.writes(), 0u);
    EXPECT_TRUE(fs::is_empty(dir_)) << "a temporary file is left";
}

// Text that a workbook would read as an escaped character is itself
// escaped, and reads back as it was written.
TEST_F(XlsxWriterTest, TextsThatLookLikeEscapesReadBackAsWritten) {
    const std::vector<Cell> texts = {
        {"_x0041_"}, {"a_x00e9_b"}, {"_x005F_"}, {"_x12_"}, {"_X0041_"}};
    EXPECT_EQ(OneRowBack(texts), (std::vector<std::string>{
                                     "1: TH", "2: T_x0041_|Ta_x00e9_b|T_x005F_|T_x12_|T_X0041_"}));
}

// Fifteen significant digits are a number the workbook keeps exactly;
// sixteen are kept as the text they are. A noncharacter is no character
// that XML may hold.
TEST_F(XlsxWriterTest, FifteenDigitsAreANumberSixteenAText) {
    const std::vector<Cell> texts = {{"123456789012345"},
                                     {"1234567890123456"},
                                     {"0.123456789012345"},
                                     {"0.1234567890123456"},
                                     {"a\xEF\xBF\xBE"
                                      "b"}};
    EXPECT_EQ(OneRowBack(texts), (std::vector<std::string>{"1: TH",
                                                           "2: N123456789012345|T1234567890123456|"
                                                           "N0.123456789012345|T0.1234567890123456|"
                                                           "Ta\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                                           "b"}));
}

// A sink that fails while the workbook is written into it: the failure is
// the sink's, and nothing more is written after it.
TEST_F(XlsxWriterTest, AFailedWriteIntoTheSinkIsTheFinishsFailure) {
    sink_.failAt(100, ENOSPC);
    auto writer = xlsx::XlsxRowWriter::Create(sink_);
    ASSERT_TRUE(writer);
    const std::vector<Cell> header = {{"Name"}};
    (*writer)->header({header, 1, {}}, {});
    const auto finished = (*writer)->finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().kind, Failure::Kind::CannotWrite);
    EXPECT_EQ(finished.error().error, ENOSPC);
    EXPECT_EQ(sink_.writes(), 1u);
}

TEST_F(XlsxWriterTest, NoScratchFileIsAFailureAtTheStart) {
    sink_.failScratch(ENOSPC);
    auto writer = xlsx::XlsxRowWriter::Create(sink_);
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().error, ENOSPC);
}

// libxlsxwriter's own temporary files go where the sink says, and where
// none can be made there libxlsxwriter takes the system's directory: the
// workbook comes out whole all the same, and libxlsxwriter says nothing.
TEST_F(XlsxWriterTest, ATemporaryDirectoryThatIsMissingIsNoFailure) {
    sink_.setScratchDirectory((dir_ / "none").string());
    testing::internal::CaptureStderr();
    EXPECT_EQ(OneRowBack({{"1"}}), (std::vector<std::string>{"1: TH", "2: N1"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A sheet holds 1,048,576 rows: the one after is told as too many rows, at
// its line, and the run stops there; a blank one too, which the sheet
// could not keep either.
TEST_F(XlsxWriterTest, TheRowAfterTheLastASheetHoldsIsToldAsRows) {
    const std::vector<Cell> mark = {{.text = "1", .number = 1, .kind = CellKind::Number}};
    for (const std::vector<Cell>& last : {mark, std::vector<Cell>{}}) {
        SCOPED_TRACE(last.empty() ? "a blank row" : "a row with a mark");
        FakeSink sink;
        auto writer = xlsx::XlsxRowWriter::Create(sink);
        ASSERT_TRUE(writer);
        const std::vector<Cell> header = {{"Mark"}};
        (*writer)->header({header, 1, {}}, {});
        std::size_t line = 2;
        for (; line <= 1048576; ++line) (*writer)->row({mark, line, {}}, {});
        EXPECT_FALSE((*writer)->failed());
        (*writer)->row({last, line, {}}, {});
        EXPECT_TRUE((*writer)->failed());
        const auto finished = (*writer)->finish();
        ASSERT_FALSE(finished);
        EXPECT_EQ(finished.error().kind, Failure::Kind::WorkbookLimit);
        EXPECT_EQ(finished.error().detail, "rows");
        EXPECT_EQ(finished.error().count, 1048576u);
        EXPECT_EQ(finished.error().line, 1048577u);
        EXPECT_EQ(sink.bytes(), "");
    }
}

#ifndef _WIN32  // the limits of a process as POSIX has them
// Where no temporary file can be made at all (no descriptor is left),
// libxlsxwriter fails and would say so on standard error: the writer's
// failure is the run's, and libxlsxwriter's words never show.
TEST_F(XlsxWriterTest, NoDescriptorLeftIsAFailureInTheRunsWords) {
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ::close(probe);
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit limited = before;
    limited.rlim_cur = rlim_t(probe + 1);  // the scratch file's, and no more
    testing::internal::CaptureStderr();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
    auto writer = xlsx::XlsxRowWriter::Create(sink_);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().kind, Failure::Kind::CannotWrite);
    EXPECT_EQ(writer.error().error, EMFILE);
}

// libxlsxwriter never checks its writes into its temporary files: a disk
// that fills under the rows stops the run at the row, and one that fills
// while the workbook is put together is found when it is read back. In
// both cases nothing reaches the sink, and libxlsxwriter says nothing.
TEST_F(XlsxWriterTest, TemporaryFilesCutShortAreFailuresNotWorkbooks) {
    const auto write = [this](std::size_t rows) {
        auto writer = xlsx::XlsxRowWriter::Create(sink_);
        EXPECT_TRUE(writer);
        const std::vector<Cell> header = {{"Name"}, {"Mark"}};
        (*writer)->header({header, 1, {}}, {});
        for (std::size_t row = 0; row < rows && !(*writer)->failed(); ++row) {
            const std::string name = "Student " + std::to_string(row);
            const std::string mark = std::to_string(row % 100);
            const std::vector<Cell> cells = {{name}, {mark}};
            (*writer)->row({cells, row + 2, {}}, {});
        }
        return (*writer)->finish();
    };
    ASSERT_TRUE(write(3000));
    std::ofstream(path_, std::ios::binary) << sink_.bytes();
    // The sheet's part as it stands in the archive: its size is what the
    // temporary file of it holds.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    auto archive = workbook::ZipArchive::Open(fd);
    ::close(fd);
    ASSERT_TRUE(archive);
    auto part = (*archive)->open("xl/worksheets/sheet1.xml");
    ASSERT_TRUE(part);
    std::size_t sheetBytes = 0;
    char buffer[4096];
    for (auto got = (*part)->read(buffer, sizeof buffer); got && *got > 0;
         got = (*part)->read(buffer, sizeof buffer))
        sheetBytes += *got;
    ASSERT_GT(sheetBytes, 60000u);

    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const struct {
        const char* name;
        std::size_t limit;
        Failure::Kind kind;
    } cases[] = {
        // The rows' own temporary file, as the rows come.
        {"under the rows", sheetBytes / 2, Failure::Kind::CannotWrite},
        // The rows fit; the sheet's part, made of them at the end, does not.
        {"at the end", sheetBytes - 5, Failure::Kind::WrittenWorkbookDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSink fresh;
        fresh.setScratchDirectory(dir_.string());
        std::swap(sink_, fresh);
        struct rlimit limited = before;
        limited.rlim_cur = rlim_t(c.limit);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        testing::internal::CaptureStderr();
        const auto finished = write(3000);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
        ASSERT_FALSE(finished);
        EXPECT_EQ(finished.error().kind, c.kind);
        EXPECT_EQ(sink_.bytes(), "");
        EXPECT_EQ(said, "");
    }
    std::signal(SIGXFSZ, oldHandler);
}
#endif

}  // namespace
}  // namespace classlist
