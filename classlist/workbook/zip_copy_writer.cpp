/*
 * Builds a zip file in one forward pass, going back only to fill in the checksum and sizes of
 * entries it compresses itself. Entries come from copy(), from begin(), write() and end(), or from
 * add(), one finished before the next starts, and finish() comes last. Their bytes pass through
 * put(), which counts them in offset_ and buffers them for flush(). Each entry is also noted in
 * written_, from which finish() writes the central directory. The first failure stays in failure_
 * and stops the calls that follow.
 */
#include "classlist/workbook/zip_copy_writer.h"

#include "classlist/out_of_memory.h"

#include "classlist/output/descriptor_io.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <ctime>
#include <new>

namespace classlist::workbook {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint16_t kVersionNeeded = 20;  // deflate
// The flag that marks an entry's name as UTF-8; it is set only for names that are not plain ASCII.
constexpr std::uint16_t kUtf8Name = 1 << 11;
constexpr std::uint16_t kDeflate = 8;
constexpr std::uint8_t kUnix = 3;
// With kUnix as the system, the upper half of the attributes is a Unix file mode: a regular file,
// written by its owner and read by all.
constexpr std::uint32_t kRegularFile = 0100644u << 16;
// The most of anything the zip format holds without its zip64 extensions.
constexpr std::uint64_t kMax32 = 0xFFFFFFFEu;
constexpr std::size_t kMaxEntries = 0xFFFF;
// A threshold and not a cap: one put() may take the buffer past it before it is flushed.
constexpr std::size_t kBuffered = std::size_t(1) << 16;
// Where a local header keeps its checksum and sizes.
constexpr std::uint64_t kChecksumAt = 14;

// Low byte first, as zip stores its numbers: through Put32, 0x04034b50 becomes the bytes 50 4b 03
// 04. Higher bits are dropped silently, so callers check ranges beforehand.
void Put16(std::string& out, std::uint32_t value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint64_t value) {
    Put16(out, std::uint32_t(value & 0xFFFF));
    Put16(out, std::uint32_t((value >> 16) & 0xFFFF));
}

// The MS-DOS time and date of a moment, in local time, as zip keeps them.
std::pair<std::uint16_t, std::uint16_t> DosTime(std::int64_t seconds) {
    const std::time_t moment = std::time_t(seconds);
    std::tm local{};
#ifdef _WIN32
    const bool known = ::localtime_s(&local, &moment) == 0;
#else
    const bool known = ::localtime_r(&moment, &local) != nullptr;
#endif
    // The format starts at 1980, and tm_year counts from 1900. An entry with no known time has 0
    // seconds, which is 1970 or just before, and so gets this date too.
    if (!known || local.tm_year < 80) return {0, (1 << 5) | 1};  // 1980-01-01
    // Seconds are kept in steps of two: 13:45:31 gives 26624 + 1440 + 15 = 28079, which reads back
    // as 13:45:30.
    const auto time =
        std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    // For 15 March 2024 this is 44 << 9, 3 << 5 and 15, together 22639.
    const auto date =
        std::uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return {time, date};
}

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0x80) != 0) return false;
    return true;
}

Failure WriteFailure(int error) {
    return Failure::Of(Failure::Kind::CannotWrite).withError(error != 0 ? error : EIO);
}

}  // namespace

ZipCopyWriter::ZipCopyWriter(int fd, DeflateLevel level) : fd_(fd), level_(level) {}

// Writes nothing: bytes still buffered are lost, and without finish() the file has no directory.
ZipCopyWriter::~ZipCopyWriter() {
    if (deflater_) deflateEnd(deflater_.get());
}

// A later failure does not replace the first, and the caller gets the first one back.
std::expected<void, Failure> ZipCopyWriter::fail(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
    return std::unexpected(*failure_);
}

std::expected<void, Failure> ZipCopyWriter::tooLarge() {
    return fail(Failure::Of(Failure::Kind::WrittenWorkbookTooLarge));
}

std::expected<void, Failure> ZipCopyWriter::flush() {
    if (buffer_.empty()) return {};
    if (const int error = WriteAll(fd_, buffer_); error != 0) return fail(WriteFailure(error));
    buffer_.clear();
    return {};
}

std::expected<void, Failure> ZipCopyWriter::put(std::string_view bytes) {
    if (failure_) return std::unexpected(*failure_);
    // offset_ runs ahead of the file by what is buffered, so it is the true place of the next byte
    // at any moment. The limit on it also keeps the entries' offsets and the directory's within 32
    // bits.
    offset_ += bytes.size();
    if (offset_ > kMax32) return tooLarge();
    buffer_.append(bytes);
    if (buffer_.size() >= kBuffered) return flush();
    return {};
}

