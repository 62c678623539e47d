#pragma once

// What the class-list view says in words of its own: titles, each row's
// state, what it is doing, and what screen readers are told. The words of
// the grading run itself (failures, notes, the summary) are kestavo-grade's
// (classlist/messages.h).

#include "classlist/summary.h"
#include "listview/graded_list.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace listview {

inline constexpr char kListWindowTitle[] = "Class list - Kestavo 1.0";
// A window showing a file: "class.csv - Class list - Kestavo 1.0".
std::string ListWindowTitle(std::string_view path);

// The state of a row in one mark column, in the notes file's words for its
// kinds: "graded", "graded, goes on", "no mark", "excused", "date", "no
// result", "not graded"; "full marks" and "blank" for those rows, and
// "not read" past a run that stopped.
std::string StateText(RowRole role, const RowResults& results);

// The name of a state column: "State", or "State (Test 1)" beside others.
std::string StateColumnName(std::string_view markColumn, std::size_t markColumns);

// While a list is read: "Reading class.csv: 45 %", or its rows so far where
// the share is not known.
std::string ReadingStatus(std::string_view path, std::optional<double> progress, std::size_t rows);
std::string ListingSheetsStatus(std::string_view path);
std::string ReadingStopped(std::string_view path);
std::string ListRead(std::string_view path, std::size_t rows);

// What screen readers are told when a list has been graded: each mark
// column's counts, grades and figures, the grades' signs spoken as words.
std::string GradedAnnouncement(std::string_view markColumn, const classlist::Summary& summary);

inline constexpr char kNotEnoughMemory[] =
    "There is not enough memory to read the whole class list; nothing is written.";
std::string ChangedSinceOpened(std::string_view path);
// "Saved graded.xlsx." with what the run said of the file, and a warning
// where rows may be graded wrong or not at all.
std::string SavedMessage(std::string_view path, bool mayBeWrong);
inline constexpr char kNothingToSave[] = "There is no graded class list to save.";

// The bars' figure of one name of a summary: "A-plus: 3 rows, 10 %".
std::string BarDescription(std::string_view name, std::size_t count, std::size_t graded);

}  // namespace listview
