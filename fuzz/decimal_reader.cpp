#include "grading/decimal_reader.h"
#include "fuzz/fuzz_check.h"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The decimal reader reads every text as the standard library's from_chars:
// the same end, the same failure kind, the same bits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* const first = reinterpret_cast<const char*>(data);
    for (const auto format :
         {std::chars_format::general, std::chars_format::fixed, std::chars_format::scientific}) {
        double expected = 1.5, actual = 1.5;
        const auto byStandard = std::from_chars(first, first + size, expected, format);
        const auto byReader = grading::ReadDecimal(first, first + size, actual, format);
        FUZZ_CHECK(byReader.ptr == byStandard.ptr);
        FUZZ_CHECK(byReader.ec == byStandard.ec);
        FUZZ_CHECK(std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected));
    }
    return 0;
}
