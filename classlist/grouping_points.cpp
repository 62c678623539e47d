/*
 * Tells grouping separators from a decimal one by the digits around them. The number's start is
 * found, its groups are stepped over and what follows is checked before anything is written, so a
 * refusal leaves the text unchanged.
 */
#include "classlist/grouping_points.h"

#include <cstddef>

namespace classlist {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Where the digits after a sign start.
std::size_t NumberStart(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i;
}

std::size_t DigitsFrom(const std::string& text, std::size_t i) {
    std::size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return end - i;
}

// Whatever may follow the last group: not more of a number, but perhaps
// its decimal separator, the other one.
bool EndsNumber(const std::string& text, std::size_t i, char separator) {
    if (i == text.size()) return true;
    const char c = text[i];
    return !IsDigit(c) && c != separator && c != 'e' && c != 'E' && c != 'd' && c != 'D';
}

}  // namespace

bool DropGroupingSeparators(std::string& text, char separator) {
    const std::size_t start = NumberStart(text);
    const std::size_t first = DigitsFrom(text, start);
    // Keeps "0.125" from becoming "0125" when the separator is a point.
    if (first == 0 || first > 3 || text[start] == '0') return false;
    std::size_t i = start + first;
    std::size_t groups = 0;
    // Exactly three digits: "1.2345" counts 4 and is no group; a separator ending the text counts
    // 0.
    while (i < text.size() && text[i] == separator && DigitsFrom(text, i + 1) == 3) {
        i += 4;
        ++groups;
    }
    // "1.234.5" stops at its second point, i = 5, and is refused whole.
    if (groups == 0 || !EndsNumber(text, i, separator)) return false;
    std::string number = text.substr(0, start);
    // For "-1.234,5", start is 1 and i is 6: "-", "1234", then ",5".
    for (std::size_t at = start; at < i; ++at)
        if (text[at] != separator) number += text[at];
    text = number + text.substr(i);
    return true;
}

}  // namespace classlist
