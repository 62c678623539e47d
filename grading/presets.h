#pragma once

// The scales that schools use, by name: the window's own, and those of a
// few countries, each with its rounding rule and the published page or
// document it follows (docs/class-lists.md says where schools differ).

#include "grading/scale.h"

#include <optional>
#include <span>
#include <string_view>

namespace grading {

struct Preset {
    std::string_view name;         // "kestavo", "uk-honours", ...
    std::string_view description;  // what it is, in a line
    std::string_view source;       // the page or document it follows
};

// Every preset, the window's first.
std::span<const Preset> Presets();

// The scale of a preset's name, exactly as Presets() writes it; none for
// another name.
std::optional<Scale> PresetScale(std::string_view name);

// The name of the window's scale.
inline constexpr std::string_view kWindowPreset = "kestavo";

}  // namespace grading
