/*
 * Builds a zip archive through libzip into a descriptor of the caller's, with libzip calling back
 * into the two Command functions for its reads and writes. Create ties an Output to the descriptor
 * and opens an empty archive; adding a part only registers its pieces as a source; close then has
 * libzip pull each part through Pieces and write the result through Output. Both keep the error of
 * a failed callback beside their state, so that close can name the system's error. libzip holds
 * plain pointers to them, so they must outlive the archive handle.
 */
#include "classlist/workbook/zip_writer.h"

#include "classlist/output/descriptor_io.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace classlist::workbook {

// The archive's file: libzip writes it through these commands, seeking
// back to mend each part's header once the part is written.
struct ZipWriter::Output {
    int fd = -1;
    // The one offset that reads, writes and seeks share; `size` is the furthest end written so
    // far.
    zip_uint64_t position = 0;
    zip_uint64_t size = 0;
    zip_error_t error{};

    // Keeps the error where ZIP_SOURCE_ERROR fetches it and returns the -1 that tells libzip the
    // command failed.
    zip_int64_t fail(int code, int system) {
        zip_error_set(&error, code, system);
        return -1;
    }
    // Goes on after a short write, so that libzip sees the whole length or a failure. For 100
    // bytes at position 40 of which 60 are taken first, the second pass writes 40 bytes at offset
    // 100. `position` moves only once all are written.
    zip_int64_t write(const void* data, zip_uint64_t length) {
        const char* bytes = static_cast<const char*>(data);
        for (zip_uint64_t done = 0; done < length;) {
            const long long wrote =
                WriteAt(fd, bytes + done, std::size_t(length - done), (long long)(position + done));
            // A write of nothing would repeat forever, and errno says nothing of it, so it counts
            // as a full disk.
            if (wrote <= 0) return fail(ZIP_ER_WRITE, wrote < 0 ? errno : ENOSPC);
            done += zip_uint64_t(wrote);
        }
        position += length;
        // Mending an earlier header ends before the end of the file, and must not shrink the size.
        size = std::max(size, position);
        return zip_int64_t(length);
    }
    zip_int64_t read(void* data, zip_uint64_t length) {
        const long long got =
            ReadAt(fd, static_cast<char*>(data), std::size_t(length), (long long)position);
        if (got < 0) return fail(ZIP_ER_READ, errno);
        position += zip_uint64_t(got);
        return got;
    }
    zip_int64_t seek(void* data, zip_uint64_t length) {
        // libzip's helper works out a seek from the start, the position or the end, and sets the
        // error itself for an offset out of range.
        const zip_int64_t at = zip_source_seek_compute_offset(position, size, data, length, &error);
        if (at < 0) return -1;
        position = zip_uint64_t(at);
        return 0;
    }

    static zip_int64_t Command(void* state, void* data, zip_uint64_t length,
                               zip_source_cmd_t command) {
        Output& out = *static_cast<Output*>(state);
        switch (command) {
            case ZIP_SOURCE_OPEN:
            case ZIP_SOURCE_BEGIN_WRITE:
                out.position = 0;
                return 0;
            case ZIP_SOURCE_READ:
                return out.read(data, length);
            case ZIP_SOURCE_WRITE:
                return out.write(data, length);
            case ZIP_SOURCE_SEEK:
            case ZIP_SOURCE_SEEK_WRITE:
                return out.seek(data, length);
            case ZIP_SOURCE_TELL:
            case ZIP_SOURCE_TELL_WRITE:
                return zip_int64_t(out.position);
            // libzip takes a read error with ENOENT as a file that does not exist, which
            // ZIP_CREATE lets it start anew; another code would fail the open.
            case ZIP_SOURCE_STAT:
                // No archive yet: a new one is made, never read.
                return out.fail(ZIP_ER_READ, ENOENT);
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&out.error, data, length);
            // libzip asks for this when an archive ends up with no parts. The descriptor is the
            // caller's, so the file is emptied and not unlinked.
            case ZIP_SOURCE_REMOVE:
                if (const int error = TruncateToEmpty(out.fd); error != 0)
                    return out.fail(ZIP_ER_REMOVE, error);
                out.size = out.position = 0;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_WRITABLE;
            // Writes went straight to the file and the descriptor stays the caller's, so a commit
            // has nothing to move, a rollback undoes nothing and there is nothing to release.
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_COMMIT_WRITE:
            case ZIP_SOURCE_ROLLBACK_WRITE:
            case ZIP_SOURCE_FREE:
                return 0;
            default:
                return out.fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }
};

