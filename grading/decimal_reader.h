#pragma once

// The one reader of decimal texts into doubles, the same on every platform:
// it reads as std::from_chars does (correctly rounded, locale-independent,
// ties to even) and fails as it does, also where a standard library has no
// floating-point from_chars of its own.

#include <charconv>

namespace grading {

// Reads [first, last) as std::from_chars(first, last, value, format) would:
// on success `value` is the nearest double; a magnitude beyond the largest
// double, or a non-zero number that rounds to zero, fails with
// errc::result_out_of_range and leaves `value` as it was; no number at all
// fails with errc::invalid_argument. Only fixed, scientific and general are
// taken as formats.
std::from_chars_result ReadDecimal(const char* first, const char* last, double& value,
                                   std::chars_format format = std::chars_format::general);

}  // namespace grading
