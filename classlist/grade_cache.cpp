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

std::uint64_t HashOf(std::string_view mark, const std::string_view* fullMark) {
    const std::uint64_t hash = WithText(0x243F6A8885A308D3u, mark);
    return fullMark ? WithText(hash, *fullMark) : hash;
}

}  // namespace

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

GradeCache::Entry* GradeCache::set(std::size_t set) {
    Entry* ways = entries_ + set * kWays;
    if ((sets_[set] & kBuilt) == 0) {
        std::uninitialized_value_construct_n(ways, kWays);
        sets_[set] = kBuilt;
    }
    return ways;
}

// Compared byte by byte in place: the texts are a few bytes long, shorter
// than a call to memcmp.
bool GradeCache::Entry::holds(std::string_view mark, const std::string_view* fullMark) const {
    const std::string_view rest = fullMark != nullptr ? *fullMark : std::string_view();
    if (!filled || markSize != mark.size() || hasFullMark != (fullMark != nullptr) ||
        keySize != mark.size() + rest.size())
        return false;
    for (std::size_t i = 0; i < mark.size(); ++i)
        if (key[i] != mark[i]) return false;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (key[markSize + i] != rest[i]) return false;
    return true;
}

GradeCache::Entry& GradeCache::find(std::string_view mark, const std::string_view* fullMark) {
    const std::size_t size = mark.size() + (fullMark ? fullMark->size() : 0);
    if (entries_ == nullptr || size > kMaxKeyBytes) {
        spare_.filled = false;
        return spare_;
    }
    const std::size_t place = HashOf(mark, fullMark) & (sets_.size() - 1);
    Entry* ways = set(place);
    for (std::size_t way = 0; way < kWays; ++way)
        if (ways[way].holds(mark, fullMark)) return ways[way];
    const unsigned char next = sets_[place] & ~kBuilt;
    Entry& victim = ways[next];
    sets_[place] = static_cast<unsigned char>(kBuilt | ((next + 1) % kWays));
    victim.filled = false;
    victim.filling = ++fillings_;
    mark.copy(victim.key, mark.size());
    if (fullMark) fullMark->copy(victim.key + mark.size(), fullMark->size());
    victim.markSize = static_cast<unsigned char>(mark.size());
    victim.keySize = static_cast<unsigned char>(size);
    victim.hasFullMark = fullMark != nullptr;
    return victim;
}

}  // namespace classlist