// A part made of pieces, read in order.
struct ZipWriter::Pieces {
    std::vector<ZipPiece> pieces;
    std::size_t piece = 0;
    zip_uint64_t offset = 0;  // into the piece
    zip_error_t error{};

    // The length that libzip is told before it reads. A piece of a file counts with its stated
    // size, not with the length of the file.
    zip_uint64_t size() const {
        zip_uint64_t total = 0;
        for (const ZipPiece& piece : pieces)
            total += piece.fd < 0 ? piece.bytes.size() : piece.size;
        return total;
    }
    // Fills the buffer across the borders of pieces, so a short count means the end of the part.
    // With pieces of 3 and 10 bytes, a request for 8 takes 3 and then 5, and leaves `piece` at 1
    // and `offset` at 5.
    zip_int64_t read(char* into, zip_uint64_t length) {
        zip_uint64_t done = 0;
        while (done < length && piece < pieces.size()) {
            const ZipPiece& at = pieces[piece];
            const zip_uint64_t left = (at.fd < 0 ? at.bytes.size() : at.size) - offset;
            const zip_uint64_t take = std::min(left, length - done);
            if (at.fd < 0) {
                std::memcpy(into + done, at.bytes.data() + offset, take);
            } else if (take > 0) {
                const long long got =
                    ReadAt(at.fd, into + done, std::size_t(take), (long long)offset);
                // A file that ends before its stated size is a failure too: the part would be
                // shorter than the size already given. errno is not set then, hence EIO.
                if (got <= 0) {
                    zip_error_set(&error, ZIP_ER_READ, got < 0 ? errno : EIO);
                    return -1;
                }
                done += zip_uint64_t(got);
                offset += zip_uint64_t(got);
                // A piece read to its end is left on the next pass, where `take` is 0 and the test
                // below moves on. Empty pieces are passed over in the same way.
                continue;
            }
            done += take;
            offset += take;
            if (offset == (at.fd < 0 ? at.bytes.size() : at.size)) {
                ++piece;
                offset = 0;
            }
        }
        return zip_int64_t(done);
    }

