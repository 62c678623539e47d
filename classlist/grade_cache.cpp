#include "classlist/grade_cache.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace classlist {
// A text taken eight bytes at a time, its last bytes with its size: one
// multiply for a word, where a hash of a byte at a time waits on one for
// each byte.
std::uint64_t GradeCache::WithText(std::uint64_t hash, std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        hash = Mixed(hash, word);
    }
    std::uint64_t last = text.size();
    for (; i < text.size(); ++i) last = last << 8 | static_cast<unsigned char>(text[i]);
    return Mixed(hash, last);
}

bool GradeCache::Holds(const Entry& entry, const Wanted& wanted) {
    if (entry.shape != wanted.shape || entry.markWord != wanted.markWord ||
        entry.fullMarkWord != wanted.fullMarkWord)
        return false;
    if (wanted.words) return true;
    return std::equal(wanted.mark.begin(), wanted.mark.end(), entry.key) &&
           std::equal(wanted.fullMark.begin(), wanted.fullMark.end(),
                      entry.key + wanted.mark.size());
}

std::size_t GradeCache::SetsFor(std::size_t columns) {
    return std::max<std::size_t>(16, kSets / std::bit_ceil(std::max<std::size_t>(columns, 1)));
}

// A power of two of sets, so that a set is found by a mask.
GradeCache::GradeCache(std::size_t sets) {
    if (sets == 0) return;
    sets_.resize(std::bit_ceil(sets));
    entries_ = std::allocator<Entry>().allocate(sets_.size() * kWays);
}

GradeCache::GradeCache(GradeCache&& other) noexcept
    : entries_(std::exchange(other.entries_, nullptr)),
      sets_(std::move(other.sets_)),
      held_(std::move(other.held_)),
      fillings_(other.fillings_) {
    other.sets_.clear();
}

GradeCache::~GradeCache() {
    if (entries_ == nullptr) return;
    for (std::size_t set = 0; set < sets_.size(); ++set)
        if ((sets_[set] & kBuilt) != 0) std::destroy_n(entries_ + set * kWays, kWays);
    std::allocator<Entry>().deallocate(entries_, sets_.size() * kWays);
}

// Made once, out of the way of the look-ups that follow.
[[gnu::noinline]] void GradeCache::build(std::size_t set) {
    std::uninitialized_value_construct_n(entries_ + set * kWays, kWays);
    sets_[set] = kBuilt;
}

// Texts longer than a word, or none kept: out of the way of the usual look-up.
GradeCache::Entry& GradeCache::findLong(std::string_view mark, std::string_view fullMark, bool cell,
                                        Entry& unkept) {
    if (entries_ == nullptr || mark.size() + fullMark.size() > kMaxKeyBytes) {
        unkept.shape = 0;
        return unkept;
    }
    const Wanted wanted = WantedOf(mark, fullMark, cell);
    std::uint64_t hash = HashOf(wanted);
    if (!wanted.words) hash = WithText(WithText(hash, mark), fullMark);
    const std::size_t place = hash & (sets_.size() - 1);
    Entry* const ways = set(place);
    for (std::size_t way = 0; way < kWays; ++way)
        if (Holds(ways[way], wanted)) return ways[way];
    return replace(place, wanted, unkept);
}

bool GradeCache::held(const Entry& entry) const {
    return std::find(held_.begin(), held_.end(), &entry) != held_.end();
}

// The set's next way in turn that is not held takes the texts, to be
// filled by the caller; where every way is held, none does.
[[gnu::noinline]] GradeCache::Entry& GradeCache::replace(std::size_t place, Wanted wanted,
                                                         Entry& unkept) {
    Entry* const ways = entries_ + place * kWays;
    unsigned char next = sets_[place] & ~kBuilt;
    for (std::size_t tried = 1; held(ways[next]); ++tried) {
        if (tried == kWays) {
            unkept.shape = 0;
            return unkept;
        }
        next = static_cast<unsigned char>((next + 1) % kWays);
    }
    Entry& victim = ways[next];
    sets_[place] = static_cast<unsigned char>(kBuilt | ((next + 1) % kWays));
    victim.shape = wanted.shape & ~kFilled;
    victim.noted = false;
    victim.markWord = wanted.markWord;
    victim.fullMarkWord = wanted.fullMarkWord;
    victim.filling = ++fillings_;
    wanted.mark.copy(victim.key, wanted.mark.size());
    wanted.fullMark.copy(victim.key + wanted.mark.size(), wanted.fullMark.size());
    return victim;
}

}  // namespace classlist
