#include "fuzz/fuzz_check.h"
#include "grading/grading.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using grading::ParseLeadingNumber;
using grading::ParseNumberText;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = ParseNumberText(text);
    if (!value) return 0;
    FUZZ_CHECK(std::isfinite(*value));
    // Every text the strict reader takes is also a typed number of the same value.
    const auto typed = ParseLeadingNumber(text);
    FUZZ_CHECK(typed && *typed == *value && std::signbit(*typed) == std::signbit(*value));
    return 0;
}
