#pragma once

// A zip archive written from its first byte into a file of the run's own
// (a sink's scratch file), one entry after another: an entry of another
// archive copied as it is stored, its compressed bytes unchanged, or a new
// one deflated as its bytes come. No part is ever held whole. An archive
// that would need the zip64 extensions (4 GiB, 65535 entries) is
// WrittenWorkbookTooLarge: no workbook a run reads comes near them.

#include "classlist/failure.h"
#include "classlist/workbook/zip_archive.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace classlist::workbook {

// zlib's level for the new entries. Every platform builds the same zlib,
// so a level makes the same bytes everywhere.
enum class DeflateLevel : int {
    // zlib's default (6).
    Usual = 6,
    // Its quickest lazy matching: an .xlsx sheet of 10^5 graded rows
    // deflates in under half the time of level 6, into 7 % more bytes
    // (level 3: 13 % more). An .ods content of the same rows grows 45 % at
    // this level and 29 % at level 5, so it keeps the usual one.
    Quick = 4,
};

class ZipCopyWriter {
  public:
    // Writes into `fd` from offset 0; the caller keeps the descriptor.
    explicit ZipCopyWriter(int fd, DeflateLevel level = DeflateLevel::Usual);
    ~ZipCopyWriter();
    ZipCopyWriter(const ZipCopyWriter&) = delete;
    ZipCopyWriter& operator=(const ZipCopyWriter&) = delete;

    // The entry of `from`, its stored bytes as they are.
    std::expected<void, Failure> copy(const ZipArchive& from, const ZipEntry& entry);
    // A new entry of that name, deflated; its bytes follow through write().
    std::expected<void, Failure> begin(std::string_view name);
    std::expected<void, Failure> write(std::string_view bytes);
    std::expected<void, Failure> end();
    // The whole entry at once.
    std::expected<void, Failure> add(std::string_view name, std::string_view bytes);
    // The central directory, after the last entry.
    std::expected<void, Failure> finish();

    // The first failure, kept: every later call fails the same way.
    bool failed() const { return failure_.has_value(); }
    std::expected<void, Failure> status() const {
        if (failure_) return std::unexpected(*failure_);
        return {};
    }

  private:
    struct Written {
        std::string name;
        std::uint16_t method, time, date;
        std::uint32_t crc;
        std::uint64_t size, compressedSize, offset;
        std::uint8_t system;
        std::uint32_t attributes;
    };
    std::expected<void, Failure> localHeader(const Written& entry);
    std::expected<void, Failure> put(std::string_view bytes);
    std::expected<void, Failure> flush();
    std::expected<void, Failure> deflateSome(std::string_view bytes, bool last);
    std::expected<void, Failure> fail(Failure failure);
    std::expected<void, Failure> tooLarge();

    int fd_;
    DeflateLevel level_;
    std::uint64_t offset_ = 0;  // of the next byte written
    std::string buffer_;        // bytes not yet written, at offset_ - buffer_.size()
    std::vector<Written> written_;
    std::unique_ptr<z_stream_s> deflater_;
    std::optional<Failure> failure_;
};

}  // namespace classlist::workbook
