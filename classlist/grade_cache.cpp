#include "classlist/grade_cache.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace classlist {
namespace {

std::uint64_t Mixed(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    return hash ^ (hash >> 32);
}

// A text taken eight bytes at a time, its last bytes with its size: one
// multiply for a word, where a hash of a byte at a time waits on one for
// each byte.
std::uint64_t WithText(std::uint64_t hash, std::string_view text) {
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

// The bytes of a text of up to 8 bytes as one word, another for each
// text of the same size: four bytes from each end, or for fewer than four
// the first, middle and last. A longer text's word is that of its first 8.
std::uint64_t TextWord(std::string_view text) {
    const char* const bytes = text.data();
    const std::size_t size = std::min<std::size_t>(text.size(), 8);
    if (size >= 4) {
        std::uint32_t first, last;
        std::memcpy(&first, bytes, 4);
        std::memcpy(&last, bytes + size - 4, 4);
        return std::uint64_t(first) << 32 | last;
    }
    if (size == 0) return 0;
    const auto byte = [bytes](std::size_t at) { return std::uint64_t(std::uint8_t(bytes[at])); };
    return byte(0) << 16 | byte(size / 2) << 8 | byte(size - 1);
}

}  // namespace

// The texts looked for, as an entry holds them.
struct GradeCache::Wanted {
    std::uint64_t markWord, fullMarkWord;
    std::uint32_t shape;  // filled, as a filled entry's
    bool words;           // the words hold the texts whole
    std::string_view mark, fullMark;
};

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
      spare_(std::move(other.spare_)),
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

GradeCache::Entry* GradeCache::set(std::size_t set) {
    if ((sets_[set] & kBuilt) == 0) [[unlikely]]
        build(set);
    return entries_ + set * kWays;
}

GradeCache::Entry& GradeCache::find(std::string_view mark, const std::string_view* fullMark) {
    const std::string_view rest = fullMark != nullptr ? *fullMark : std::string_view();
    const std::size_t size = mark.size() + rest.size();
    if (entries_ == nullptr || size > kMaxKeyBytes) {
        spare_.shape = 0;
        return spare_;
    }
    const Wanted wanted{
        .markWord = TextWord(mark),
        .fullMarkWord = TextWord(rest),
        .shape = kFilled | std::uint32_t(fullMark != nullptr) << 16 |
                 std::uint32_t(rest.size()) << 8 | std::uint32_t(mark.size()),
        .words = mark.size() <= 8 && rest.size() <= 8,
        .mark = mark,
        .fullMark = rest,
    };
    std::uint64_t hash =
        Mixed(Mixed(0x243F6A8885A308D3u ^ wanted.shape, wanted.markWord), wanted.fullMarkWord);
    if (!wanted.words) hash = WithText(WithText(hash, mark), rest);
    const std::size_t place = hash & (sets_.size() - 1);
    Entry* ways = set(place);
    for (std::size_t way = 0; way < kWays; ++way)
        if (Holds(ways[way], wanted)) return ways[way];
    const unsigned char next = sets_[place] & ~kBuilt;
    Entry& victim = ways[next];
    sets_[place] = static_cast<unsigned char>(kBuilt | ((next + 1) % kWays));
    victim.shape = wanted.shape & ~kFilled;
    victim.markWord = wanted.markWord;
    victim.fullMarkWord = wanted.fullMarkWord;
    victim.filling = ++fillings_;
    mark.copy(victim.key, mark.size());
    rest.copy(victim.key + mark.size(), rest.size());
    return victim;
}

}  // namespace classlist
