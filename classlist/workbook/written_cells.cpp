/*
 * Works out what a writer must know of a cell: whether its text can be kept as a number, which
 * fraction and decimals stand for a percentage, and how wide it prints. Numbers are handled
 * through their decimal digits, not by arithmetic on doubles, which would bring in rounding.
 * Widths are summed over the UTF-8 text a character at a time, with CharacterLength() finding each
 * character's bytes and CodePoint() its code. PrintFitOf() turns a whole sheet's width into a
 * print scale.
 */
#include "classlist/workbook/written_cells.h"

#include "classlist/grouping_points.h"
#include "grading/decimal_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace classlist::workbook {
namespace {

// Arial's advance widths of the printable ASCII characters, in
// thousandths of an em, from the space to the tilde.
constexpr std::array<std::uint16_t, 95> kAsciiWidths = {
    278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  //  !"#..
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0-9 ..?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @A-O
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P-Z .._
    333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // `a-o
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // p-z ..~

// East Asian scripts and full-width forms take a whole em.
bool IsWide(std::uint32_t code) {
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
           (code >= 0xFFE0 && code <= 0xFFE6) || code >= 0x20000;
}

// The code point of the character at the start of `text`, `length` bytes.
std::uint32_t CodePoint(std::string_view text, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (length <= 1) return lead;
    // The mask keeps the lead byte's payload: five bits for a length of 2, four for 3, three for
    // 4.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return code;
}

}  // namespace

std::size_t Characters(std::string_view text) {
    // Counts every byte but the continuation bytes (10xxxxxx), so the two bytes of "é" count once.
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// `text` must not be empty, as its first byte is read at once.
std::size_t CharacterLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead == 0) return 0;  // which would end a C string
    if (lead < 0x80) return 1;
    // Lead bytes 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong
    // forms, so they get 0.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The smallest code that needs each length. E0 80 80 has the form of three bytes but decodes
    // to 0, below 0x800, and is refused as overlong.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        code == 0xFFFE || code == 0xFFFF)
        return 0;
    return length;
}

std::optional<std::size_t> PercentDecimals(std::string_view text, std::size_t most) {
    if (text.ends_with(" %")) text.remove_suffix(2);
    const std::size_t point = text.find_first_of(".,");
    // With an exponent, the digits after the point are not the decimals shown.
    if (text.find_first_of("Ee") != std::string_view::npos) return std::nullopt;
    const std::size_t decimals = point == std::string_view::npos ? 0 : text.size() - point - 1;
    if (decimals > most) return std::nullopt;
    return decimals;
}

double Fraction(double percent) {
    char text[48];
    char* end = std::to_chars(text, text + sizeof text, percent, std::chars_format::scientific).ptr;
    const std::string_view written(text, std::size_t(end - text));
    const std::size_t e = written.find('e');
    int exponent = 0;
    std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1), end, exponent);
    // Writes the lowered exponent over the old one: 66.67 is "6.667e+01", which becomes "6.667e-1"
    // and reads as 0.6667. `at` marks the new end, so leftover characters of the old exponent are
    // not read.
    char* at = std::to_chars(text + e + 1, text + sizeof text, exponent - 2).ptr;
    double fraction = 0;
    grading::ReadDecimal(text, at, fraction);
    return fraction;
}

std::optional<double> PlainNumber(std::string_view text) {
    std::string_view digits = text;
    if (digits.starts_with('-')) digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Both sides of a point need digits, so ".5" and "5." are refused; a leading zero may only
    // stand alone, as in "0.5".
    if (!allDigits(whole) || (point != std::string_view::npos && !allDigits(fraction)) ||
        (whole.size() > 1 && whole.front() == '0'))
        return std::nullopt;
    std::string significant = std::string(whole) + std::string(fraction);
    // Leaves only the significant digits: "0.00120" becomes "000120", then "120", then "12". For
    // zero nothing is found, and the min here and the wrap of npos + 1 to 0 below leave an empty
    // string, which passes.
    significant.erase(0, std::min(significant.find_first_not_of('0'), significant.size()));
    significant.erase(std::min(significant.find_last_not_of('0') + 1, significant.size()));
    if (significant.size() > 15) return std::nullopt;
    double value = 0;
    const auto read = grading::ReadDecimal(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> PlainNumber(std::string_view text, bool decimalComma) {
    if (!decimalComma) return PlainNumber(text);
    std::string read(text);
    // Must come before the commas turn into points, or the decimal point could not be told from a
    // grouping point.
    DropGroupingPoints(read);
    std::replace(read.begin(), read.end(), ',', '.');
    return PlainNumber(read);
}

double TextWidth(std::string_view text, bool bold) {
    std::uint32_t thousandths = 0, widest = 0;  // of the line, of the widest line
    while (!text.empty()) {
        // A NUL or a malformed byte has length 0 but is taken as one character, so that the loop
        // always moves on.
        const std::size_t length = std::max<std::size_t>(CharacterLength(text), 1);
        const std::uint32_t code = CodePoint(text, std::min(length, text.size()));
        text.remove_prefix(std::min(length, text.size()));
        if (code == '\n') {
            widest = std::max(widest, thousandths);
            thousandths = 0;
            continue;
        }
        // Characters outside the table have no measured width: wide ones count as a whole em,
        // others as 667, the width of "A".
        if (code >= 0x20 && code < 0x7F)
            thousandths += kAsciiWidths[code - 0x20];
        else
            thousandths += IsWide(code) ? 1000 : 667;
    }
    // The last line has no line break after it to compare it.
    widest = std::max(widest, thousandths);
    constexpr double kStandIn = 1.16;  // DejaVu Sans's widths beside Arial's
    // "4.00" adds up to 556 + 278 + 556 + 556 = 1946 thousandths, which gives about 2.26 ems plain
    // and 2.48 bold.
    return double(widest) / 1000.0 * kStandIn * (bold ? 1.1 : 1.0);
}

}  // namespace classlist::workbook

namespace classlist::workbook {

PrintFit PrintFitOf(double width, double fontPoints) {
    constexpr double kSmallestText = 8;  // points
    if (width <= kPrintableWidthPoints) return {};
    // At 11 points the text may shrink to 8/11, about 0.727. A width of 900 points then comes to
    // 655 and is fitted to the page; 1000 comes to 727, over 691.2, and is printed at 73 percent.
    const double smallest = kSmallestText / fontPoints;
    if (width * smallest <= kPrintableWidthPoints) return {.fitToWidth = true, .scalePercent = 100};
    // The next whole percent up, never below 8 pt.
    const int percent = int(smallest * 100);
    return {.fitToWidth = false, .scalePercent = percent + (percent < smallest * 100 ? 1 : 0)};
}

}  // namespace classlist::workbook
