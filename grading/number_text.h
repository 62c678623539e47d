#pragma once

// The four conversions between numbers and text that grading relies on.
// All of them are locale-independent: "." is the decimal point whatever the
// process locale says, and nothing here reads or writes through the C locale.

#include <expected>
#include <string>
#include <string_view>

namespace grading {

enum class ConversionError { NotANumber, OutOfRange };

template <class T>
using Converted = std::expected<T, ConversionError>;

// Reads the number at the start of a typed text. Spaces, tabs and line feeds
// are ignored wherever they stand; the longest leading run of the form
// [sign] digits-with-one-point [E|e|D|d [sign] digits] is read, and the rest
// of the text is ignored. A text without a leading number reads 0. Fails only
// with OutOfRange, for a magnitude beyond the largest double; a number too
// small for a double reads as its nearest double (0 with its sign).
Converted<double> ParseLeadingNumber(std::string_view text);

// Whether a typed text holds a number where ParseLeadingNumber looks for
// one: a digit after blanks, a sign and a point. Without one, a text reads 0.
bool StartsWithNumber(std::string_view text);

// Writes a finite double with at most 15 significant digits: plain form for
// decimal exponents -4 to 14 ("85.5", "0.0001"), "1.5E+15" above, "1E-05"
// below. Zeros of either sign give "0". A non-finite value (which the
// grading rules never pass) gives "inf", "-inf" or "nan", texts that
// ParseNumberText refuses.
std::string FormatGeneral(double value);

// Reads back a text of the form FormatGeneral writes: ["-"] digits ["." digits]
// ["E" sign digits]. Any other text fails as NotANumber; a magnitude beyond
// the largest double fails as OutOfRange.
Converted<double> ParseNumberText(std::string_view text);

// Rounds to `places` decimal places, deciding by the exact binary value of
// `value`; an exact half goes to the even digit. Negative counts are taken as
// 0. Never overflows: values of magnitude 2^52 or more, and non-finite values,
// come back unchanged.
double RoundHalfEven(double value, int places);

}  // namespace grading
