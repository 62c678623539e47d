/*
 * Judges from a file's first bytes whether it holds text and in which encoding, and converts
 * UTF-16 to UTF-8 and back. FindTextStart tries the byte-order marks, then leaves the rest to
 * NotTextKind. Utf16Decoder carries half a code unit, a high surrogate and the line count from one
 * decode call to the next, so pieces must come in file order, with finish after the last.
 * AppendUtf16 keeps no state: its text must not end inside a sequence.
 */
#include "classlist/csv/text_encoding.h"

#include <cstring>

namespace classlist {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

bool Holds(std::string_view block, std::string_view text) {
    return block.find(text) != std::string_view::npos;
}

bool IsZip(std::string_view block) {
    // The second signature is the end record, with which a zip without entries starts.
    return block.starts_with("PK\x03\x04") || block.starts_with("PK\x05\x06");
}

// The workbooks of both spreadsheet families are zips whose first entry
// names tell them apart from other zips.
bool IsWorkbook(std::string_view block) {
    // Entry names stand uncompressed in a zip, so a plain search finds them without unpacking,
    // provided they fall within the block.
    return IsZip(block) && (Holds(block, "[Content_Types].xml") || Holds(block, "xl/") ||
                            Holds(block, "application/vnd.oasis.opendocument.spreadsheet"));
}

// Text of two bytes a character, without a mark: every other byte is NUL.
bool LooksLikeUtf16(std::string_view block) {
    // Without this an empty block or a single letter would match below, where half and both counts
    // would be 0.
    if (block.size() < 4) return false;
    std::size_t nulAtEven = 0, nulAtOdd = 0;
    for (std::size_t i = 0; i < block.size(); ++i)
        (i % 2 == 0 ? nulAtEven : nulAtOdd) += block[i] == '\0';
    const std::size_t half = block.size() / 2;
    return (nulAtOdd == half && nulAtEven == 0) || (nulAtEven == half && nulAtOdd == 0);
}

// The UTF-32 marks; FF FE 00 00 is not UTF-16 whose first character is NUL.
bool IsUtf32(std::string_view block) {
    // The lengths are needed: without them each literal would end at its first NUL, leaving FF FE
    // for the first mark and, for the second, an empty text that every block starts with.
    return block.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
           block.starts_with(std::string_view("\0\0\xFE\xFF", 4));
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The caller must pass a real character, as surrogates and values past 0x10FFFF are not checked
// for here.
void AppendUtf8(char32_t point, std::string& out) {
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | (point >> 6));
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | (point >> 12));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | (point >> 18));
        out += char(0x80 | ((point >> 12) & 0x3F));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

void AppendUnit(char32_t unit, bool bigEndian, std::string& out) {
    const char high = char(unit >> 8), low = char(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

struct Decoded {
    char32_t point;
    std::size_t size;
};

// The code point of the UTF-8 sequence at the start of `text`; U+FFFD of
// one byte where no well-formed sequence stands.
Decoded NextPoint(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    // A continuation byte, 80 to BF, cannot lead a sequence and gets 0.
    const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (size == 0 || size > 4 || text.size() < size || lead >= 0xF8) return {kReplacement, 1};
    // The mask keeps the lead's payload bits: for E2 82 AC it is 0x0F, leaving 2, and the two
    // bytes after it make 0x82, then 0x20AC.
    char32_t point = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {kReplacement, 1};
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // Indexed by size, to refuse overlong forms: C0 AF would give 0x2F, below the 0x80 that two
    // bytes start at.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[size] || point > 0x10FFFF || IsHighSurrogate(point) ||
        IsLowSurrogate(point))
        return {kReplacement, 1};
    return {point, size};
}

}  // namespace

