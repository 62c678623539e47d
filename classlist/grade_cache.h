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

    // Laid out for a look-up that finds it: what tells that it holds the
    // texts fills its first cache line, and what the caller reads of a row
    // graded before, the start of `graded`, the next one.
    struct alignas(64) Entry {
        bool filled = false;  // false: the caller grades into it
        // The texts it holds, kept by the cache.
        unsigned char markSize = 0, keySize = 0;
        bool hasFullMark = false;
        std::uint64_t filling = 0;    // other for each filling; 0 where not kept
        char key[kMaxKeyBytes] = {};  // the mark's bytes, then the full mark's
        MarkGrade graded;             // what `outcome` gives the row; its texts are outcome's
        grading::GradingOutcome outcome;

        bool holds(std::string_view mark, const std::string_view* fullMark) const;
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

    Entry* set(std::size_t set);

    // The entries' memory is taken whole, and each set's entries made at
    // its first use: a list of few distinct marks touches the memory of
    // the sets it uses only.
    Entry* entries_ = nullptr;
    std::vector<unsigned char> sets_;  // each set's state
    Entry spare_;                      // for what is not kept
    std::uint64_t fillings_ = 0;
};

}  // namespace classlist
