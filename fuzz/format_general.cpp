#include "fuzz/fuzz_check.h"
#include "grading/format_general_to.h"
#include "grading/grading.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using grading::FormatGeneral;
using grading::ParseNumberText;
using grading::RoundHalfEven;

// Input: eight bytes of a double, then optionally a byte of decimal places.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    if (!std::isfinite(value)) return 0;

    const std::string text = FormatGeneral(value);
    FUZZ_CHECK(!text.empty() && text.size() < grading::kFormatBufferSize);
    const auto back = ParseNumberText(text);
    if (back) {
        // A 15-digit value writes itself again, where doubles still hold 15
        // digits.
        if (std::isnormal(*back)) FUZZ_CHECK(FormatGeneral(*back) == text);
        FUZZ_CHECK(std::fabs(*back - value) <= std::fabs(value) * 1e-14);
    } else {
        FUZZ_CHECK(std::fabs(value) > 1.7976931348623e308);
    }

    const int places = size > sizeof(double) ? data[sizeof(double)] : 2;
    const double rounded = RoundHalfEven(value, places);
    FUZZ_CHECK(std::isfinite(rounded));
    if (std::fabs(value) >= 0x1p52)
        FUZZ_CHECK(rounded == value);
    else if (places <= 20) {
        // Nearest multiple, then nearest double to it.
        const double ulp = std::fabs(std::nextafter(value, 0.0) - value) * 2;
        FUZZ_CHECK(std::fabs(rounded - value) <= 0.5000001 * std::pow(10.0, -places) + ulp);
    }
    return 0;
}
