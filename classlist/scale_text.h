#pragma once

// A scale given as a text, as a database's query or a Python call gives
// it: a preset's name, or what a scale file holds; and perhaps a rounding
// rule's text over the scale's own. It reads as kestavo-grade's --scale
// and --rounding read them, and fails with their failures.

#include "classlist/failure.h"
#include "classlist/scale.h"

#include <expected>
#include <optional>
#include <string_view>

namespace classlist {

// What a failure of a scale's text names as its file: "the scale, line 3: ...".
inline constexpr char kScaleTextName[] = "the scale";

// A preset by its name; else the text read as a scale file's contents. A
// text of one line without a separator (",", ";" or a tab) that names no
// preset was meant as a preset's name (NoSuchScale), as --scale takes it.
std::expected<Scale, Failure> ScaleOfText(std::string_view text,
                                          std::optional<std::string_view> rounding);

}  // namespace classlist
