// The CSV scanner against libcsv in strict mode, the parser that class
// lists were read with before: the same fields, the same row ends, the
// same bytes held back between pieces, and the same errors, for any bytes
// given in pieces of any size.
#include "classlist/csv/csv_scanner.h"
#include "fuzz/fuzz_check.h"

#include <csv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Each event as text: a field with its size, a row end with its character.
struct Events final : classlist::CsvScanner::Sink {
    std::string text;
    void field(std::string_view bytes, bool /*quoted*/) override {
        text += 'F';
        text += std::to_string(bytes.size());
        text += ':';
        text += bytes;
    }
    void rowEnd(int terminator) override {
        text += 'R';
        text += std::to_string(terminator);
    }
};

void OnField(void* bytes, std::size_t size, void* events) {
    static_cast<Events*>(events)->field(
        bytes == nullptr ? std::string_view() : std::string_view(static_cast<char*>(bytes), size),
        false);
}

void OnRowEnd(int terminator, void* events) {
    static_cast<Events*>(events)->rowEnd(terminator);
}

int NoSpace(unsigned char) {
    return 0;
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
// size of the pieces (0: the whole text at once), then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const char delimiter = DelimiterOf(data[0], data[1]);
    const std::size_t pieceSize = data[2] == 0 ? size : data[2];
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

    csv_parser parser{};
    FUZZ_CHECK(csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) == 0);
    csv_set_space_func(&parser, NoSpace);
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    classlist::CsvScanner scanner(delimiter);
    Events theirs, ours;

    bool failed = false;
    for (std::size_t at = 0; at < text.size() && !failed; at += pieceSize) {
        const std::string_view piece = text.substr(at, pieceSize);
        const bool theyFailed = csv_parse(&parser, piece.data(), piece.size(), OnField, OnRowEnd,
                                          &theirs) < piece.size();
        const bool weFailed = scanner.scan(piece, ours) < piece.size();
        FUZZ_CHECK(theyFailed == weFailed);
        FUZZ_CHECK(!theyFailed || csv_error(&parser) == CSV_EPARSE);
        FUZZ_CHECK(theirs.text == ours.text);
        if (!theyFailed) FUZZ_CHECK(parser.entry_pos == scanner.pending());
        failed = theyFailed;
    }
    if (!failed) {
        const bool theyFinished = csv_fini(&parser, OnField, OnRowEnd, &theirs) == 0;
        FUZZ_CHECK(theyFinished == scanner.finish(ours));
        FUZZ_CHECK(theirs.text == ours.text);
    }
    csv_free(&parser);
    return 0;
}
