#pragma once

// Numbers written with their digits grouped in threes, as spreadsheets
// write them: with decimal commas, a point between each group ("1.234,5"
// is 1234.5); with the decimal point, a comma ("1,234.5" is 1234.5).

#include <string>

namespace classlist {

// Where `text` starts (after blanks and a sign) with digits grouped in
// threes by `separator`, "1.234" or "12.345.678" with points, "1,000" with
// commas, the first group 1 to 3 digits that do not start with 0 and the
// number not going on with a digit, the separator or an exponent, removes
// those separators and says so. Any other separator is left where it
// stands, and the number read ends there.
bool DropGroupingSeparators(std::string& text, char separator);

// With decimal commas: grouping points.
inline bool DropGroupingPoints(std::string& text) {
    return DropGroupingSeparators(text, '.');
}

// With the decimal point: grouping commas.
inline bool DropGroupingCommas(std::string& text) {
    return DropGroupingSeparators(text, ',');
}

}  // namespace classlist