// The fixed fields take 30 bytes, then the name. copy() and begin() have already refused names too
// long for the 16-bit length.
std::expected<void, Failure> ZipCopyWriter::localHeader(const Written& entry) {
    std::string header;
    Put32(header, kLocalHeader);
    Put16(header, kVersionNeeded);
    Put16(header, IsAscii(entry.name) ? 0 : kUtf8Name);
    Put16(header, entry.method);
    Put16(header, entry.time);
    Put16(header, entry.date);
    Put32(header, entry.crc);
    Put32(header, entry.compressedSize);
    Put32(header, entry.size);
    Put16(header, std::uint32_t(entry.name.size()));
    Put16(header, 0);
    header += entry.name;
    return put(header);
}

std::expected<void, Failure> ZipCopyWriter::copy(const ZipArchive& from, const ZipEntry& entry) {
    if (failure_) return std::unexpected(*failure_);
    if (written_.size() >= kMaxEntries || entry.size > kMax32 || entry.compressedSize > kMax32 ||
        entry.name.size() > 0xFFFF)
        return tooLarge();
    const auto [time, date] = DosTime(entry.modified);
    // Noted before the header is written, while offset_ is still where that header will start.
    // Checksum and sizes are the source archive's own, so this header needs no later correction.
    written_.push_back({entry.name, entry.method, time, date, entry.crc, entry.size,
                        entry.compressedSize, offset_, entry.system, entry.attributes});
    if (auto header = localHeader(written_.back()); !header) return header;
    // A part that holds more than compressedSize fails inside read(), whose bound is that very
    // size.
    auto part = from.openStored(entry);
    if (!part) return fail(part.error());
    std::uint64_t copied = 0;
    char chunk[1 << 15];
    for (;;) {
        const auto got = (*part)->read(chunk, sizeof chunk);
        if (!got) return fail(got.error());
        if (*got == 0) break;
        copied += *got;
        if (auto wrote = put(std::string_view(chunk, *got)); !wrote) return wrote;
    }
    // An archive that stores fewer bytes than it says is damaged.
    if (copied != entry.compressedSize)
        return fail(Failure::Of(Failure::Kind::DamagedWorkbook, entry.name));
    return {};
}

