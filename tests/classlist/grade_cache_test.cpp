// A run that takes each repeated request's grade from its cache writes
// what a run that grades every row afresh writes, byte for byte, and
// tells the same notes and summaries.

#include "classlist/grade_cache.h"
#include "classlist/class_list.h"
#include "classlist/request.h"
#include "tests/classlist/file_bytes.h"
#include "tests/classlist/temporary_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace classlist {
namespace {

namespace fs = std::filesystem;

void ExpectSameLines(const NoteLines& reused, const NoteLines& fresh, const char* what) {
    EXPECT_EQ(reused.count, fresh.count) << what;
    EXPECT_TRUE(reused == fresh) << what;
}

void ExpectSameSummary(const std::optional<Summary>& reused, const std::optional<Summary>& fresh) {
    // A failed ASSERT leaves only this function. Once it holds, testing one side for a value is
    // enough before both are dereferenced.
    ASSERT_EQ(reused.has_value(), fresh.has_value());
    if (!reused) return;
    EXPECT_EQ(reused->grades, fresh->grades);
    EXPECT_EQ(reused->classes, fresh->classes);
    EXPECT_EQ(reused->graded, fresh->graded);
    EXPECT_EQ(reused->noMark, fresh->noMark);
    EXPECT_EQ(reused->notGraded, fresh->notGraded);
    EXPECT_EQ(reused->lowest, fresh->lowest);
    EXPECT_EQ(reused->highest, fresh->highest);
    // Compared without a tolerance: reusing a grade may not shift the mean in its last digit.
    EXPECT_EQ(reused->mean, fresh->mean);
    EXPECT_EQ(reused->median, fresh->median);
}

void ExpectSameOutcome(const Outcome& reused, const Outcome& fresh) {
    EXPECT_EQ(reused.rows, fresh.rows);
    EXPECT_EQ(reused.blankRows, fresh.blankRows);
    ASSERT_EQ(reused.columns.size(), fresh.columns.size());
    for (std::size_t i = 0; i < reused.columns.size(); ++i) {
        const ColumnOutcome &a = reused.columns[i], &b = fresh.columns[i];
        ExpectSameLines(a.noMark, b.noMark, "no mark");
        ExpectSameLines(a.outside, b.outside, "outside");
        ExpectSameLines(a.commaCut, b.commaCut, "comma cut");
        ExpectSameLines(a.goesOn, b.goesOn, "goes on");
        ExpectSameLines(a.dates, b.dates, "dates");
        ExpectSameLines(a.grouped, b.grouped, "grouped");
        ExpectSameLines(a.roundedUp, b.roundedUp, "rounded up");
        for (std::size_t kind = 0; kind < kUngradedKinds; ++kind)
            ExpectSameLines(a.ungraded[kind], b.ungraded[kind], "not graded");
        ExpectSameSummary(a.summary, b.summary);
    }
}

struct ListCase {
    const char* name;
    std::string csv;
    bool decimalComma = false;
    bool secondColumn = false;  // "Bonus", missing marks as 0
    // Other mark columns than "Mark" out of "Out of", which share one table:
    // each with its --full-mark, or with its full-mark column where none is given.
    std::vector<std::string> marks = {}, fullMarks = {}, fullMarkColumns = {};
};

// GoogleTest finds this by its name and prints a failing case with it, instead of dumping the
// bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.name;
}

// Marks as exam boards keep them, 0 to 40 in tenths, out of a few full marks.
std::string RepeatedMarks() {
    // At most 410 marks (0.0 to 40.9) meet 6 full marks, 2460 pairs for 20000 rows, so most rows
    // repeat an earlier request. "40", "40.0" and " 40" are different texts of one value, and
    // 1e-400 lies below the least double. The fixed seed keeps the list the same from run to run.
    std::mt19937 random(7);
    std::string csv = "Name,Mark,Out of,Bonus\r\n";
    const char* fullMarks[] = {"40", "40.0", "50", " 40", "0", "1e-400"};
    for (int row = 0; row < 20000; ++row) {
        csv += "\"Row, " + std::to_string(row) + "\"," + std::to_string(random() % 401 / 10) + "." +
               std::to_string(random() % 10) + "," + fullMarks[random() % 6] + "," +
               (row % 3 == 0 ? "" : std::to_string(random() % 5)) + "\r\n";
        if (row % 1000 == 0) csv += ",,,\r\n";
    }
    return csv;
}

