// The OpenDocument writer, read back by the workbook reader: the cells keep
// their types and texts, the results are numbers and texts, the Summary
// table holds the figures, and the archive is an OpenDocument package. A
// failing sink, scratch file or archive is the writer's failure, with
// nothing written. (LibreOffice's and Gnumeric's view of the file is
// tested by workbook_test.py.)
#include "classlist/ods/ods_writer.h"
#include "classlist/workbook/zip_archive.h"
#include "classlist/workbook/zip_writer.h"
#include "classlist/workbook_module/open_workbook.h"
#include "tests/classlist/fake_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace classlist {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// A row as "line: cell|cell", each cell its kind's letter and its text:
// T text, N number, E empty, V no value, D a date.
std::string Show(const Row& row) {
    std::string shown = std::to_string(row.line) + ":";
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        shown += i == 0 ? " " : "|";
        shown += "TNEVD"[int(row.cells[i].kind)];
        shown += row.cells[i].text;
    }
    return shown;
}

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

const std::vector<std::string> kAdded = {"Percentage", "Grade", "CGPA", "Comment", "Class"};

class OdsWriterTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestavo-ods-writer-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "graded.ods").string();
        sink_.setScratchDirectory(dir_.string());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // What reached the sink, as a file.
    void Keep() { std::ofstream(path_, std::ios::binary) << sink_.bytes(); }
    // Its rows, read back by the workbook reader.
    std::vector<std::string> WrittenRows(const std::optional<std::string>& sheet = std::nullopt) {
        Keep();
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        auto reader = workbook::OpenWorkbook(fd, sheet);
        ::close(fd);
        if (!reader) return {"failure " + std::to_string(int(reader.error().kind))};
        std::vector<std::string> rows;
        for (auto row = (*reader)->next(); row && *row != nullptr; row = (*reader)->next())
            rows.push_back(Show(**row));
        return rows;
    }
    // One part of what reached the sink, whole.
    std::string Part(const std::string& name) {
        auto archive = workbook::ZipArchive::OpenBytes(sink_.bytes());
        EXPECT_TRUE(archive);
        if (!archive) return {};
        auto part = (*archive)->open(name);
        if (!part) return "missing";
        std::string bytes;
        char buffer[4096];
        for (auto got = (*part)->read(buffer, sizeof buffer); got && *got > 0;
             got = (*part)->read(buffer, sizeof buffer))
            bytes.append(buffer, *got);
        return bytes;
    }
    // One row of cells written under a header, read back.
    std::vector<std::string> OneRowBack(const std::vector<Cell>& cells) {
        auto writer = ods::OdsRowWriter::Create(sink_);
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

TEST_F(OdsWriterTest, CellsKeepTheirTypesAndResultsAreNumbers) {
    auto writer = ods::OdsRowWriter::Create(sink_);
    ASSERT_TRUE(writer);
    const std::vector<Cell> header = {
        {"Name"}, {"Mark"}, {.text = "Born", .kind = CellKind::NoValue}};
    (*writer)->header({header, 1, {}}, kAdded);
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
    // A percentage the engine could give no grade for, and one no data style shows.
    const std::vector<Cell> fay = {{"Fay"}, {"-3"}};
    Results notGraded;
    notGraded.state = Results::State::NotGraded;
    notGraded.percentageText = "-7.5 %";
    notGraded.percentage = -7.5;
    Results odd = notGraded;
    odd.percentageText = "1e+300 %";
    const Results fayResults[] = {notGraded};
    (*writer)->row({fay, 6, {}}, fayResults);
    const Results gusResults[] = {odd};
    (*writer)->row({fay, 7, {}}, gusResults);
    ColumnSummary figures{.markColumn = "Mark", .figures = {}};
    figures.figures.grades[2] = 1;
    figures.figures.grades[9] = 1;
    figures.figures.classes[0] = 1;
    figures.figures.classes[3] = 1;
    figures.figures.graded = 2;
    figures.figures.noMark = 1;
    figures.figures.lowest = 66.67;
    figures.figures.highest = 87;
    figures.figures.mean = 76.84;
    figures.figures.median = 76.835;
    (*writer)->summary(std::span(&figures, 1));
    ASSERT_TRUE((*writer)->finish());

    EXPECT_EQ(
        WrittenRows(),
        (std::vector<std::string>{
            "1: TName|TMark|TBorn|TPercentage|TGrade|TCGPA|TComment|TClass",
            "2: TAnn|N34.8|T2010-03-01|N0.87|TA-|N3.7|TVery Good|TFirst Class",
            "3: TBob|Tabsent|E|E|E|E|E|E", "4:", "5: TEve|N2|E|N0.6667|TD+|N1.3|TPassing|TNo Class",
            "6: TFay|N-3|E|N-0.075|E|E|E|E", "7: TFay|N-3|E|T1e+300 %|E|E|E|E"}));
    const auto summary = WrittenRows("Summary");
    ASSERT_GE(summary.size(), 30u);
    EXPECT_EQ(summary[0], "1: TMark column|TMark");
    EXPECT_EQ(summary[1], "2: TGrade|TCount|TShare");
    EXPECT_EQ(summary[2], "3: TA+|N0|N0");
    EXPECT_EQ(summary[4], "5: TA-|N1|N0.5");
    EXPECT_EQ(summary[13], "14: TF|N0|N0");
    EXPECT_EQ(summary[14], "15:");
    EXPECT_EQ(summary[15], "16: TClass|TCount|TShare");
    EXPECT_EQ(summary[16], "17: TFirst Class|N1|N0.5");
    EXPECT_EQ(summary[23], "24: Tno mark|N1");
    EXPECT_EQ(summary[29], "30: Tmean|N0.7684");
    // 76.835 is a double just below it, which two places show as 76.83.
    EXPECT_EQ(summary[30], "31: Tmedian|N0.7683");

    // The chart of the grades reads the letters and counts of rows 3 to 14.
    const std::string chart = Part("Object 1/content.xml");
    EXPECT_NE(chart.find(R"(chart:values-cell-range-address="Summary.B3:Summary.B14")"),
              std::string::npos)
        << chart;
    EXPECT_NE(chart.find(R"(table:cell-range-address="Summary.A3:Summary.A14")"),
              std::string::npos);
    EXPECT_NE(chart.find("<text:p>Grades: Mark</text:p>"), std::string::npos);
    const std::string manifest = Part("META-INF/manifest.xml");
    EXPECT_NE(manifest.find(R"(manifest:full-path="Object 1/" manifest:version="1.3" )"
                            R"(manifest:media-type="application/vnd.oasis.opendocument.chart")"),
              std::string::npos)
        << manifest;
    // The filter's range covers the header and every row.
    EXPECT_NE(Part("content.xml").find(R"(table:target-range-address="Graded.A1:Graded.H7")"),
              std::string::npos);
}

// The package as OpenDocument asks: its type first, stored, with no extra
// field, so that a program finds it at a fixed place; a summary for each
// mark column, each with its own chart object.
TEST_F(OdsWriterTest, ThePackageStartsWithItsTypeStored) {
    auto writer = ods::OdsRowWriter::Create(sink_);
    ASSERT_TRUE(writer);
    const std::vector<Cell> header = {{"Name"}, {"Quiz"}, {"Test"}};
    (*writer)->header({header, 1, {}}, kAdded);
    const ColumnSummary columns[] = {{.markColumn = "Quiz", .figures = {}},
                                     {.markColumn = "Test's", .figures = {}}};
    (*writer)->summary(columns);
    ASSERT_TRUE((*writer)->finish());
    const std::string& bytes = sink_.bytes();
    const std::string type = "application/vnd.oasis.opendocument.spreadsheet";
    ASSERT_GT(bytes.size(), 38 + type.size());
    EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04"sv);
    EXPECT_EQ(bytes.substr(8, 2), "\0\0"sv);   // stored
    EXPECT_EQ(bytes.substr(28, 2), "\0\0"sv);  // no extra field
    EXPECT_EQ(bytes.substr(30, 8 + type.size()), "mimetype" + type);
    EXPECT_NE(Part("Object 2/content.xml").find("<text:p>Grades: Test's</text:p>"),
              std::string::npos);
    EXPECT_EQ(Part("Object 3/content.xml"), "missing");
    const auto summary = WrittenRows("Summary");
    ASSERT_GE(summary.size(), 34u);
    EXPECT_EQ(summary[33], "34: TMark column|TTest's");
}

// Texts come back as they were: markup, runs of spaces (which a paragraph
// would otherwise fold into one), spaces at the start and the end, tabs
// and line breaks; bytes that are no character of XML become U+FFFD.
TEST_F(OdsWriterTest, TextsReadBackAsWritten) {
    const struct {
        std::string_view text, back;
    } cases[] = {
        {"<b>&amp;\"'", "<b>&amp;\"'"},
        {"a  b   c", "a  b   c"},
        {"  two before", "  two before"},
        {" one before", " one before"},
        {"after  ", "after  "},
        {"a\tb", "a\tb"},
        {"two\nlines", "two\nlines"},
        {"crlf\r\nlines", "crlf\nlines"},
        {"\nafter a break", "\nafter a break"},
        {"M\xC3\xBCller \xE6\x9D\x8E", "M\xC3\xBCller \xE6\x9D\x8E"},
        {"A\x01nn\xff\xc3\0M"sv, "A\xEF\xBF\xBDnn\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDM"},
        {"a\xEF\xBF\xBE", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        FakeSink sink;
        std::swap(sink_, sink);
        const std::vector<Cell> cells = {{c.text}};
        EXPECT_EQ(OneRowBack(cells),
                  (std::vector<std::string>{"1: TH", "2: T" + std::string(c.back)}));
    }
}

// A CSV list's texts that are plain numbers become numbers; others, such as
// a student number with leading zeros, stay the texts they are, and so do
// numbers of more digits than the workbook keeps.
TEST_F(OdsWriterTest, PlainNumbersOfTextsBecomeNumbers) {
    auto writer = ods::OdsRowWriter::Create(sink_);
    ASSERT_TRUE(writer);
    const std::vector<Cell> header = {{"34.8"}, {"ID"}};
    (*writer)->header({header, 1, {}}, {});
    const std::vector<Cell> texts = {{"007"}, {"34.8"},  {"-0.5"}, {"26.000000000000004"},
                                     {"1e5"}, {"34.80"}, {"S1"},   {"12345678901234"},
                                     {"5."},  {"0.25"}};
    (*writer)->row({texts, 2, {}}, {});
    ASSERT_TRUE((*writer)->finish());
    EXPECT_EQ(WrittenRows(),
              (std::vector<std::string>{"1: T34.8|TID",
                                        "2: T007|N34.8|N-0.5|T26.000000000000004|T1e5|N34.8|TS1|"
                                        "N12345678901234|T5.|N0.25"}));
}

// A row longer than the header keeps its extra cells after the results; a
// row shorter than it has its results where the header's added columns stand.
TEST_F(OdsWriterTest, ResultsStandWhereTheHeaderPutsThem) {
    auto writer = ods::OdsRowWriter::Create(sink_);
    ASSERT_TRUE(writer);
    const std::vector<Cell> header = {{"Name"}, {"Mark"}, {"Note"}};
    (*writer)->header({header, 1, {}}, kAdded);
    const Results graded[] = {Graded("50 %", 50, "F", "0.00", 0, "Fail", "No Class")};
    const std::vector<Cell> longer = {{"Ann"}, {"20"}, {"n"}, {"extra"}, {"more"}};
    (*writer)->row({longer, 2, {}}, graded);
    const std::vector<Cell> shorter = {{"Bob"}, {"20"}};
    (*writer)->row({shorter, 3, {}}, graded);
    const std::vector<Cell> blankLonger = {{}, {}, {}, {"x"}};
    (*writer)->row({blankLonger, 4, {}}, {});
    ASSERT_TRUE((*writer)->finish());
    EXPECT_EQ(WrittenRows(),
              (std::vector<std::string>{
                  "1: TName|TMark|TNote|TPercentage|TGrade|TCGPA|TComment|TClass",
                  "2: TAnn|N20|Tn|N0.5|TF|N0|TFail|TNo Class|Textra|Tmore",
                  "3: TBob|N20|E|N0.5|TF|N0|TFail|TNo Class", "4: E|E|E|Tx|E|E|E|E"}));
}

TEST_F(OdsWriterTest, AListWithoutAHeaderHasNoFilterAndNoFrozenRow) {
    auto writer = ods::OdsRowWriter::Create(sink_);
    ASSERT_TRUE(writer);
    const std::vector<Cell> cells = {{"Ann"}, {"20"}};
    const Results graded[] = {Graded("50 %", 50, "F", "0.00", 0, "Fail", "No Class")};
    (*writer)->row({cells, 1, {}}, graded);
    ASSERT_TRUE((*writer)->finish());
    EXPECT_EQ(WrittenRows(), (std::vector<std::string>{"1: TAnn|N20|N0.5|TF|N0|TFail|TNo Class"}));
    EXPECT_EQ(Part("content.xml").find("database-range"), std::string::npos);
    EXPECT_EQ(Part("settings.xml").find("VerticalSplitMode"), std::string::npos);
}

TEST_F(OdsWriterTest, ASpreadsheetNeverFinishedIsNeverWritten) {
    {
        auto writer = ods::OdsRowWriter::Create(sink_);
        ASSERT_TRUE(writer);
        const std::vector<Cell> header = {{"Name"}};
        (*writer)->header({header, 1, {}}, {});
    }
    EXPECT_EQ(sink_.bytes(), "");
    EXPECT_EQ(sink_.writes(), 0u);
    EXPECT_TRUE(fs::is_empty(dir_)) << "a temporary file is left";
}

// A sink that fails while the spreadsheet is written into it: the failure
// is the sink's, and nothing more is written after it.
TEST_F(OdsWriterTest, AFailedWriteIntoTheSinkIsTheFinishsFailure) {
    sink_.failAt(100, ENOSPC);
    auto writer = ods::OdsRowWriter::Create(sink_);
    ASSERT_TRUE(writer);
    const std::vector<Cell> header = {{"Name"}};
    (*writer)->header({header, 1, {}}, {});
    const auto finished = (*writer)->finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().kind, Failure::Kind::CannotWrite);
    EXPECT_EQ(finished.error().error, ENOSPC);
    EXPECT_EQ(sink_.writes(), 1u);
}

TEST_F(OdsWriterTest, NoScratchFileIsAFailureAtTheStart) {
    sink_.failScratch(ENOSPC);
    auto writer = ods::OdsRowWriter::Create(sink_);
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().error, ENOSPC);
}