std::optional<std::string_view> NotTextKind(std::string_view block) {
    // The order matters: a workbook is a zip too, and UTF-32 and UTF-16 hold NULs that the last
    // test would call binary data.
    if (IsWorkbook(block)) return "a spreadsheet workbook";
    if (IsZip(block)) return "a zip archive";
    if (block.starts_with("%PDF-")) return "a PDF document";
    if (block.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return "an Office document of the older binary kind, such as an .xls workbook";
    if (block.starts_with("\x1F\x8B")) return "a gzip-compressed file";
    if (IsUtf32(block)) return "text in UTF-32";
    if (LooksLikeUtf16(block)) return "text in UTF-16 without a byte-order mark";
    if (std::memchr(block.data(), '\0', block.size()) != nullptr) return "binary data";
    return std::nullopt;
}

std::expected<TextStart, Failure> FindTextStart(std::string_view block) {
    if (block.starts_with(kUtf8Mark)) return TextStart{CsvEncoding::Utf8WithMark, kUtf8Mark.size()};
    // The little-endian UTF-32 mark begins with FF FE and would otherwise pass for UTF-16;
    // NotTextKind names it below.
    if (!IsUtf32(block)) {
        if (block.starts_with(kUtf16LeMark)) return TextStart{CsvEncoding::Utf16Le, 2};
        if (block.starts_with(kUtf16BeMark)) return TextStart{CsvEncoding::Utf16Be, 2};
    }
    if (IsWorkbook(block)) return std::unexpected(Failure::Of(Failure::Kind::WorkbookAsCsv));
    if (const auto kind = NotTextKind(block))
        return std::unexpected(Failure::Of(Failure::Kind::NotText, std::string(*kind)));
    return TextStart{};
}

std::optional<Failure> Utf16Decoder::decode(std::string_view bytes, std::string& out) {
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto combine = [this](unsigned char first, unsigned char second) {
        return bigEndian_ ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    };
    std::size_t i = 0;
    // Pieces 41 and 00 42 00, little-endian: the second first completes 0x0041, then pairs from
    // its byte 1. An empty piece leaves the half waiting.
    if (firstHalf_ && !bytes.empty()) {
        const char16_t whole = combine(*firstHalf_, byte(0));
        firstHalf_.reset();
        i = 1;
        if (auto failed = unit(whole, out)) return failed;
    }
    for (; i + 1 < bytes.size(); i += 2)
        if (auto failed = unit(combine(byte(i), byte(i + 1)), out)) return failed;
    if (i < bytes.size()) firstHalf_ = byte(i);
    return std::nullopt;
}

std::optional<Failure> Utf16Decoder::finish() const {
    if (firstHalf_ || highSurrogate_ != 0) return failure();
    return std::nullopt;
}

std::optional<Failure> Utf16Decoder::unit(char16_t unit, std::string& out) {
    if (highSurrogate_ != 0) {
        if (!IsLowSurrogate(unit)) return failure();
        // D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
        AppendUtf8(0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00), out);
        highSurrogate_ = 0;
        return std::nullopt;
    }
    if (IsHighSurrogate(unit)) {
        // Nothing is appended until the low half comes, perhaps in the next piece.
        highSurrogate_ = unit;
        return std::nullopt;
    }
    if (IsLowSurrogate(unit)) return failure();
    countLines(unit);
    AppendUtf8(unit, out);
    return std::nullopt;
}

Failure Utf16Decoder::failure() const {
    return Failure::Of(Failure::Kind::InvalidUtf16).atLine(line_);
}

// LF, CR LF and a lone CR each end a line, as the reader counts them.
void Utf16Decoder::countLines(char16_t unit) {
    // The CR has already counted this line. The flag is a member so that a CR LF split between
    // pieces still counts once.
    if (unit == u'\n' && !afterCarriageReturn_) ++line_;
    if (unit == u'\r') ++line_;
    afterCarriageReturn_ = unit == u'\r';
}

void AppendUtf16(std::string_view text, bool bigEndian, std::string& out) {
    while (!text.empty()) {
        const Decoded next = NextPoint(text);
        text.remove_prefix(next.size);
        if (next.point < 0x10000) {
            AppendUnit(next.point, bigEndian, out);
        } else {
            // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its low ten,
            // 0x200, give DE00.
            AppendUnit(0xD800 + ((next.point - 0x10000) >> 10), bigEndian, out);
            AppendUnit(0xDC00 + ((next.point - 0x10000) & 0x3FF), bigEndian, out);
        }
    }
}

}  // namespace classlist