// More distinct requests than the cache keeps, again and again.
std::string EveryMarkDiffers() {
    // 7 and 10007 share no factor, so a mark comes back within a pass only after 10007 rows: row 1
    // gives 7e-2, row 1430 gives 3e-2. A pass has three times as many rows as kSets times kWays.
    std::string csv = "Name,Mark,Out of\n";
    for (int pass = 0; pass < 3; ++pass)
        for (int row = 0; row < 3 * int(GradeCache::kSets * GradeCache::kWays); ++row)
            csv += "x," + std::to_string(row * 7 % 10007) + "e-2,100\n";
    return csv;
}

// Texts whose bytes, mark and full mark together, are alike: the boundary
// between them, and differences past the longest text kept.
std::string AlikeTexts() {
    const std::string zeros(62, '0');
    std::string csv = "Name,Mark,Out of\n";
    for (int pass = 0; pass < 2; ++pass) {
        // The first four rows all join to "123" and must still be kept apart; the fifth repeats
        // the first and may be reused.
        csv += "a,1,23\nb,12,3\nc,,123\nd,123,\ne,1,23\n";
        // Past a word: a full mark of more than 4 bytes, a mark of more than 8.
        csv += "j,1,100.5\nk,1,100.7\nl,1,1000\nm,1,10000\n";
        csv += "n,12345678,1e9\no,12345679,1e9\np,123456789,1e9\nq,123456788,1e9\n";
        for (const char* tail : {"1", "2", "12", "21", "3"})
            csv += "f,0." + zeros + tail + ",1e-63\n" + "g,1,0." + zeros + tail + "\n";
        // This mark and the next differ only in their 200th byte.
        csv += "h," + std::string(200, '7') + ",1e200\n";
        csv += "i," + std::string(199, '7') + "8,1e200\n";
    }
    return csv;
}

// Commas that are decimal points, or that cut a mark short.
std::string Commas() {
    // Two cases share this list, one with decimalComma and one without. 1e400 is beyond a double,
    // -3 is below zero and 45 is above its full mark.
    std::string csv = "Name,Mark,Out of\n";
    for (int pass = 0; pass < 3; ++pass)
        csv += "a,\"34,8\",40\nb,34.8,40\nc,\"34,8\",\"4,0\"\nd,1e400,40\ne,-3,40\nf,45,40\n";
    return csv;
}

// Nothing in the options names the semicolon or asks for decimal commas in this case. ",5" has no
// digit before its comma and "1,2,3" has two commas.
std::string SemicolonsAndDecimalCommas() {
    std::string csv = "Name;Mark;Out of\r\n";
    for (int pass = 0; pass < 3; ++pass)
        csv += "a;34,8;40\r\nb;34.8;40\r\nc;,5;1\r\nd;abc;40\r\ne;1,2,3;4,5\r\n";
    return csv;
}

// Marks and full marks that go on after their numbers, and dates, whose
// notes a row graded before must tell again; missing marks as 0 beside them.
std::string DatesAndTextsThatGoOn() {
    std::string csv = "Name,Mark,Out of,Bonus\n";
    for (int pass = 0; pass < 3; ++pass)
        csv +=
            "a,28/40,40,2024-03-01\nb,2024-03-01,40,\nc,12:30,40,3 5\nd,7,40/50,\n"
            "e,\"7,0\",40,absent\nf,\"1,000\",40,4O\ng,30,2024-01-01,1\nh,87 %,100,12:30\n";
    return csv;
}

// Columns of the same marks out of other full marks: one table keeps each
// column's grades apart by the full mark's text, the column's own
// --full-mark included ("4" and "40" graded alike would be wrong).
std::string SameMarksOtherFullMarks() {
    std::mt19937 random(11);
    std::string csv = "Name,A,B,C,D,Of A,Of B\n";
    for (int row = 0; row < 3000; ++row) {
        const std::string mark = std::to_string(random() % 41);
        csv += "x";
        for (int column = 0; column < 4; ++column) csv += "," + mark;
        csv += row % 2 == 0 ? ",40,50\n" : ",40,40\n";
    }
    return csv;
}

