/*
 * Counts the decimals a percentage's text shows, and turns a percentage into its fraction of 1.
 */
#include "classlist/workbook/result_numbers.h"

#include <charconv>
#include <string_view>

namespace classlist::workbook {

std::optional<std::size_t> PercentDecimals(std::string_view text) {
    if (text.ends_with(" %")) text.remove_suffix(2);
    const std::size_t point = text.find_first_of(".,");
    if (text.find_first_of("Ee") != std::string_view::npos) return std::nullopt;
    // "87.50 %" without its sign has 5 characters and the point at 2: 5 - 2 - 1 = 2 decimals.
    const std::size_t decimals = point == std::string_view::npos ? 0 : text.size() - point - 1;
    if (decimals > 2) return std::nullopt;
    return decimals;
}

double Fraction(double percent) {
    // Works on the decimal text, so that the result is the double nearest to the shifted decimal:
    // 87.5 is written "8.75e+01", becomes "8.75e-1" and reads as 0.875.
    char text[48];
    char* end = std::to_chars(text, text + sizeof text, percent, std::chars_format::scientific).ptr;
    const std::string_view written(text, std::size_t(end - text));
    const std::size_t e = written.find('e');
    int exponent = 0;
    // The plus sign is stepped over because std::from_chars does not accept one.
    std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1), end, exponent);
    char* at = std::to_chars(text + e + 1, text + sizeof text, exponent - 2).ptr;
    double fraction = 0;
    std::from_chars(text, at, fraction);
    return fraction;
}

}  // namespace classlist::workbook
