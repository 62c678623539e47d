#include "classlist/mark_text.h"

#include <cstddef>
#include <string>

namespace classlist {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The bytes of the blank at `i`, 0 where none stands there: the engine's
// blanks (space, tab, line feed), a carriage return, and the no-break
// spaces that spreadsheets write before "%" (U+00A0, U+202F in UTF-8).
std::size_t BlankAt(std::string_view text, std::size_t i) {
    if (i >= text.size()) return 0;
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return 1;
    if (c != '\xC2' && c != '\xE2') return 0;
    const std::string_view rest = text.substr(i);
    return rest.starts_with("\xC2\xA0") ? 2 : rest.starts_with("\xE2\x80\xAF") ? 3 : 0;
}

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
    for (std::size_t blank; (blank = BlankAt(text, i)) > 0;) i += blank;
    return i;
}

std::size_t DigitsEnd(std::string_view text, std::size_t i) {
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i;
}

bool IsSign(std::string_view text, std::size_t i) {
    return i < text.size() && (text[i] == '+' || text[i] == '-');
}

// Where the number that starts `read` ends, read strictly: [sign] digits
// [. digits] [exponent], no blank inside but after the sign; kNone where
// that finds no digit (". 5", which the engine reads as 0.5).
std::size_t NumberEnd(std::string_view read) {
    std::size_t i = SkipBlanks(read, 0);
    if (IsSign(read, i)) i = SkipBlanks(read, i + 1);
    const std::size_t whole = DigitsEnd(read, i);
    bool digits = whole > i;
    i = whole;
    if (i < read.size() && read[i] == '.') {
        const std::size_t fraction = DigitsEnd(read, i + 1);
        digits = digits || fraction > i + 1;
        i = fraction;
    }
    if (!digits) return kNone;
    if (i < read.size() && (read[i] == 'e' || read[i] == 'E' || read[i] == 'd' || read[i] == 'D')) {
        const std::size_t from = IsSign(read, i + 1) ? i + 2 : i + 1;
        const std::size_t exponent = DigitsEnd(read, from);
        if (exponent > from) i = exponent;  // else the letter goes on
    }
    return i;
}

// A run of `least` to `most` digits at `i`, no more: where it ends, or kNone.
std::size_t DigitRun(std::string_view text, std::size_t i, std::size_t least, std::size_t most) {
    const std::size_t end = DigitsEnd(text, i);
    return end - i >= least && end - i <= most ? end : kNone;
}

bool IsDateSeparator(char c) {
    return c == '/' || c == '-' || c == '.';
}

unsigned ValueOf(std::string_view text, std::size_t from, std::size_t to) {
    unsigned value = 0;
    for (std::size_t i = from; i < to; ++i) value = value * 10 + unsigned(text[i] - '0');
    return value;
}

bool IsDay(unsigned value) {
    return value >= 1 && value <= 31;
}

bool IsMonth(unsigned value) {
    return value >= 1 && value <= 12;
}

// Three groups of digits, separated twice by the same character: a year of
// 4 digits, a month and a day; or a day and a month (either way round) and a
// year of 2 or 4 digits.
std::size_t DateEnd(std::string_view text, std::size_t i) {
    const std::size_t first = DigitRun(text, i, 1, 4);
    if (first == kNone || first - i == 3 || first >= text.size()) return kNone;
    const char separator = text[first];
    if (!IsDateSeparator(separator)) return kNone;
    const std::size_t second = DigitRun(text, first + 1, 1, 2);
    if (second == kNone || second >= text.size() || text[second] != separator) return kNone;
    const unsigned a = ValueOf(text, i, first), b = ValueOf(text, first + 1, second);
    if (first - i == 4) {
        const std::size_t day = DigitRun(text, second + 1, 1, 2);
        return day != kNone && IsMonth(b) && IsDay(ValueOf(text, second + 1, day)) ? day : kNone;
    }
    const std::size_t year = DigitRun(text, second + 1, 2, 4);
    if (year == kNone || year - second - 1 == 3) return kNone;
    return IsDay(a) && IsDay(b) && (IsMonth(a) || IsMonth(b)) ? year : kNone;
}

// Minutes or seconds: ":" and two digits, 00 to 59.
std::size_t SixtiethsAfter(std::string_view text, std::size_t i) {
    if (i >= text.size() || text[i] != ':') return kNone;
    const std::size_t end = DigitRun(text, i + 1, 2, 2);
    return end != kNone && text[i + 1] <= '5' ? end : kNone;
}

std::size_t TimeEnd(std::string_view text, std::size_t i) {
    const std::size_t hours = DigitRun(text, i, 1, 3);
    if (hours == kNone) return kNone;
    std::size_t end = SixtiethsAfter(text, hours);
    if (end == kNone) return kNone;
    if (const std::size_t seconds = SixtiethsAfter(text, end); seconds != kNone) {
        end = seconds;
        if (end + 1 < text.size() && text[end] == '.' && IsDigit(text[end + 1]))
            end = DigitsEnd(text, end + 1);
    }
    const std::size_t half = SkipBlanks(text, end);
    if (half + 1 < text.size() && (text[half + 1] == 'm' || text[half + 1] == 'M') &&
        (text[half] == 'a' || text[half] == 'A' || text[half] == 'p' || text[half] == 'P'))
        end = half + 2;
    return end;
}

// After a date: the time of a date and time, where one follows.
std::size_t DateTimeEnd(std::string_view text, std::size_t date) {
    const bool t = date < text.size() && text[date] == 'T';
    const std::size_t from = t ? date + 1 : SkipBlanks(text, date);
    const std::size_t time = TimeEnd(text, from);
    if (time == kNone) return t ? kNone : date;
    return time < text.size() && text[time] == 'Z' ? time + 1 : time;
}

}  // namespace

bool GoesOnAfterNumber(std::string_view read) {
    const std::size_t end = NumberEnd(read);
    if (end == kNone) return true;
    std::size_t i = SkipBlanks(read, end);
    if (i < read.size() && read[i] == '%') i = SkipBlanks(read, i + 1);
    return i != read.size();
}

bool CommaReadsTheSame(std::string_view typed) {
    const std::size_t comma = NumberEnd(typed);
    if (comma == kNone || comma >= typed.size() || typed[comma] != ',') return false;
    std::size_t zeros = comma + 1;
    while (zeros < typed.size() && typed[zeros] == '0') ++zeros;
    if (zeros - comma - 1 < 1 || zeros - comma - 1 > 2) return false;
    if (zeros < typed.size() && IsDigit(typed[zeros])) return false;
    std::string asPoint(typed);
    asPoint[comma] = '.';
    return !GoesOnAfterNumber(asPoint);
}

bool ReadsAsDateOrTime(std::string_view typed) {
    const std::size_t start = SkipBlanks(typed, 0);
    std::size_t end = DateEnd(typed, start);
    end = end != kNone ? DateTimeEnd(typed, end) : TimeEnd(typed, start);
    return end != kNone && SkipBlanks(typed, end) == typed.size();
}

}  // namespace classlist
