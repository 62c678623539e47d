#pragma once

// What a typed mark is beside the number the window reads in it: a number
// and nothing more, a number that the text goes on after ("28/40", "3 5",
// "4O"), or a date or a time, which is no mark at all. The grading itself
// stays the window's: these only say when its reading may be wrong.

#include <string_view>

namespace classlist {

// Whether `read`, a text as the engine reads it (the point as the decimal
// point) that starts with a number, goes on after that number: anything but
// blanks around [sign] digits [. digits] [e|E|d|D [sign] digits] and one "%"
// after it ("87 %"). A blank inside the number counts as going on ("3 5",
// which the window reads as 35); blanks after the sign do not.
bool GoesOnAfterNumber(std::string_view read);

// With the decimal point: whether the number of `typed` stops at a comma
// that one or two zeros follow, and the text is a number and nothing more
// with that comma read as the point ("7,0", "85,00 %"): both readings give
// the same number, and no other reading of the comma (a thousands
// separator, "1,000") is likely.
bool CommaReadsTheSame(std::string_view typed);

// Whether `typed`, blanks around it aside, is a date, a time of day or a
// duration, as spreadsheets export them:
// - a date: day, month and year (or month, day and year) of 1 or 2, 1 or 2,
//   and 2 or 4 digits, or a year of 4 digits, a month and a day of 1 or 2,
//   separated twice by the same "/", "-" or ".", the month 1 to 12 and the
//   day 1 to 31: "01/03/2024", "1/3/24", "01.03.2024", "2024-03-01";
// - a time: hours of 1 to 3 digits, then ":" and two digits of minutes,
//   then perhaps ":" and two digits of seconds with a fraction, then
//   perhaps "am" or "pm", minutes and seconds below 60: "12:30",
//   "12:30:15", "9:05 pm", "125:00";
// - a date then a time, after blanks or a "T", perhaps ending in "Z":
//   "2024-03-01 12:30:00", "2024-03-01T12:30Z".
// No plain decimal is one: "12.5", "1.234,5", "1.234.567" and "28/40" are not.
bool ReadsAsDateOrTime(std::string_view typed);

}  // namespace classlist
