/*
 * Reads arbitrary bytes with ParseLeadingNumber twice, as given and with blanks removed, and
 * aborts unless both readings agree.
 */
#include "fuzz/fuzz_check.h"
#include "grading/grading.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using grading::ConversionError;
using grading::ParseLeadingNumber;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = ParseLeadingNumber(text);
    // A text without digits reads as 0, so only a magnitude beyond the largest double fails.
    if (value)
        FUZZ_CHECK(std::isfinite(*value));
    else
        FUZZ_CHECK(value.error() == ConversionError::OutOfRange);

    // Blanks are ignored wherever they stand, so removing them changes nothing.
    std::string compact;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n') compact.push_back(c);
    const auto again = ParseLeadingNumber(compact);
    FUZZ_CHECK(value.has_value() == again.has_value());
    // Signs are compared separately because -0.0 == 0.0; "- 0" and "-0" must both give -0.0.
    if (value) FUZZ_CHECK(std::signbit(*value) == std::signbit(*again) && *value == *again);
    return 0;
}
