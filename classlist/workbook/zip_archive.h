#pragma once

// The zip archive a workbook is, read through libzip with bounds: a part
// may expand to at most kMaxPartBytes, and beyond kRatioFreeBytes to at
// most kMaxRatio times its compressed size. A truncated or damaged archive,
// or a part that breaks a bound, is a Failure, never a crash; libzip out of
// memory is std::bad_alloc.

#include "classlist/failure.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_file;

namespace classlist::workbook {

inline constexpr std::uint64_t kMaxPartBytes = std::uint64_t(1) << 30;  // 1 GiB
inline constexpr std::uint64_t kMaxRatio = 1000;
inline constexpr std::uint64_t kRatioFreeBytes = std::uint64_t(1) << 20;

// The most bytes a part of `compressed` bytes may expand to.
std::uint64_t PartBound(std::uint64_t compressed);

// The bytes of one part, in order.
class ZipPart {
  public:
    ~ZipPart();
    ZipPart(const ZipPart&) = delete;
    ZipPart& operator=(const ZipPart&) = delete;

    // Up to `size` bytes; 0 at the end of the part.
    std::expected<std::size_t, Failure> read(char* into, std::size_t size);
    const std::string& name() const { return name_; }
    // Its size in the zip, compressed; 0 where the zip does not say.
    std::uint64_t compressedSize() const { return compressed_; }

  private:
    friend class ZipArchive;
    ZipPart(zip_file* file, std::string name, std::uint64_t compressed, std::uint64_t bound)
        : file_(file), name_(std::move(name)), compressed_(compressed), bound_(bound) {}

    zip_file* file_;
    std::string name_;
    std::uint64_t compressed_;
    std::uint64_t bound_;
    std::uint64_t read_ = 0;
};

// One entry of an archive as it is stored, for a copy of it that keeps
// its compressed bytes.
struct ZipEntry {
    std::uint64_t index = 0;
    std::string name;  // in UTF-8
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0, compressedSize = 0;
    std::int64_t modified = 0;  // seconds since 1970, as the system's time
    std::uint8_t system = 0;    // the system that made it, for its attributes
    std::uint32_t attributes = 0;
};

class ZipArchive {
  public:
    // Opens the archive of a seekable descriptor, which the caller keeps.
    static std::expected<std::unique_ptr<ZipArchive>, Failure> Open(int fd);
    // Or of bytes in memory, which must outlive the archive.
    static std::expected<std::unique_ptr<ZipArchive>, Failure> OpenBytes(std::string_view bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Part names compare without case, as the package formats say.
    bool has(std::string_view name) const;
    // The part of that name; a missing part is DamagedWorkbook.
    std::expected<std::unique_ptr<ZipPart>, Failure> open(std::string_view name) const;
    // Every part's name, in the archive's order.
    std::vector<std::string> names() const;
    // Every entry, in the archive's order.
    std::vector<ZipEntry> entries() const;
    // The entry's bytes as they are stored, still compressed.
    std::expected<std::unique_ptr<ZipPart>, Failure> openStored(const ZipEntry& entry) const;
    // A small part whole, such as a mimetype; none if it is missing or
    // longer than `limit`.
    std::optional<std::string> small(std::string_view name, std::size_t limit) const;
    // The name of the first part kept encrypted, if any: the archive of a
    // workbook saved with a password, none of which reads without it.
    std::optional<std::string> encryptedPart() const;

  private:
    explicit ZipArchive(zip* archive) : archive_(archive) {}
    static std::expected<std::unique_ptr<ZipArchive>, Failure> Opened(zip* archive);
    zip* archive_;
};

}  // namespace classlist::workbook
