#pragma once

// What both workbook writers make of a cell: whether a list's text is a
// number a spreadsheet keeps, how a percentage is stored and shown, and
// how wide a text prints, so that a column is as wide as its texts.

#include <cstddef>
#include <optional>
#include <string_view>

namespace classlist::workbook {

// Characters, not bytes, of UTF-8 text.
std::size_t Characters(std::string_view text);

// The length of the UTF-8 character at the start of `text` that XML may
// hold, or 0 for bytes that are none (a CSV list may hold any bytes): a
// NUL, a byte of no character, a surrogate or a noncharacter.
std::size_t CharacterLength(std::string_view text);

// The decimals of a percentage text such as "66.67 %" or "87,5 %"; none
// for a text that no number format of at most `most` decimals shows the
// same way. (The window's percentages have two at most; a rounding rule's
// up to six.)
std::optional<std::size_t> PercentDecimals(std::string_view text, std::size_t most = 2);

// A percentage as the fraction it stands for, the double nearest to the
// decimal that the percentage's digits make: 66.67 % is 0.6667, not
// 66.67 / 100 (0.6667000000000001).
double Fraction(double percent);

// A text that is a plain decimal number, as a spreadsheet takes it when
// typed: "34.8", "-2", "13.0", not "007" (a code), "1e5", "5." or "S0001".
// Only numbers of at most 15 significant digits, which a workbook keeps.
std::optional<double> PlainNumber(std::string_view text);
// With decimal commas, a text read as the marks are: grouping points
// dropped and the comma as the point, "1.234,5" as 1234.5, "34,8" as 34.8.
std::optional<double> PlainNumber(std::string_view text, bool decimalComma);

// How wide `text` prints in a proportional sans-serif font, in ems of the
// font's size: Arial's widths (Liberation Sans's; Calibri and Carlito are
// narrower) and a sixth more, for DejaVu Sans, which stands in for a font
// that is missing on Linux; a bold text a tenth wider still. The widest
// line counts. Never less than the text needs, so that a column of this
// width shows it whole.
double TextWidth(std::string_view text, bool bold);

}  // namespace classlist::workbook

namespace classlist::workbook {

// How a sheet prints on a landscape page: at its own size where it fits
// the page's width, shrunk to the width where the text stays at 8 pt or
// more, else at the scale that keeps it at 8 pt, its columns running onto
// more pages (each with the header row and the first column again).
struct PrintFit {
    bool fitToWidth = false;
    int scalePercent = 100;  // where not fitted to the width
};

// The width a landscape page prints, in points: US Letter's, the narrower
// of the usual papers (A4 is wider), less margins of 0.7 inches.
inline constexpr double kPrintableWidthPoints = 691.2;  // (11 - 2 * 0.7) * 72

// `width`: the printed width of the sheet's columns at full size, in
// points; `fontPoints`: the size of its text.
PrintFit PrintFitOf(double width, double fontPoints);

}  // namespace classlist::workbook