// A sheet holds 1,048,576 rows and 16,384 columns: the row after the last,
// or one wider than the last column, is told as such at its line, and the
// run stops there.
TEST_F(OdsWriterTest, WhatASheetCannotHoldIsToldAtItsLine) {
    {
        auto writer = ods::OdsRowWriter::Create(sink_);
        ASSERT_TRUE(writer);
        const std::vector<Cell> header = {{"Mark"}};
        (*writer)->header({header, 1, {}}, {});
        std::size_t line = 2;
        for (; line <= 1048576; ++line) (*writer)->row({{}, line, {}}, {});
        EXPECT_FALSE((*writer)->failed());
        (*writer)->row({{}, line, {}}, {});
        EXPECT_TRUE((*writer)->failed());
        const auto finished = (*writer)->finish();
        ASSERT_FALSE(finished);
        EXPECT_EQ(finished.error().kind, Failure::Kind::WorkbookLimit);
        EXPECT_EQ(finished.error().detail, "rows");
        EXPECT_EQ(finished.error().count, 1048576u);
        EXPECT_EQ(finished.error().line, 1048577u);
    }
    for (const std::size_t beyond : {std::size_t(16384 - 5 - 1), std::size_t(16384 - 5)}) {
        SCOPED_TRACE(beyond);
        FakeSink sink;
        auto writer = ods::OdsRowWriter::Create(sink);
        ASSERT_TRUE(writer);
        const std::vector<Cell> header = {{"Mark"}};
        (*writer)->header({header, 1, {}}, kAdded);
        std::vector<Cell> wide(1 + beyond, Cell{"x"});
        const Results graded[] = {Graded("50 %", 50, "F", "0.00", 0, "Fail", "No Class")};
        (*writer)->row({wide, 2, {}}, graded);
        const auto finished = (*writer)->finish();
        if (1 + 5 + beyond <= 16384) {
            EXPECT_TRUE(finished);
            continue;
        }
        ASSERT_FALSE(finished);
        EXPECT_EQ(finished.error().kind, Failure::Kind::WorkbookLimit);
        EXPECT_EQ(finished.error().detail, "columns");
        EXPECT_EQ(finished.error().line, 2u);
        EXPECT_EQ(sink.bytes(), "");
    }
}

