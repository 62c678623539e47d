#pragma once

// Numbers written with decimal commas as spreadsheets write them, with a
// point between each group of three digits: "1.234,5" is 1234.5.

#include <string>

namespace classlist {

// Where `text` starts (after blanks and a sign) with digits grouped in
// threes by points, "1.234" or "12.345.678", the first group 1 to 3
// digits that do not start with 0 and the number not going on with a
// digit, a point or an exponent, removes those points and says so. Any
// other point is left where it stands, and the number read ends there.
bool DropGroupingPoints(std::string& text);

}  // namespace classlist
