#pragma once

// FormatGeneral without allocating, for the engine's own hot path; not part
// of the public interface.

#include <cstddef>

namespace grading {

// Room for every text FormatGeneral writes ("-1.23456789012346E-308" and the
// like) with margin.
inline constexpr std::size_t kFormatBufferSize = 32;

// Writes FormatGeneral's text into `out`, which holds kFormatBufferSize
// chars, and returns its length.
std::size_t FormatGeneralTo(char* out, double value);

}  // namespace grading
