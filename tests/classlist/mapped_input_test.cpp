// A large class list read through a mapping: the same rows as read, across
// the windows and at the file's end wherever it falls in a page, and a
// file shortened meanwhile fails the run instead of ending the process.
#include "classlist/mapped_input.h"
#include "classlist/csv/csv_reader.h"
#include "tests/classlist/memory_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace classlist {
namespace {

struct Rows {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> lines;
    std::vector<std::string> verbatim;
    std::optional<Failure::Kind> failure;
};

// Every row, copied out as it comes; `after` is called after each row.
template <class After>
Rows ReadRows(std::string_view bytes, std::size_t mapFrom, After after) {
    const MemoryFile file(bytes);
    CsvReadOptions options;
    options.mapFrom = mapFrom;
    CsvRowReader reader(file.fd(), options);
    Rows rows;
    for (std::size_t count = 0;; ++count) {
        const auto row = reader.next();
        if (!row) {
            rows.failure = row.error().kind;
            return rows;
        }
        if (*row == nullptr) return rows;
        rows.cells.emplace_back();
        for (const Cell& cell : (*row)->cells) rows.cells.back().emplace_back(cell.text);
        rows.lines.push_back((*row)->line);
        rows.verbatim.emplace_back(OwnBytes(**row));
        after(file.fd(), count);
    }
}

Rows ReadRows(std::string_view bytes, std::size_t mapFrom) {
    return ReadRows(bytes, mapFrom, [](int, std::size_t) {});
}

void ExpectSame(const Rows& mapped, const Rows& read) {
    EXPECT_EQ(mapped.failure, read.failure);
    ASSERT_EQ(mapped.cells.size(), read.cells.size());
    for (std::size_t i = 0; i < read.cells.size(); ++i) {
        ASSERT_EQ(mapped.cells[i], read.cells[i]) << "row " << i;
        ASSERT_EQ(mapped.lines[i], read.lines[i]) << "row " << i;
        ASSERT_EQ(mapped.verbatim[i], read.verbatim[i]) << "row " << i;
    }
    EXPECT_EQ(mapped.failure, read.failure);
}

// A list of `rows` rows whose lengths vary, so that rows stand across
// every window's end; a few need the rarer rules.
std::string ClassList(std::size_t rows) {
    std::string text = "\xEF\xBB\xBFName,Student ID,Mark,Out of\r\n";
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < rows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::string name(1 + (seed >> 16) % 40, char('a' + i % 26));
        if (i % 997 == 0)
            text += "\"" + name + " \"\"the\"\"\r\nsecond\"," + std::to_string(i) + ",12.5,40\r\n";
        else
            text += "\"" + name + ", x\",S" + std::to_string(i) + "," + std::to_string(seed % 401) +
                    ",40\r\n";
    }
    return text;
}

class MappedInputTest : public testing::Test {
  protected:
    MappedInputGuard guard_;  // the program's main has one; a test needs its own
};

