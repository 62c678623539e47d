#include "classlist/grade_cache.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace classlist {
namespace {

// FNV-1a over the texts' bytes, the mark's size between them.
std::uint64_t HashOf(std::string_view mark, std::optional<std::string_view> fullMark) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    };
    for (const char c : mark) add(static_cast<unsigned char>(c));
    if (fullMark) {
        add(static_cast<unsigned char>(mark.size()));
        for (const char c : *fullMark) add(static_cast<unsigned char>(c));
    }
    return hash ^ (hash >> 29);
}

}  // namespace

std::size_t GradeCache::SetsFor(std::size_t columns) {
    return std::max<std::size_t>(16, kSets / std::bit_ceil(std::max<std::size_t>(columns, 1)));
}

// A power of two of sets, so that a set is found by a mask.
GradeCache::GradeCache(std::size_t sets) {
    if (sets == 0) return;
    entries_.resize(std::bit_ceil(sets) * kWays);
    nextVictim_.resize(std::bit_ceil(sets));
}

// Compared byte by byte in place: the texts are a few bytes long, shorter
// than a call to memcmp.
bool GradeCache::Entry::holds(std::string_view mark,
                              std::optional<std::string_view> fullMark) const {
    const std::string_view rest = fullMark.value_or(std::string_view());
    if (!filled || markSize != mark.size() || hasFullMark != fullMark.has_value() ||
        keySize != mark.size() + rest.size())
        return false;
    for (std::size_t i = 0; i < mark.size(); ++i)
        if (key[i] != mark[i]) return false;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (key[markSize + i] != rest[i]) return false;
    return true;
}

GradeCache::Entry& GradeCache::find(std::string_view mark,
                                    std::optional<std::string_view> fullMark) {
    const std::size_t size = mark.size() + (fullMark ? fullMark->size() : 0);
    if (entries_.empty() || size > kMaxKeyBytes) {
        spare_.filled = false;
        return spare_;
    }
    const std::size_t set = HashOf(mark, fullMark) & (nextVictim_.size() - 1);
    Entry* ways = &entries_[set * kWays];
    for (std::size_t way = 0; way < kWays; ++way)
        if (ways[way].holds(mark, fullMark)) return ways[way];
    Entry& victim = ways[nextVictim_[set]];
    nextVictim_[set] = static_cast<unsigned char>((nextVictim_[set] + 1) % kWays);
    victim.filled = false;
    victim.filling = ++fillings_;
    mark.copy(victim.key, mark.size());
    if (fullMark) fullMark->copy(victim.key + mark.size(), fullMark->size());
    victim.markSize = static_cast<unsigned char>(mark.size());
    victim.keySize = static_cast<unsigned char>(size);
    victim.hasFullMark = fullMark.has_value();
    return victim;
}

}  // namespace classlist
