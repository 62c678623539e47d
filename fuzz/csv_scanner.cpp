// The CSV reader's rows against libcsv in strict mode, the parser that class
// lists were read with before: the same fields in the same rows, on the
// same lines, and the same errors at the same lines, for any text read in
// pieces of any size. libcsv tells no lines: they are counted here from its
// row ends and fields, by the rules the reader documents.
#include "classlist/csv/csv_reader.h"
#include "classlist/csv/text_encoding.h"  // kFirstBlockSize
#include "fuzz/fuzz_check.h"

#include <csv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using classlist::Failure;

namespace {

struct Rows {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> lines;
    std::optional<Failure::Kind> failure;
    std::size_t failureLine = 0;
};

// LF, CR LF and a lone CR inside a field each end a line.
std::size_t LineBreaks(std::string_view text) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        breaks +=
            text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    return breaks;
}

// libcsv's events as rows: a row end without fields is a blank line, and an
// LF right after a CR row end ends no line.
struct Theirs {
    Rows rows;
    std::vector<std::string> fields;
    std::size_t line = 1;
    bool afterCr = false;

    void field(std::string_view text) { fields.emplace_back(text); }
    void rowEnd(int terminator) {
        if (fields.empty() && terminator == '\n' && afterCr) {
            afterCr = false;
            return;
        }
        std::size_t breaks = 0;
        for (const std::string& text : fields) breaks += LineBreaks(text);
        if (!fields.empty()) {
            rows.cells.push_back(std::move(fields));
            rows.lines.push_back(line);
        }
        fields.clear();
        line += breaks + (terminator == -1 ? 0 : 1);
        afterCr = terminator == '\r';
    }
};

void OnField(void* bytes, std::size_t size, void* theirs) {
    static_cast<Theirs*>(theirs)->field(
        bytes == nullptr ? std::string_view() : std::string_view(static_cast<char*>(bytes), size));
}

void OnRowEnd(int terminator, void* theirs) {
    static_cast<Theirs*>(theirs)->rowEnd(terminator);
}

int NoSpace(unsigned char) {
    return 0;
}

Rows ReadByLibcsv(std::string_view text, char delimiter) {
    csv_parser parser{};
    FUZZ_CHECK(csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) == 0);
    csv_set_space_func(&parser, NoSpace);
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    Theirs theirs;
    if (csv_parse(&parser, text.data(), text.size(), OnField, OnRowEnd, &theirs) < text.size()) {
        FUZZ_CHECK(csv_error(&parser) == CSV_EPARSE);
        theirs.rows.failure = Failure::Kind::MisplacedQuote;
    } else if (csv_fini(&parser, OnField, OnRowEnd, &theirs) != 0) {
        theirs.rows.failure = Failure::Kind::UnterminatedQuote;
    }
    theirs.rows.failureLine = theirs.line;
    csv_free(&parser);
    return theirs.rows;
}

Rows ReadByUs(std::string_view text, char delimiter, std::size_t readSize) {
    const int fd = ::memfd_create("csv", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, text.data(), text.size()) == ssize_t(text.size()));
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
    classlist::CsvRowReader reader(
        fd, {.delimiter = delimiter, .maxRowBytes = classlist::kMaxRowBytes, .readSize = readSize});
    Rows rows;
    for (;;) {
        const auto row = reader.next();
        if (!row) {
            rows.failure = row.error().kind;
            rows.failureLine = row.error().line;
            break;
        }
        if (*row == nullptr) break;
        rows.lines.push_back((*row)->line);
        auto& copy = rows.cells.emplace_back();
        for (const classlist::Cell& cell : (*row)->cells) copy.emplace_back(cell.text);
    }
    ::close(fd);
    return rows;
}

char DelimiterOf(std::uint8_t choice, std::uint8_t given) {
    switch (choice % 4) {
        case 0:
            return ',';
        case 1:
            return ';';
        case 2:
            return '\t';
    }
    return given == '"' || given == '\r' || given == '\n' ? ',' : char(given);
}

}  // namespace

// Input: the delimiter's choice, a byte for a delimiter of its own, the
// size of the reads (0: 64 KiB), then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const char delimiter = DelimiterOf(data[0], data[1]);
    const std::size_t readSize = data[2] == 0 ? std::size_t(1) << 16 : data[2];
    // Blank lines fill the reader's first look at the file, so that the
    // text itself is read in pieces of the read size, and any bytes of it
    // are CSV: a byte-order mark or a NUL there is a field's byte, for
    // libcsv as for the reader.
    const std::string text = std::string(classlist::kFirstBlockSize, '\n') +
                             std::string(reinterpret_cast<const char*>(data + 3), size - 3);

    const Rows theirs = ReadByLibcsv(text, delimiter);
    const Rows ours = ReadByUs(text, delimiter, readSize);
    FUZZ_CHECK(ours.cells == theirs.cells);
    FUZZ_CHECK(ours.lines == theirs.lines);
    FUZZ_CHECK(ours.failure == theirs.failure);
    if (theirs.failure) FUZZ_CHECK(ours.failureLine == theirs.failureLine);
    return 0;
}