#ifndef _WIN32  // the limits of a process as POSIX has them
// A disk that fills under the rows stops the run at the row where it
// happens, and nothing reaches the sink.
TEST_F(OdsWriterTest, AScratchFileCutShortStopsTheRunAtTheRow) {
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    limited.rlim_cur = 200000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto writer = ods::OdsRowWriter::Create(sink_);
    ASSERT_TRUE(writer);
    const std::vector<Cell> header = {{"Name"}, {"Mark"}};
    (*writer)->header({header, 1, {}}, {});
    std::size_t line = 2;
    for (; line < 100000 && !(*writer)->failed(); ++line) {
        const std::string name = "Student " + std::to_string(line);
        const std::vector<Cell> cells = {{name}, {"12.5"}};
        (*writer)->row({cells, line, {}}, {});
    }
    const auto finished = (*writer)->finish();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().kind, Failure::Kind::CannotWrite);
    EXPECT_EQ(finished.error().error, EFBIG);
    EXPECT_LT(finished.error().line, 100000u);
    EXPECT_GT(finished.error().line, 500u);
    EXPECT_EQ(sink_.bytes(), "");
}

// The archive made where every write fails: the writer's failure is the
// file's, never an archive cut short.
TEST(ZipWriterTest, AFileThatTakesNoWriteIsTheClosesFailure) {
    const int full = ::open("/dev/full", O_RDWR | O_CLOEXEC);
    ASSERT_GE(full, 0);
    auto archive = workbook::ZipWriter::Create(full);
    ASSERT_TRUE(archive);
    (*archive)->add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
    (*archive)->add("content.xml", std::string(100000, 'x'));
    const auto closed = (*archive)->close();
    ::close(full);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().kind, Failure::Kind::CannotWrite);
    EXPECT_EQ(closed.error().error, ENOSPC);
}
#endif

}  // namespace
}  // namespace classlist