TEST_F(MappedInputTest, ReadsTheRowsThatReadingGives) {
    // Past several windows, with a row longer than a window in the middle.
    std::string text = ClassList(40'000);
    text += "\"" + std::string(MappedInput::kWindow + 12'345, 'w') + "\",1,2,3\n";
    text += ClassList(20'000);
    ASSERT_GT(text.size(), 4 * MappedInput::kWindow);
    const Rows read = ReadRows(text, SIZE_MAX);
    ExpectSame(ReadRows(text, 0), read);
    ExpectSame(ReadRows(text, MappedInput::kLeastBytes), read);
}

TEST_F(MappedInputTest, EndsWhereverTheFileEndsInAPage) {
    // The scanner reads bytes past the end: where the last page leaves too
    // few, the mapping adds a page of zeros.
    const std::string rows = ClassList(400);
    for (const std::size_t slack : {0, 1, 2, 63, 64, 65, 4095}) {
        const std::size_t size = rows.size() / 4096 * 4096 - slack;
        for (const std::string& end : {std::string("\r\n"), std::string("\"x\"")}) {
            std::string text = rows.substr(0, size - end.size() - 3) + "7,8" + end;
            SCOPED_TRACE(testing::Message() << "size " << text.size() << " end " << end);
            ExpectSame(ReadRows(text, 0), ReadRows(text, SIZE_MAX));
        }
    }
}

// Rows of `size` bytes in all.
std::string Filler(std::size_t size) {
    const std::string row = "Name of a row,1\n";
    std::string rows;
    while (size - rows.size() >= 2 * row.size()) rows += row;
    return rows + std::string(size - rows.size() - 3, 'n') + ",2\n";
}

// A row whose end, or part of it, stands at the first byte past the first
// window, with rows after it or as the file's last byte. The window's
// padding holds the file's next bytes, which count for nothing there: only
// the next window reads them.
TEST_F(MappedInputTest, ARowThatEndsJustPastTheWindow) {
    struct Case {
        std::string before, after;  // the bytes up to the window's end, and from there
        std::vector<std::string> cells;
        bool rowsAfter = true;  // or the file ends with `after`
    };
    const Case cases[] = {
        {"Ann,1", "\n", {"Ann", "1"}},        {"Ann,1\r", "\n", {"Ann", "1"}},
        {"Ann,1", "\r\n", {"Ann", "1"}},      {"Ann", ",1\n", {"Ann", "1"}},
        {"\"Ann\"", ",1\n", {"Ann", "1"}},    {"\"Ann\"", "\n", {"Ann"}},
        {"\"A", "nn\",1\n", {"Ann", "1"}},    {"\"A\"", "\"n\",1\n", {"A\"n", "1"}},
        {"Ann,1\n", "Bob,2\n", {"Bob", "2"}}, {"Ann,", "1", {"Ann", "1"}, false},
        {"Ann,1", "\n", {"Ann", "1"}, false}, {"Ann,1\r", "\n", {"Ann", "1"}, false},
        {"\"Ann", "\"", {"Ann"}, false},
    };
    const std::string header = "Name,Mark\n";
    std::string rowsAfter;
    for (int i = 0; i < 2000; ++i) rowsAfter += "Cid,3\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before + c.after) +
                     (c.rowsAfter ? " with rows after" : " at the end"));
        const std::string fill = Filler(MappedInput::kWindow - header.size() - c.before.size());
        const std::string text =
            header + fill + c.before + c.after + (c.rowsAfter ? rowsAfter : std::string());
        ASSERT_EQ(text.substr(MappedInput::kWindow, c.after.size()), c.after);
        ASSERT_EQ(fill.size() + header.size() + c.before.size(), MappedInput::kWindow);
        const Rows mapped = ReadRows(text, 0);
        ExpectSame(mapped, ReadRows(text, SIZE_MAX));
        // The row that ends in `after`, after the header, the filling and a row that
        // ends with the window.
        const std::size_t row = std::size_t(std::count(fill.begin(), fill.end(), '\n')) + 1 +
                                std::size_t(c.before.ends_with('\n'));
        ASSERT_EQ(mapped.cells.size(), row + 1 + (c.rowsAfter ? 2000 : 0));
        EXPECT_EQ(mapped.cells[row], c.cells);
    }
}

TEST_F(MappedInputTest, AFileShortenedWhileItIsReadFailsTheRun) {
    const std::string text = ClassList(100'000);
    ASSERT_GT(text.size(), 3 * MappedInput::kWindow);
    // Cut within the window being read (its pages past the cut fault), in
    // a later window, and inside the last page, which reads zeros after the
    // cut, while the last window is read.
    struct Cut {
        std::size_t at, afterRow;
    };
    for (const Cut cut : {Cut{65536, 1000}, Cut{65636, 1000}, Cut{text.size() / 2, 1000},
                          Cut{text.size() - 10, 99'000}})
        // Read rather than mapped, the cut shows as an early end.
        for (const std::size_t mapFrom : {std::size_t(0), std::size_t(SIZE_MAX)}) {
            SCOPED_TRACE(testing::Message() << "cut at " << cut.at << ", map from " << mapFrom);
            bool shortened = false;
            const Rows rows = ReadRows(text, mapFrom, [&](int fd, std::size_t count) {
                if (count == cut.afterRow) shortened = ::ftruncate(fd, off_t(cut.at)) == 0;
            });
            EXPECT_TRUE(shortened);
            EXPECT_EQ(rows.failure, Failure::Kind::InputShortened);
        }
}

TEST(MappedInput, NothingIsMappedWithoutAGuard) {
    const std::string text = ClassList(100'000);
    const MemoryFile file(text);
    EXPECT_EQ(MappedInput::Map(file.fd(), 0, 0), nullptr);
    const MappedInputGuard guard;
    EXPECT_NE(MappedInput::Map(file.fd(), 0, 0), nullptr);
}

}  // namespace
}  // namespace classlist
