#pragma once

// What a run's requests were graded to, kept for the rows that ask the
// same again. A list holds few distinct marks (a test marked in tenths out
// of 40 has 401), so that most rows are graded once per run. A grade is a
// function of the mark's and full mark's texts alone (the scale and the
// reading of the texts are the run's), so that every mark column of a run
// may share one table.

#include "classlist/mark_grade.h"
#include "grading/grading_rules.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    static constexpr std::size_t kSets = 1024;        // for a run of one mark column
    static constexpr std::size_t kSharedSets = 2048;  // shared by several
    static constexpr std::size_t kWays = 4;
    static constexpr std::size_t kMaxKeyBytes = 48;
    static constexpr std::uint16_t kFilled = 1u << 13;  // in an entry's shape

    // Laid out for a look-up that finds it: what tells that it holds the
    // texts, and what the caller reads of a row graded before (the start
    // of `graded`: its results' state and written text), fill its first
    // cache line.
    struct alignas(64) Entry {
        // Each text as one word (TextWord, FullMarkWord); the bytes of a
        // longer one are in `key` too.
        std::uint64_t markWord = 0;
        std::uint32_t fullMarkWord = 0;
        // The texts' sizes, whether there is a full mark, whether it is filled.
        std::uint16_t shape = 0;
        bool noted = false;           // a note names the row (MarkGrader)
        MarkGrade graded;             // what `outcome` gives the row; its texts are outcome's
        std::uint64_t filling = 0;    // other for each filling; 0 where not kept
        char key[kMaxKeyBytes] = {};  // the mark's bytes, then the full mark's
        grading::GradingOutcome outcome;
        // The percentage's text of a request graded by the integer path
        // alone, which `graded` refers to: `outcome` holds its figures only.
        char display[grading::PlainGrade::kDisplaySize] = {};

        // false: the caller grades into it.
        bool filled() const { return (shape & kFilled) != 0; }
        void markFilled() { shape |= kFilled; }
    };
    // The sets of each column's table where a run grades `columns` mark
    // columns: together no more than kSets, and at least 16 each.
    static std::size_t SetsFor(std::size_t columns);

    // With no sets nothing is kept: every request is graded afresh.
    explicit GradeCache(std::size_t sets);

    // The entry of these texts, filled where they were graded before: the
    // full mark a row's cell (`cell`), or else the column's own (empty
    // where the table is the column's alone). Where the texts are not
    // kept, `unkept`, unfilled. It stays valid until the next call, or,
    // held, until release().
    // Inline for a mark of up to 8 bytes and a full mark of up to 4, as a
    // class list's are: their look-up is a few instructions, and a call
    // would cost as many again.
    Entry& find(std::string_view mark, std::string_view fullMark, bool cell, Entry& unkept) {
        if (entries_ == nullptr || mark.size() > 8 || fullMark.size() > 4) [[unlikely]]
            return findLong(mark, fullMark, cell, unkept);
        const Wanted wanted = WantedOf(mark, fullMark, cell);
        const std::size_t place = HashOf(wanted) & (sets_.size() - 1);
        Entry* const ways = set(place);
        for (std::size_t way = 0; way < kWays; ++way)
            if (HoldsWords(ways[way], wanted)) return ways[way];
        // The texts again, not `wanted`: passed on, it would be kept in memory on every look-up.
        return replace(place, WantedOf(mark, fullMark, cell), unkept);
    }

    // Where several graders share the table, each row's entries are held
    // until the row is done with: none of them is replaced by another
    // column's look-up of the same row.
    void hold(const Entry& entry) { held_.push_back(&entry); }
    void release() { held_.clear(); }

    ~GradeCache();
    GradeCache(const GradeCache&) = delete;
    GradeCache& operator=(const GradeCache&) = delete;
    GradeCache(GradeCache&& other) noexcept;
    GradeCache& operator=(GradeCache&&) = delete;

  private:
    static constexpr unsigned char kBuilt = 0x80;  // in a set's state, beside its next victim

    // The texts looked for, as an entry holds them.
    struct Wanted {
        std::uint64_t markWord;
        std::uint32_t fullMarkWord;
        std::uint16_t shape;  // filled, as a filled entry's
        bool words;           // the words hold the texts whole
        std::string_view mark, fullMark;
    };
    // Sizes of up to kMaxKeyBytes (6 bits each).
    static Wanted WantedOf(std::string_view mark, std::string_view rest, bool fullMark) {
        return {
            .markWord = TextWord(mark),
            .fullMarkWord = FullMarkWord(rest),
            .shape =
                std::uint16_t(kFilled | unsigned(fullMark) << 12 | rest.size() << 6 | mark.size()),
            .words = mark.size() <= 8 && rest.size() <= 4,
            .mark = mark,
            .fullMark = rest,
        };
    }
    // The bytes of a text of up to 8 bytes as one word, another for each
    // text of the same size: four bytes from each end, or for fewer than
    // four the first, middle and last. A longer text's word is that of its first 8.
    static std::uint64_t TextWord(std::string_view text) {
        const std::size_t size = text.size() < 8 ? text.size() : 8;
        if (size < 4) return ShortWord(text);
        std::uint32_t first, last;
        std::memcpy(&first, text.data(), 4);
        std::memcpy(&last, text.data() + size - 4, 4);
        return std::uint64_t(first) << 32 | last;
    }
    // The same in 32 bits, whole for a text of up to 4 bytes; a longer
    // text's is that of its first 4.
    static std::uint32_t FullMarkWord(std::string_view text) {
        if (text.size() < 4) return ShortWord(text);
        std::uint32_t word;
        std::memcpy(&word, text.data(), 4);
        return word;
    }
    static std::uint32_t ShortWord(std::string_view text) {
        if (text.empty()) return 0;
        const auto byte = [&text](std::size_t at) { return std::uint32_t(std::uint8_t(text[at])); };
        return byte(0) << 16 | byte(text.size() / 2) << 8 | byte(text.size() - 1);
    }
    static std::uint64_t Mixed(std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
        return hash ^ (hash >> 32);
    }
    // Of the words and shape, in one multiply: it stands between the row's
    // texts and the load of its entry. A set is found by the upper half's
    // low bits, which every bit of the product's inputs reaches. A longer
    // text's bytes are hashed as well (findLong).
    static std::uint64_t HashOf(const Wanted& wanted) {
        const std::uint64_t rest = std::uint64_t(wanted.fullMarkWord) << 16 | wanted.shape;
        return ((wanted.markWord ^ std::rotr(rest, 23)) * 0x9E3779B97F4A7C15u) >> 32;
    }
    static bool HoldsWords(const Entry& entry, const Wanted& wanted) {
        return entry.shape == wanted.shape && entry.markWord == wanted.markWord &&
               entry.fullMarkWord == wanted.fullMarkWord;
    }
    static std::uint64_t WithText(std::uint64_t hash, std::string_view text);
    static bool Holds(const Entry& entry, const Wanted& wanted);

    Entry& findLong(std::string_view mark, std::string_view fullMark, bool cell, Entry& unkept);
    Entry& replace(std::size_t place, Wanted wanted, Entry& unkept);
    bool held(const Entry& entry) const;
    Entry* set(std::size_t set) {
        if ((sets_[set] & kBuilt) == 0) [[unlikely]]
            build(set);
        return entries_ + set * kWays;
    }
    void build(std::size_t set);

    // The entries' memory is taken whole, and each set's entries made at
    // its first use: a list of few distinct marks touches the memory of
    // the sets it uses only.
    Entry* entries_ = nullptr;
    std::vector<unsigned char> sets_;  // each set's state
    std::vector<const Entry*> held_;   // by the row being graded
    std::uint64_t fillings_ = 0;
};

}  // namespace classlist
