#pragma once

// What a class-list run says in words: its failures, its notes on the rows
// and the summary table, as kestavo-grade writes them after its name on
// standard error. Every program that shows a run (kestavo-grade, the
// window's class-list view) says them in these same words.

#include "classlist/class_list.h"
#include "classlist/failure.h"
#include "classlist/summary.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace classlist {

// The program whose words these are; a message stands after "kestavo-grade: ".
inline constexpr char kProgramName[] = "kestavo-grade";

// Whether a long message is broken into lines for an 80-column terminal
// (after the program's name), or left one line for a window to wrap.
enum class LineBreaks { Terminal, None };

// Why the run stopped. `input` is the class list as given ("-" is standard input).
std::string FailureMessage(const Failure& failure, const std::string& input,
                           LineBreaks breaks = LineBreaks::Terminal);

// One line of what a finished run says about its rows.
struct OutcomeNote {
    std::string text;
    // Rows that may be graded wrong, or not at all (the exit status 1); the
    // others kestavo-grade leaves out with --quiet.
    bool mayBeWrong = false;
};

// Every note of a finished run, in the order kestavo-grade says them.
// `header`: the list has one (else a longer row is longer than the first).
std::vector<OutcomeNote> OutcomeNotes(const Outcome& outcome, bool header);

// The summary table of one mark column as --summary writes it: a headline,
// a bar for each grade and each class, and the figures; each line ends in
// "\n".
std::string SummaryText(const std::string& column, const Summary& summary);

// The percentages' figures of a summary: "lowest 40 %, highest 98 %, mean
// 71.2 %, median 72 %", or "none graded".
std::string PercentageFigures(const Summary& summary);

// "87.5 %": a percentage as the summary writes it.
std::string PercentText(double value);

// `text` in lines of at most 80 columns (a word longer than that alone on
// its line, whole), each after `indent` blanks but the first, which starts
// at `firstIndent`.
std::string Wrapped(std::string_view text, std::size_t indent, std::size_t firstIndent);

// `text` with blanks after it (or before it, `right`) up to `width` bytes.
std::string Padded(std::string text, std::size_t width, bool right = false);

}  // namespace classlist
