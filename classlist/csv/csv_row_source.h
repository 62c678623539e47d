#pragma once

// What a CSV reader hands a CSV writer of the same layout beside a row's
// cells: the CSV-to-CSV path, where most rows are copied as they came.

#include "classlist/rows.h"

#include <cstddef>
#include <string_view>

namespace classlist {

struct RowSource {
    // The row's own bytes, without its row end, where a CSV writer of the
    // same layout writing its cells would write these bytes (each field
    // quoted exactly where it must be); empty otherwise. kPadding bytes
    // after them may be read, and count for nothing.
    std::string_view bytes;
    static constexpr std::size_t kPadding = 64;
};

// The own bytes of a row of a CSV reader; none for any other row.
inline std::string_view OwnBytes(const Row& row) {
    return row.source != nullptr ? row.source->bytes : std::string_view();
}

}  // namespace classlist