    static zip_int64_t Command(void* state, void* data, zip_uint64_t length,
                               zip_source_cmd_t command) {
        Pieces& part = *static_cast<Pieces*>(state);
        switch (command) {
            // Each opening starts again from the first piece, so a second reading gives the same
            // bytes.
            case ZIP_SOURCE_OPEN:
                part.piece = 0;
                part.offset = 0;
                return 0;
            case ZIP_SOURCE_READ:
                return part.read(static_cast<char*>(data), length);
            case ZIP_SOURCE_STAT: {
                auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &part.error);
                if (stat == nullptr) return -1;
                zip_stat_init(stat);
                stat->size = part.size();
                // `valid` tells libzip which fields are filled in: here the size alone.
                stat->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&part.error, data, length);
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_READABLE;
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                return 0;
            default:
                zip_error_set(&part.error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }
};

namespace {

// A code of 0 means that libzip had no system error to give; EIO stands in, so that the failure
// still carries one.
Failure WriteFailure(int error) {
    return Failure::Of(Failure::Kind::CannotWrite).withError(error != 0 ? error : EIO);
}

}  // namespace

std::expected<std::unique_ptr<ZipWriter>, Failure> ZipWriter::Create(int fd) {
    std::unique_ptr<ZipWriter> writer(new ZipWriter());
    writer->output_ = std::make_unique<Output>();
    writer->output_->fd = fd;
    zip_error_init(&writer->output_->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_function_create(Output::Command, writer->output_.get(), &error);
    if (source == nullptr) return std::unexpected(WriteFailure(ENOMEM));
    // ZIP_TRUNCATE starts from an empty archive. The source belongs to libzip once this succeeds;
    // until then it has to be freed here.
    writer->archive_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (writer->archive_ == nullptr) {
        zip_source_free(source);
        const int system = zip_error_code_system(&error);
        zip_error_fini(&error);
        return std::unexpected(WriteFailure(system));
    }
    zip_error_fini(&error);
    return writer;
}

ZipWriter::~ZipWriter() {
    // Discarding comes first, as it lets go of the sources that point into `parts_` and `output_`.
    // After close the handle is null and is not freed again.
    if (archive_ != nullptr) zip_discard(archive_);
    for (Pieces& part : parts_) zip_error_fini(&part.error);
    if (output_) zip_error_fini(&output_->error);
}

void ZipWriter::add(const std::string& name, std::string bytes, bool stored) {
    std::vector<ZipPiece> pieces;
    pieces.push_back(ZipPiece{.bytes = std::move(bytes), .fd = -1, .size = 0});
    addPart(name, std::move(pieces), stored);
}

void ZipWriter::add(const std::string& name, std::vector<ZipPiece> pieces) {
    addPart(name, std::move(pieces), false);
}

// Gives libzip the address of the part in the deque, which growing at the end does not move. A
// failure is not returned here but kept in `error_`, and close then refuses to write the archive.
void ZipWriter::addPart(const std::string& name, std::vector<ZipPiece> pieces, bool stored) {
    Pieces& part = parts_.emplace_back();
    part.pieces = std::move(pieces);
    zip_error_init(&part.error);
    zip_source_t* source = zip_source_function(archive_, Pieces::Command, &part);
    const zip_int64_t index =
        source == nullptr ? -1 : zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // zip_file_add takes the source over only when it succeeds.
    if (index < 0 && source != nullptr) zip_source_free(source);
    if (index < 0) {
        if (error_ == 0) error_ = ENOMEM;
        return;
    }
    // Fixed times, so that the same list makes the same bytes: 1980-01-01
    // 00:00 in the archive's own form, as given (a time in seconds would be
    // turned into the local time of wherever the list is graded).
    constexpr zip_uint16_t kMidnight = 0;
    // The day fills bits 0 to 4, the month bits 5 to 8 and the year the bits above, which gives
    // 33.
    constexpr zip_uint16_t kFirstOf1980 = (1 << 5) | 1;  // year 0 from 1980, month 1, day 1
    zip_file_set_dostime(archive_, zip_uint64_t(index), kMidnight, kFirstOf1980, 0);
    if (stored) zip_set_file_compression(archive_, zip_uint64_t(index), ZIP_CM_STORE, 0);
}

// The handle is taken out of `archive_` first, because a successful zip_close frees it. A failed
// one leaves it allocated, so its error can be read before it is discarded.
std::expected<void, Failure> ZipWriter::close() {
    if (error_ != 0) return std::unexpected(WriteFailure(error_));
    zip* archive = std::exchange(archive_, nullptr);
    if (zip_close(archive) == 0) return {};
    // The part's or the file's own error, where one of them failed.
    int system = zip_error_code_system(&output_->error);
    // The first code that is not 0 wins: the output's, then the parts' in order, then the
    // archive's own.
    for (const Pieces& part : parts_)
        if (system == 0) system = zip_error_code_system(&part.error);
    if (system == 0) system = zip_error_code_system(zip_get_error(archive));
    zip_discard(archive);
    return std::unexpected(WriteFailure(system));
}

}  // namespace classlist::workbook
