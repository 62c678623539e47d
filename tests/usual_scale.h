#pragma once

// The usual grade scale as the window's design gives it, written out once
// for every test: the threshold boxes in cascade order, the lowest marks
// they start with.

#include <array>
#include <cstddef>

namespace kestavo::testing {

inline constexpr std::size_t kThresholdCount = 11;

inline constexpr std::array<const char*, kThresholdCount> kThresholdBoxes = {
    "txtAplus", "txtA", "txtAminus", "txtBplus", "txtB", "txtBminus",
    "txtCplus", "txtC", "txtCminus", "txtDplus", "txtD"};
inline constexpr std::array<const char*, kThresholdCount> kDefaultMarks = {
    "97", "90", "87", "83", "80", "77", "73", "70", "67", "63", "60"};

}  // namespace kestavo::testing
