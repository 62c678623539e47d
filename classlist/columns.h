#pragma once

// The columns of a class list: finding the ones a request names, and
// naming the ones a run adds.

#include "classlist/failure.h"
#include "classlist/rows.h"
#include "grading/scale.h"

#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace classlist {

inline constexpr std::size_t kNoColumn = std::size_t(-1);

// The names of the five added columns, as the header gets them.
inline constexpr std::array<const char*, 5> kResultColumns = {"Percentage", "Grade", "CGPA",
                                                              "Comment", "Class"};

std::string_view TrimBlanks(std::string_view text);

// Header names compare without case (ASCII letters) and surrounding blanks.
bool SameName(std::string_view a, std::string_view b);

// The index of a column, by a header's name first, else by its 1-based
// number; a failure lists the header's columns. A name that two columns
// hold is MarkColumnTwice: the user picks one by its number.
std::expected<std::size_t, Failure> FindColumn(std::string_view wanted, const Row& header);

// Whether a cell of the row holds the name, as FindColumn compares it.
bool HoldsName(const Row& row, std::string_view wanted);

// Whether a column as given is a 1-based number, not a name.
bool IsColumnNumber(std::string_view wanted);

// A column given by its number, where there is no header to name it.
std::expected<std::size_t, Failure> NumberedColumn(std::string_view wanted);

// The five names of each mark column's results, in order. Plain names
// where one mark column is graded and none of them is a header already;
// else each carries its mark column's header: "Percentage (Test 1)". A name
// that is still taken gets a number as well: "Percentage (Test 1, 2)".
std::vector<std::string> AddedNames(std::span<const Cell> header,
                                    std::span<const std::size_t> markColumns);
// The same with the result columns' names a scale gives (ResultColumnNames).
std::vector<std::string> AddedNames(std::span<const Cell> header,
                                    std::span<const std::size_t> markColumns,
                                    std::span<const std::string> resultNames);

// The names a course total adds, `resultNames` with the total's name first:
// plain where the header holds none of them, else each saying whose they
// are, "Total (course total)", "Grade (course total)", with a number where
// that is taken too.
std::vector<std::string> AddedTotalNames(std::span<const Cell> header,
                                         std::span<const std::string> resultNames);

// The names of the result columns a scale gives, in order: `first` (the
// percentage, or a course total's name), "Grade", then its points' column
// ("CGPA" for the window's), "Comment" and "Class", each where it has them.
// The window's scale gives kResultColumns.
std::vector<std::string> ResultColumnNames(const grading::Scale& scale,
                                           std::string_view first = kResultColumns[0]);

}  // namespace classlist
