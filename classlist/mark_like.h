#pragma once

// Which column of a header looks most like the one a run asked for and did
// not find, so that the message can suggest it: `--mark Punkte`.
//
// A column is never suggested where the run takes it already, where its
// header is one of the added result columns ("Percentage", "Grade (Test
// 1)"), or where a word of its header says that it holds something else: a
// name, an ID or number, a date, a class or group, a comment; for marks, a
// full mark too ("Out of", "Max", "Points Possible"). Of the others:
// - a column whose header holds a word for what is wanted (kMarkWords,
//   kFullMarkWords; in English, German, French, Spanish, Italian and
//   Dutch) is suggested unless the data rows looked at hold more texts than
//   numbers in it (a "Note" of remarks);
// - for marks, without such a word, a column whose data rows hold numbers
//   from 0 to 1000 more often than anything else (empty cells aside);
// the first of those with a word, else the one with the most such numbers,
// the leftmost of equals. Where none is, nothing is suggested.

#include "classlist/rows.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace classlist {

class MarkLikeColumns {
  public:
    enum class Wanted { Marks, FullMarks };
    // The data rows looked at, at most: a few show what a column holds.
    static constexpr std::size_t kRows = 20;

    // `header`: the header's texts; `taken`: the columns the run takes.
    MarkLikeColumns(std::span<const std::string> header, Wanted wanted,
                    std::span<const std::size_t> taken);

    // A row under the header; blank rows do not count.
    void look(const Row& row);
    bool lookedEnough() const { return looked_ >= kRows; }
    // The column to suggest, counted from 0.
    std::optional<std::size_t> best() const;

  private:
    struct Column {
        bool excluded = false;
        bool named = false;         // its header holds a word for what is wanted
        std::size_t numbers = 0;    // data cells that hold a number from 0 to 1000
        std::size_t otherwise = 0;  // data cells that hold anything else, empty ones aside
    };
    bool suggestible(const Column& column) const;

    Wanted wanted_;
    std::vector<Column> columns_;
    std::size_t looked_ = 0;
};

}  // namespace classlist