// Five columns, more distinct requests than the shared table keeps: the
// first column's marks come again every 1,999 rows, the others' never. A
// column's look-up that replaces an entry in a set replaces none that an
// earlier column of the same row holds (whose texts its results show).
std::string FiveColumnsMostMarksDiffer() {
    std::string csv = "Name,A,B,C,D,E\n";
    for (int row = 0; row < 3 * int(GradeCache::kSharedSets * GradeCache::kWays); ++row) {
        csv += "x,";
        csv += std::to_string(row % 1999);
        csv += "e-1";
        for (int column = 1; column < 5; ++column) {
            csv += ',';
            csv += std::to_string((row * 5 + column) * 7919 % 1000003);
            csv += "e-4";
        }
        csv += '\n';
    }
    return csv;
}

// Percentages shown rounded up to a lowest mark, and not.
std::string RoundedUp() {
    std::string csv = "Name,Mark,Out of\n";
    for (int pass = 0; pass < 3; ++pass) csv += "a,86.996,100\nb,34.799,40\nc,86.994,100\n";
    return csv;
}

class ReusedGrades : public testing::TestWithParam<ListCase> {
  protected:
    void SetUp() override { dir_ = MakeTemporaryDirectory("kestavo-grade-cache"); }
    void TearDown() override { fs::remove_all(dir_); }

    std::expected<Outcome, Failure> Run(bool reuse, const fs::path& output) {
        const ListCase& c = GetParam();
        std::ofstream(dir_ / "list.csv", std::ios::binary) << c.csv;
        Options options;
        options.input = (dir_ / "list.csv").string();
        options.output = output.string();
        options.notesCsv = output.string() + ".notes";
        options.marks = c.marks.empty() ? std::vector<std::string>{"Mark"} : c.marks;
        options.fullMarks = c.fullMarks;
        options.fullMarkColumns = c.fullMarks.empty() && c.fullMarkColumns.empty()
                                      ? std::vector<std::string>{"Out of"}
                                      : c.fullMarkColumns;
        options.decimalComma = c.decimalComma;
        options.summary = true;
        if (c.secondColumn) {
            options.marks.push_back("Bonus");
            options.missingAsZero = true;
        }
        auto request = MakeRequest(options);
        if (!request) return std::unexpected(request.error());
        request->reuseGrades = reuse;
        return GradeClassList(*request);
    }

    fs::path dir_;
};

TEST_P(ReusedGrades, WriteWhatFreshGradesWrite) {
    const auto fresh = Run(false, dir_ / "fresh.csv");
    const auto reused = Run(true, dir_ / "reused.csv");
    ASSERT_TRUE(fresh.has_value()) << int(fresh.error().kind);
    ASSERT_TRUE(reused.has_value());
    const std::string freshBytes = Read(dir_ / "fresh.csv");
    EXPECT_GT(freshBytes.size(), GetParam().csv.size());
    EXPECT_TRUE(Read(dir_ / "reused.csv") == freshBytes);
    EXPECT_TRUE(Read(dir_ / "reused.csv.notes") == Read(dir_ / "fresh.csv.notes"));
    ExpectSameOutcome(*reused, *fresh);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ReusedGrades,
    testing::Values(ListCase{"RepeatedMarks", RepeatedMarks(), false, true},
                    ListCase{"EveryMarkDiffers", EveryMarkDiffers()},
                    ListCase{"AlikeTexts", AlikeTexts()}, ListCase{"Commas", Commas()},
                    ListCase{"SemicolonsAndDecimalCommas", SemicolonsAndDecimalCommas()},
                    ListCase{"DecimalCommasAsked", Commas(), true},
                    ListCase{"DatesAndTextsThatGoOn", DatesAndTextsThatGoOn(), false, true},
                    ListCase{"RoundedUp", RoundedUp()},
                    ListCase{.name = "ColumnsOutOfOwnFullMarks",
                             .csv = SameMarksOtherFullMarks(),
                             .marks = {"A", "B", "C", "D"},
                             .fullMarks = {"40", "4", "40.0", "4e1"}},
                    ListCase{.name = "ColumnsOutOfFullMarkCells",
                             .csv = SameMarksOtherFullMarks(),
                             .marks = {"A", "B", "C"},
                             .fullMarkColumns = {"Of A", "Of B", "Of A"}},
                    ListCase{.name = "FiveColumnsMostMarksDiffer",
                             .csv = FiveColumnsMostMarksDiffer(),
                             .marks = {"A", "B", "C", "D", "E"},
                             .fullMarks = {"100"}}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

}  // namespace
}  // namespace classlist