std::expected<void, Failure> ZipCopyWriter::begin(std::string_view name) {
    if (failure_) return std::unexpected(*failure_);
    if (written_.size() >= kMaxEntries || name.size() > 0xFFFF) return tooLarge();
    // One deflater serves all the new entries; a reset keeps its memory and forgets the previous
    // entry's data. This comes before the entry is noted, so that running out of memory here
    // leaves no half-made entry in written_.
    if (!deflater_) {
        deflater_ = std::make_unique<z_stream_s>();
        // Negative window bits ask for bare deflate data, without zlib's own header and trailer,
        // which a zip entry must not contain.
        if (deflateInit2(deflater_.get(), int(level_), Z_DEFLATED, -MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK) {
            // Dropped before the throw, or the destructor would call deflateEnd() on a stream that
            // was never set up.
            deflater_.reset();
            OutOfMemory();
        }
    } else if (deflateReset(deflater_.get()) != Z_OK) {
        OutOfMemory();
    }
    // A fixed time, as the new workbooks' parts have, so that the same list
    // makes the same bytes on every platform and in every time zone.
    constexpr std::uint16_t kMidnight = 0, kFirstOf1980 = (1 << 5) | 1;
    // The zeros are placeholders in the local header until end() overwrites them; 0 is also the
    // value a CRC-32 starts from.
    written_.push_back({std::string(name), kDeflate, kMidnight, kFirstOf1980, 0, 0, 0, offset_,
                        kUnix, kRegularFile});
    return localHeader(written_.back());
}

std::expected<void, Failure> ZipCopyWriter::deflateSome(std::string_view bytes, bool last) {
    // The last entry noted is taken to be the open one, so copy() must not come between begin()
    // and end(). The reference holds throughout, as put() does not touch written_.
    Written& entry = written_.back();
    // (zlib's crc32 of no buffer at all is its first value, not the crc given.)
    if (!bytes.empty())
        entry.crc = std::uint32_t(
            crc32_z(entry.crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    entry.size += bytes.size();
    if (entry.size > kMax32) return tooLarge();
    z_stream_s& z = *deflater_;
    // zlib's field is not const, but deflate() only reads its input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    char out[1 << 15];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        const int status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR) OutOfMemory();
        const std::size_t made = sizeof out - z.avail_out;
        // May be 0, since zlib holds input back until it has enough to compress well.
        entry.compressedSize += made;
        if (auto wrote = put(std::string_view(out, made)); !wrote) return wrote;
        // At the end only Z_STREAM_END will do. Before that, all input must be taken and room left
        // in `out`: a full buffer may mean that more output is waiting, so the loop goes round
        // again.
        if (last ? status == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) return {};
    }
}

// Writing 2.5 GiB takes pieces of 1, 1 and 0.5 GiB; an entry of 5 GiB fails at its fourth piece,
// where its size passes kMax32. No bytes at all is no error and does nothing.
std::expected<void, Failure> ZipCopyWriter::write(std::string_view bytes) {
    if (failure_) return std::unexpected(*failure_);
    // zlib counts in unsigned ints: a large write goes in pieces.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    while (!bytes.empty()) {
        const std::string_view piece = bytes.substr(0, kPiece);
        if (auto done = deflateSome(piece, false); !done) return done;
        bytes.remove_prefix(piece.size());
    }
    return {};
}

std::expected<void, Failure> ZipCopyWriter::end() {
    if (failure_) return std::unexpected(*failure_);
    if (auto done = deflateSome({}, true); !done) return done;
    // The local header may still be in the buffer. Unless it reaches the file first, a later flush
    // would write its zeros over the values put there below.
    if (auto flushed = flush(); !flushed) return flushed;
    // The checksum and sizes, known only now, into the entry's local header.
    const Written& entry = written_.back();
    std::string sizes;
    Put32(sizes, entry.crc);
    Put32(sizes, entry.compressedSize);
    Put32(sizes, entry.size);
    // For an entry at offset 1000 the twelve bytes go to 1014 through 1025, after the signature
    // and five 16-bit fields. The next flush() goes on at the end of the file, so this write must
    // leave the descriptor's own position alone.
    if (const int error = WriteAllAt(fd_, sizes, (long long)(entry.offset + kChecksumAt));
        error != 0)
        return fail(WriteFailure(error));
    return {};
}

// Empty `bytes` still make a valid entry, because end() writes the closing deflate block.
std::expected<void, Failure> ZipCopyWriter::add(std::string_view name, std::string_view bytes) {
    if (auto begun = begin(name); !begun) return begun;
    if (auto wrote = write(bytes); !wrote) return wrote;
    return end();
}

std::expected<void, Failure> ZipCopyWriter::finish() {
    if (failure_) return std::unexpected(*failure_);
    const std::uint64_t directoryAt = offset_;
    // Must follow the last end(): this copy of checksum and sizes comes from written_, where a new
    // entry's are complete only then.
    for (const Written& entry : written_) {
        std::string header;
        Put32(header, kCentralHeader);
        // The upper byte names the system whose rules the attributes below follow, so the two are
        // carried over together. A new entry gives 3 << 8 | 20 = 788.
        Put16(header, (std::uint32_t(entry.system) << 8) | kVersionNeeded);
        Put16(header, kVersionNeeded);
        Put16(header, IsAscii(entry.name) ? 0 : kUtf8Name);
        Put16(header, entry.method);
        Put16(header, entry.time);
        Put16(header, entry.date);
        Put32(header, entry.crc);
        Put32(header, entry.compressedSize);
        Put32(header, entry.size);
        Put16(header, std::uint32_t(entry.name.size()));
        Put16(header, 0);  // extra field
        Put16(header, 0);  // comment
        Put16(header, 0);  // disk
        Put16(header, 0);  // internal attributes
        Put32(header, entry.attributes);
        Put32(header, entry.offset);
        header += entry.name;
        if (auto wrote = put(header); !wrote) return wrote;
    }
    std::string record;
    Put32(record, kEndRecord);
    // This archive is a single disk, so both disk numbers are 0 and the entry count appears twice,
    // for this disk and in total.
    Put16(record, 0);
    Put16(record, 0);
    Put16(record, std::uint32_t(written_.size()));
    Put16(record, std::uint32_t(written_.size()));
    // Taken before the record itself is put, so it covers the directory alone. Two entries with
    // 10-byte names take 46 + 10 bytes each: 112.
    Put32(record, offset_ - directoryAt);
    Put32(record, directoryAt);
    Put16(record, 0);
    if (auto wrote = put(record); !wrote) return wrote;
    // The tail is usually below kBuffered, so without this the directory would never reach the
    // file.
    return flush();
}

}  // namespace classlist::workbook
