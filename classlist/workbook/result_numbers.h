#pragma once

// The results as a workbook holds them: a percentage as the fraction that
// a percent format shows ("87 %" is 0.87), in the format of as many
// decimals as the window's text has.

#include <cstddef>
#include <optional>
#include <string_view>

namespace classlist::workbook {

// The decimals of a percentage text such as "66.67 %" or "87,5 %"; none
// for a text that no number format shows the same way.
std::optional<std::size_t> PercentDecimals(std::string_view text);

// A percentage as the fraction it stands for, the double nearest to the
// decimal that the percentage's digits make: 66.67 % is 0.6667, not
// 66.67 / 100 (0.6667000000000001).
double Fraction(double percent);

}  // namespace classlist::workbook
