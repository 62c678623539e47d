#pragma once

// A zip archive written with libzip into a descriptor of the caller's (a
// sink's scratch file), from its first byte. Parts are added as bytes or
// as pieces, some of them the start of another file, so that a part as
// long as the list (a sheet's rows) is streamed from where it was written
// and never held in memory. Nothing is written before close().

#include "classlist/failure.h"

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <vector>

struct zip;

namespace classlist::workbook {

// Bytes of a part: `bytes`, or, where `fd` is not -1, the first `size`
// bytes of that file.
struct ZipPiece {
    std::string bytes;
    int fd = -1;
    std::uint64_t size = 0;
};

class ZipWriter {
  public:
    // An archive to be written into `fd`, which the caller keeps.
    static std::expected<std::unique_ptr<ZipWriter>, Failure> Create(int fd);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A part, in the order of the archive: stored as it is, or deflated.
    void add(const std::string& name, std::string bytes, bool stored = false);
    void add(const std::string& name, std::vector<ZipPiece> pieces);
    // The archive written whole into the descriptor: the first failure of
    // any part's reading or of the writing is CannotWrite with the
    // system's error.
    std::expected<void, Failure> close();

    struct Output;
    struct Pieces;

  private:
    ZipWriter() = default;
    void addPart(const std::string& name, std::vector<ZipPiece> pieces, bool stored);

    std::unique_ptr<Output> output_;
    zip* archive_ = nullptr;
    std::deque<Pieces> parts_;  // read by libzip only in close(): they stay where they are
    int error_ = 0;             // the first failure to add a part
};

}  // namespace classlist::workbook
