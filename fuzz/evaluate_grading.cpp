#include "fuzz/fuzz_check.h"
#include "grading/grading.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

using grading::EvaluateGrading;
using grading::GradingInput;

// Input: the mark, the full mark and the eleven thresholds, separated by NUL
// bytes; missing fields are empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const auto next = [&rest] {
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        const std::string_view field = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        return std::string(field);
    };
    GradingInput input;
    input.markText = next();
    input.fullMarkText = next();
    for (auto& threshold : input.thresholdTexts) threshold = next();

    const auto outcome = EvaluateGrading(input);
    if (outcome.percentageDisplay) FUZZ_CHECK(outcome.percentageDisplay->ends_with(" %"));
    if (outcome.grade) {
        FUZZ_CHECK(outcome.percentageDisplay.has_value());
        const auto& scale = grading::GetGradeScale();
        const bool known =
            outcome.grade->gradeLetter == scale.failingRow.letter ||
            std::any_of(scale.passingRows.begin(), scale.passingRows.end(),
                        [&](const auto& row) { return row.letter == outcome.grade->gradeLetter; });
        FUZZ_CHECK(known);
    }
    FUZZ_CHECK(EvaluateGrading(input).grade.has_value() == outcome.grade.has_value());
    return 0;
}
