#pragma once

// What one mark column's requests were graded to, kept for the rows that
// ask the same again. A list holds few distinct marks (a test marked in
// tenths out of 40 has 401), so that most rows are graded once per run.

#include "classlist/mark_grade.h"
#include "grading/grading_rules.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace classlist {

// A bounded table: sets of kWays entries, each set replaced in turn.
// Memory stays the same whatever the list holds, a list where every mark
// differs included; texts longer than kMaxKeyBytes are never kept.
class GradeCache {
  public:
    static constexpr std::size_t kSets = 1024;  // for a run of one mark column
    static constexpr std::size_t kWays = 4;
    static constexpr std::size_t kMaxKeyBytes = 48;
    static constexpr std::uint32_t kFilled = 1u << 24;  // in an entry's shape

    // Laid out for a look-up that finds it: what tells that it holds the
    // texts, and what the caller reads of a row graded before (the start
    // of `graded`), fill its first cache line.
    struct alignas(64) Entry {
        // Each text as one word (TextWord); the bytes of a longer one are in `key` too.
        std::uint64_t markWord = 0, fullMarkWord = 0;
        // The texts' sizes, whether there is a full mark, whether it is filled.
        std::uint32_t shape = 0;
        MarkGrade graded;             // what `outcome` gives the row; its texts are outcome's
        std::uint64_t filling = 0;    // other for each filling; 0 where not kept
        char key[kMaxKeyBytes] = {};  // the mark's bytes, then the full mark's
        grading::GradingOutcome outcome;

        // false: the caller grades into it.
        bool filled() const { return (shape & kFilled) != 0; }
        void markFilled() { shape |= kFilled; }
    };
    // The sets of each column's table where a run grades `columns` mark
    // columns: together no more than kSets, and at least 16 each.
    static std::size_t SetsFor(std::size_t columns);

    // With no sets nothing is kept: every request is graded afresh.
    explicit GradeCache(std::size_t sets);

    // The entry of these texts (no full mark: none from the row), filled
    // where they were graded before. It stays valid until the next call.
    Entry& find(std::string_view mark, const std::string_view* fullMark);

    ~GradeCache();
    GradeCache(const GradeCache&) = delete;
    GradeCache& operator=(const GradeCache&) = delete;
    GradeCache(GradeCache&& other) noexcept;
    GradeCache& operator=(GradeCache&&) = delete;

  private:
    static constexpr unsigned char kBuilt = 0x80;  // in a set's state, beside its next victim

    struct Wanted;
    static bool Holds(const Entry& entry, const Wanted& wanted);

    Entry* set(std::size_t set);
    void build(std::size_t set);

    // The entries' memory is taken whole, and each set's entries made at
    // its first use: a list of few distinct marks touches the memory of
    // the sets it uses only.
    Entry* entries_ = nullptr;
    std::vector<unsigned char> sets_;  // each set's state
    Entry spare_;                      // for what is not kept
    std::uint64_t fillings_ = 0;
};

}  // namespace classlist
