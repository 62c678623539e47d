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

GradeCache::GradeCache(std::size_t sets) {
    entries_.resize(sets * kWays);
    nextVictim_.resize(sets);
}

bool GradeCache::Holds(const Entry& entry, std::string_view mark,
                       std::optional<std::string_view> fullMark) {
    if (!entry.filled || entry.markSize != mark.size() || entry.hasFullMark != fullMark.has_value())
        return false;
    const std::string_view key = entry.key;
    return key.substr(0, mark.size()) == mark &&
           key.substr(mark.size()) == fullMark.value_or(std::string_view());
}

GradeCache::Entry& GradeCache::find(std::string_view mark,
                                    std::optional<std::string_view> fullMark) {
    const std::size_t size = mark.size() + (fullMark ? fullMark->size() : 0);
    if (entries_.empty() || size > kMaxKeyBytes) {
        spare_.filled = false;
        return spare_;
    }
    const std::size_t set = HashOf(mark, fullMark) % nextVictim_.size();
    Entry* ways = &entries_[set * kWays];
    for (std::size_t way = 0; way < kWays; ++way)
        if (Holds(ways[way], mark, fullMark)) return ways[way];
    Entry& victim = ways[nextVictim_[set]];
    nextVictim_[set] = static_cast<unsigned char>((nextVictim_[set] + 1) % kWays);
    victim.filled = false;
    victim.filling = ++fillings_;
    victim.key.assign(mark);
    if (fullMark) victim.key.append(*fullMark);
    victim.markSize = mark.size();
    victim.hasFullMark = fullMark.has_value();
    return victim;
}

}  // namespace classlist
