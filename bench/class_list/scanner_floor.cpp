// The CSV scanner's finding of rows and fields beside the floor's finding
// of row ends, on the same class list held in memory: 10^6 rows as exam
// boards keep them (a quoted name, an id, a mark in tenths, a full mark,
// CR LF). The floor finds each row's end 64 bytes at a time from SSE2
// masks of LF and keeps where it stands; the scanner finds the rows 256 at
// a time as the reader asks for them (CsvScanner::wholeRows), every field
// of each. Each is run 15 times, the quickest kept.
//
// usage: scanner_floor [ROWS]
#include "classlist/csv/csv_scanner.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kRuns = 15;
constexpr std::size_t kRowsAtOnce = 256;

std::string ClassList(std::size_t rows) {
    static const char* const kFirst[] = {"Chinedu", "Wei", "Ann", "Jonas", "Priya"};
    static const char* const kLast[] = {"Okafor", "Li", "Smith", "Berg", "Sharma"};
    std::string text = "Name,Student ID,Mark,Out of\r\n";
    std::uint64_t state = 7;
    const auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return unsigned(state >> 33);
    };
    char line[96];
    for (std::size_t i = 0; i < rows; ++i) {
        const unsigned mark = next() % 401;
        std::snprintf(line, sizeof line, "\"%s, %s\",S%08zu,%u.%u,40\r\n", kLast[next() % 5],
                      kFirst[next() % 5], i, mark / 10, mark % 10);
        text += line;
    }
    return text;
}

template <class Find>
double Quickest(Find find) {
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        find();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The floor: where each LF stands.
std::size_t RowEnds(std::string_view text, std::vector<std::uint32_t>& ends) {
    std::size_t found = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t base = 0; base < text.size(); base += 64) {
        std::uint64_t mask = 0;
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        for (unsigned part = 0; part < 4; ++part) {
            const __m128i chunk =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + base + 16 * part));
            mask |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf))))
                    << (16 * part);
        }
#else
        for (unsigned i = 0; i < 64; ++i) mask |= std::uint64_t(bytes[base + i] == '\n') << i;
#endif
        if (text.size() - base < 64) mask &= (std::uint64_t(1) << (text.size() - base)) - 1;
        for (; mask != 0; mask &= mask - 1)
            ends[found++] = std::uint32_t(base + unsigned(std::countr_zero(mask)));
    }
    return found;
}

// The scanner: every row and its fields, as the reader takes them.
std::size_t Rows(std::string_view text, std::vector<classlist::Cell>& cells,
                 std::vector<classlist::CsvScanner::WholeRow>& rows) {
    const classlist::CsvScanner scanner(',');
    std::size_t found = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto some = scanner.wholeRows(text.substr(at), kRowsAtOnce, cells, rows);
        if (some.rows == 0) break;
        found += some.rows;
        at += some.bytes;
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    std::string text = ClassList(count);
    const std::size_t size = text.size();
    text.append(classlist::CsvScanner::kPadding, '\0');  // readable, as the reader keeps it
    const std::string_view list(text.data(), size);
    std::vector<std::uint32_t> ends(size / 2 + 64);
    std::vector<classlist::Cell> cells;
    std::vector<classlist::CsvScanner::WholeRow> rows;
    std::size_t floorRows = 0, scannerRows = 0;
    const double floor = Quickest([&] { floorRows = RowEnds(list, ends); });
    const double scanner = Quickest([&] { scannerRows = Rows(list, cells, rows); });
    if (floorRows != count + 1 || scannerRows != count + 1) {
        std::fprintf(stderr, "scanner_floor: %zu and %zu rows, not %zu\n", floorRows, scannerRows,
                     count + 1);
        return 1;
    }
    std::printf(
        "%zu rows, %.1f MB; the scanner's bytes %s: rows and fields %.2f ns a row, "
        "the floor's row ends %.2f ns a row: %.2fx\n",
        count, double(size) / 1e6,
        classlist::CsvScanner::findsBytesWithSse2() ? "by SSE2" : "one by one",
        scanner * 1e9 / double(count), floor * 1e9 / double(count), scanner / floor);
    return 0;
}
