#pragma once

// A zip archive of stored (uncompressed) parts, made in memory, so that a
// fuzz target can wrap the XML it is given into a whole workbook.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

inline void PutLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& parts) {
    std::string out, directory;
    for (const auto& [name, bytes] : parts) {
        const auto crc = std::uint32_t(
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
        const auto offset = std::uint32_t(out.size());
        const auto header = [&](std::string& to, bool central) {
            PutLittle(to, central ? 0x02014b50 : 0x04034b50, 4);
            if (central) PutLittle(to, 20, 2);  // made by
            PutLittle(to, 20, 2);               // needed
            PutLittle(to, 0, 2);                // flags
            PutLittle(to, 0, 2);                // stored
            PutLittle(to, 0, 4);                // time and date
            PutLittle(to, crc, 4);
            PutLittle(to, std::uint32_t(bytes.size()), 4);
            PutLittle(to, std::uint32_t(bytes.size()), 4);
            PutLittle(to, std::uint32_t(name.size()), 2);
            PutLittle(to, 0, 2);  // extra
            if (central) {
                PutLittle(to, 0, 2);  // comment
                PutLittle(to, 0, 2);  // disk
                PutLittle(to, 0, 2);  // internal attributes
                PutLittle(to, 0, 4);  // external attributes
                PutLittle(to, offset, 4);
            }
            to += name;
        };
        header(out, false);
        out += bytes;
        header(directory, true);
    }
    const auto start = std::uint32_t(out.size());
    out += directory;
    PutLittle(out, 0x06054b50, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, std::uint32_t(parts.size()), 2);
    PutLittle(out, std::uint32_t(parts.size()), 2);
    PutLittle(out, std::uint32_t(directory.size()), 4);
    PutLittle(out, start, 4);
    PutLittle(out, 0, 2);
    return out;
}

}  // namespace fuzz
