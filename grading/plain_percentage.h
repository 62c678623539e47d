#pragma once

// The window's percentage of a mark and full mark typed as plain decimals,
// found by integer arithmetic: the same numbers and texts that the engine's
// double steps give, or none where this cannot be decided exactly. Internal
// to the engine (PreparedScale::evaluate, evaluatePlain); not part of the
// public interface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace grading {

// Room for every display PlainPercentage writes ("99999999.99 %").
inline constexpr std::size_t kPlainDisplaySize = 16;

struct PlainPercentage {
    double mark = 0, fullMark = 0;    // as read
    double percentage = 0;            // to 15 significant digits
    double shown = 0;                 // rounded half to even to two places
    char display[kPlainDisplaySize];  // "66.67 %", displaySize of them written
    std::uint8_t displaySize = 0;
};

// Takes a mark and a full mark that are digits with at most one point and
// nothing else (at most 19 digits, a number below 2^53, a full mark not 0),
// whose quotient lies from 10^-5 to below 10^6. None for any other texts,
// and where the quotient's 15-digit rounding or the display's two-place
// rounding falls on an exact tie: the engine decides those.
std::optional<PlainPercentage> PlainPercentageOf(std::string_view markText,
                                                 std::string_view fullMarkText);

}  // namespace grading
