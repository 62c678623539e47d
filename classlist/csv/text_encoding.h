#pragma once

// What the first bytes of a file say it holds, and UTF-16 to and from the
// UTF-8 the rest of the class-list code reads.

#include "classlist/csv/csv_layout.h"
#include "classlist/failure.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace classlist {

// How many bytes the class list's first look takes, where the file has them.
inline constexpr std::size_t kFirstBlockSize = 4096;

struct TextStart {
    CsvEncoding encoding = CsvEncoding::Utf8;
    std::size_t markSize = 0;  // the bytes of the byte-order mark, which no field holds
};

// What a file that is not text looks like, from its first bytes, as a
// message names it: "a spreadsheet workbook", "a PDF document", ...; none
// for text.
std::optional<std::string_view> NotTextKind(std::string_view firstBlock);

// The encoding of a file from its first block; a WorkbookAsCsv failure for
// a spreadsheet workbook, a NotText failure for any other file that is not
// text at all.
std::expected<TextStart, Failure> FindTextStart(std::string_view firstBlock);

// UTF-16 in pieces as they are read, out as UTF-8. An unpaired surrogate,
// or half a code unit at the end, is an InvalidUtf16 failure at its line.
class Utf16Decoder {
  public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
    // Appends the UTF-8 of `bytes` to `out`, up to a failure.
    std::optional<Failure> decode(std::string_view bytes, std::string& out);
    // After the last piece: a half code unit left over is a failure.
    std::optional<Failure> finish() const;

  private:
    std::optional<Failure> unit(char16_t unit, std::string& out);
    Failure failure() const;
    void countLines(char16_t unit);

    bool bigEndian_;
    std::optional<unsigned char> firstHalf_;  // of a code unit split between pieces
    char16_t highSurrogate_ = 0;              // waiting for its low half
    std::size_t line_ = 1;
    bool afterCarriageReturn_ = false;
};

// Appends UTF-8 `text` to `out` as UTF-16; a byte that is not part of a
// UTF-8 sequence becomes U+FFFD.
void AppendUtf16(std::string_view text, bool bigEndian, std::string& out);

}  // namespace classlist
