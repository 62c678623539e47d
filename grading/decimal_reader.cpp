#include "grading/decimal_reader.h"

#include <fast_float/fast_float.h>

#include <cmath>

namespace grading {
namespace {

fast_float::chars_format FastFloatFormat(std::chars_format format) {
    switch (format) {
        case std::chars_format::fixed:
            return fast_float::chars_format::fixed;
        case std::chars_format::scientific:
            return fast_float::chars_format::scientific;
        default:
            return fast_float::chars_format::general;
    }
}

// fast_float reports success with an infinity for a magnitude beyond the
// largest double and with a zero for a non-zero number below the smallest;
// the standard reports both as out of range. Texts that spell "inf" or zero
// digits alone are read, not out of range.
bool BeyondRange(const char* first, const char* end, double read) {
    if (*first == '-') ++first;
    if (std::isinf(read)) return *first != 'i' && *first != 'I';
    if (read != 0.0) return false;
    for (const char* c = first; c != end && *c != 'e' && *c != 'E'; ++c)
        if (*c >= '1' && *c <= '9') return true;
    return false;
}

}  // namespace

std::from_chars_result ReadDecimal(const char* first, const char* last, double& value,
                                   std::chars_format format) {
    double read = 0.0;
    const auto result = fast_float::from_chars(first, last, read, FastFloatFormat(format));
    if (result.ec != std::errc()) return {result.ptr, result.ec};
    if (BeyondRange(first, result.ptr, read)) return {result.ptr, std::errc::result_out_of_range};
    value = read;
    return {result.ptr, std::errc()};
}

}  // namespace grading
