/*
 * Opens a zip archive through libzip and hands out its entries either unpacked, under a byte
 * limit, or still compressed. The Open functions each build a libzip handle their own way and meet
 * in Opened(), which wraps it in a ZipArchive. From there open() and openStored() make a ZipPart
 * that carries its own limit, and ZipPart::read() counts against it as the bytes come. Parts read
 * through the archive's handle, so a ZipArchive has to outlive the parts it gave out. Lack of
 * memory in libzip is thrown, while its other errors come back as a Failure or as no result.
 */
#include "classlist/workbook/zip_archive.h"

#include "classlist/out_of_memory.h"

#include <zip.h>
#ifdef __wasi__
#include "classlist/output/descriptor_io.h"

#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <new>

namespace classlist::workbook {
namespace {

// With no part named, the damage is to the archive as a whole.
Failure Damaged(std::string part = {}) {
    return Failure::Of(Failure::Kind::DamagedWorkbook, std::move(part));
}

// What libzip could not do for want of memory is no damage.
void ThrowIfOutOfMemory(int zipError) {
    // Callers come here before they report damage, so that a lack of memory is thrown and a good
    // workbook is not called broken.
    if (zipError == ZIP_ER_MEMORY) OutOfMemory();
}

#ifdef __wasi__
// WASI cannot duplicate a descriptor, as zip_fdopen does: the archive reads
// the caller's descriptor itself, at offsets, and leaves it open.
struct DescriptorSource {
    int fd = -1;
    zip_uint64_t size = 0;
    zip_uint64_t position = 0;
    zip_error_t error{};

    // A short read is no error: `position` moves only by what came, so the next call goes on from
    // there.
    zip_int64_t read(void* data, zip_uint64_t length) {
        const long long got =
            ReadAt(fd, static_cast<char*>(data), std::size_t(length), (long long)position);
        if (got < 0) {
            // The error is kept in the source because libzip asks for it later, through
            // ZIP_SOURCE_ERROR.
            zip_error_set(&error, ZIP_ER_READ, errno);
            return -1;
        }
        position += zip_uint64_t(got);
        return got;
    }
    zip_int64_t stat(void* data) {
        auto* seen = static_cast<zip_stat_t*>(data);
        zip_stat_init(seen);
        seen->size = size;
        // libzip believes only the fields whose bit is set in `valid`; without this one the size
        // would count as unknown.
        seen->valid |= ZIP_STAT_SIZE;
        return sizeof *seen;
    }
    // libzip's single entry point to the source: `state` is the DescriptorSource made in Open(),
    // and what `data` and `length` mean depends on the command.
    static zip_int64_t Command(void* state, void* data, zip_uint64_t length,
                               zip_source_cmd_t command) {
        DescriptorSource& source = *static_cast<DescriptorSource*>(state);
        switch (command) {
            case ZIP_SOURCE_OPEN:
                source.position = 0;
                return 0;
            case ZIP_SOURCE_READ:
                return source.read(data, length);
            case ZIP_SOURCE_STAT:
                return source.stat(data);
            case ZIP_SOURCE_SEEK: {
                // Works out the target from the start, the current position or the end, and
                // refuses one outside 0 to `size`. On a refusal `position` stays where it was.
                const zip_int64_t at = zip_source_seek_compute_offset(source.position, source.size,
                                                                      data, length, &source.error);
                if (at < 0) return -1;
                source.position = zip_uint64_t(at);
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return zip_int64_t(source.position);
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&source.error, data, length);
            // Nothing to release, since the descriptor belongs to the caller. A later
            // ZIP_SOURCE_OPEN starts again from 0.
            case ZIP_SOURCE_CLOSE:
                return 0;
            // The last command a source gets; `source` dangles after it.
            case ZIP_SOURCE_FREE:
                delete &source;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                // The list of commands ends at the -1.
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                    ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                    ZIP_SOURCE_SUPPORTS, -1);
            default:
                zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }
};
#endif

}  // namespace

// The Open functions have thrown for lack of memory before they come here, so a null archive
// counts as damage.
std::expected<std::unique_ptr<ZipArchive>, Failure> ZipArchive::Opened(zip* archive) {
    if (archive == nullptr) return std::unexpected(Damaged());
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive));
}

// The comparison comes before the product, so that a huge `compressed` cannot overflow it. For
// example, 500 bytes give 500,000, raised to the free 1,048,576; 2,000 give 2,000,000; and from
// 1,073,742 on the answer is the full 1 GiB. A size of 0, also used for one not known, gets the
// free 1,048,576.
std::uint64_t PartBound(std::uint64_t compressed) {
    const std::uint64_t byRatio =
        compressed > kMaxPartBytes / kMaxRatio ? kMaxPartBytes : compressed * kMaxRatio;
    return std::min(kMaxPartBytes, std::max(kRatioFreeBytes, byRatio));
}

ZipPart::~ZipPart() {
    zip_fclose(file_);
}

// With a bound of 1,000 and 990 bytes read, a 4,096-byte request asks for 11. If 10 come, the part
// may end there and the next call asks for 1; if 11 come, it fails. Once the bound is broken later
// calls fail too, since read_ never goes down. For an unpacked part libzip compares the checksum
// when the end is reached, so a caller that stops before the 0 has not had it checked.
std::expected<std::size_t, Failure> ZipPart::read(char* into, std::size_t size) {
    // One byte past the bound is enough to know that the part breaks it.
    const std::uint64_t allowed = std::min<std::uint64_t>(size, bound_ + 1 - read_);
    const zip_int64_t got = zip_fread(file_, into, allowed);
    if (got < 0) {
        ThrowIfOutOfMemory(zip_error_code_zip(zip_file_get_error(file_)));
        return std::unexpected(Damaged(name_));
    }
    read_ += std::uint64_t(got);
    if (read_ > bound_)
        return std::unexpected(
            Failure::Of(Failure::Kind::WorkbookTooLarge, name_).withCount(bound_));
    return std::size_t(got);
}

#ifdef __wasi__
std::expected<std::unique_ptr<ZipArchive>, Failure> ZipArchive::Open(int fd) {
    struct stat seen {};
    if (::fstat(fd, &seen) != 0)
        return std::unexpected(Failure::Of(Failure::Kind::CannotRead).withError(errno));
    zip_error_t error;
    zip_error_init(&error);
    // The size is taken once, here; seeks are checked against it.
    auto* state = new DescriptorSource{fd, zip_uint64_t(seen.st_size)};
    zip_source_t* source = zip_source_function_create(DescriptorSource::Command, state, &error);
    zip* archive = nullptr;
    if (source == nullptr) {
        // Without a source libzip never took charge of the state, so it is freed by hand.
        delete state;
    } else {
        archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (archive == nullptr) zip_source_free(source);  // and the state with it
    }
    // The code is read before zip_error_fini() clears the error.
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (archive == nullptr) ThrowIfOutOfMemory(code);
    return Opened(archive);
}
#else
std::expected<std::unique_ptr<ZipArchive>, Failure> ZipArchive::Open(int fd) {
    // libzip closes the descriptor it is given; the caller keeps its own.
    const int own = ::dup(fd);
    if (own < 0) return std::unexpected(Failure::Of(Failure::Kind::CannotRead).withError(errno));
    int error = 0;
    // ZIP_CHECKCONS has libzip compare the archive's headers with each other, so one that
    // contradicts itself fails here and not halfway through a part.
    zip* archive = zip_fdopen(own, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // On failure libzip leaves the duplicate open, so it is closed here; on success it belongs to
    // the archive.
    if (archive == nullptr) {
        ::close(own);
        ThrowIfOutOfMemory(error);
    }
    return Opened(archive);
}
#endif

std::expected<std::unique_ptr<ZipArchive>, Failure> ZipArchive::OpenBytes(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the bytes, which stay the caller's.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip* archive = nullptr;
    if (source != nullptr) {
        archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        // A successful open takes over the source; after a failed one it is still ours to free.
        if (archive == nullptr) zip_source_free(source);
    }
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (archive == nullptr) ThrowIfOutOfMemory(code);
    return Opened(archive);
}

// Discarding drops the handle without writing, where zip_close() would try to save changes and
// could fail. archive_ is never null, as Opened() refuses null.
ZipArchive::~ZipArchive() {
    zip_discard(archive_);
}

bool ZipArchive::has(std::string_view name) const {
    // The copy gives libzip the terminating null that a string_view need not have.
    return zip_name_locate(archive_, std::string(name).c_str(), ZIP_FL_NOCASE) >= 0;
}

std::expected<std::unique_ptr<ZipPart>, Failure> ZipArchive::open(std::string_view name) const {
    const std::string path(name);
    const zip_int64_t index = zip_name_locate(archive_, path.c_str(), ZIP_FL_NOCASE);
    zip_stat_t seen;
    if (index < 0 || zip_stat_index(archive_, zip_uint64_t(index), 0, &seen) != 0)
        return std::unexpected(Damaged(path));
    const std::uint64_t compressed = (seen.valid & ZIP_STAT_COMP_SIZE) ? seen.comp_size : 0;
    const std::uint64_t bound = PartBound(compressed);
    // Refuses early, on the size the archive claims. The claim may be absent or false, so read()
    // still counts the bytes that really come.
    if ((seen.valid & ZIP_STAT_SIZE) && seen.size > bound)
        return std::unexpected(Failure::Of(Failure::Kind::WorkbookTooLarge, path).withCount(bound));
    zip_file* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (file == nullptr) {
        ThrowIfOutOfMemory(zip_error_code_zip(zip_get_error(archive_)));
        return std::unexpected(Damaged(path));
    }
    return std::unique_ptr<ZipPart>(new ZipPart(file, path, compressed, bound));
}

// Entries that cannot be examined are passed over. An encrypted entry without a name gives an
// empty string, so callers must test the optional and not the text.
std::optional<std::string> ZipArchive::encryptedPart() const {
    const zip_int64_t entries = zip_get_num_entries(archive_, 0);
    for (zip_int64_t index = 0; index < entries; ++index) {
        zip_stat_t seen;
        if (zip_stat_index(archive_, zip_uint64_t(index), 0, &seen) == 0 &&
            (seen.valid & ZIP_STAT_ENCRYPTION_METHOD) && seen.encryption_method != ZIP_EM_NONE)
            return std::string((seen.valid & ZIP_STAT_NAME) ? seen.name : "");
    }
    return std::nullopt;
}

// Raw names are the stored bytes, unconverted. For a name in an older encoding they can differ
// from what entries() gives, which libzip has turned into UTF-8.
std::vector<std::string> ZipArchive::names() const {
    std::vector<std::string> found;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_RAW))
            found.emplace_back(name);
    return found;
}

std::vector<ZipEntry> ZipArchive::entries() const {
    std::vector<ZipEntry> found;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t seen;
        // A skipped entry leaves no gap in the result, so an element's place in it may not be its
        // place in the archive; `index` keeps the latter for openStored().
        if (zip_stat_index(archive_, zip_uint64_t(i), 0, &seen) != 0) continue;
        ZipEntry entry;
        entry.index = zip_uint64_t(i);
        entry.name = (seen.valid & ZIP_STAT_NAME) ? seen.name : "";
        entry.method = (seen.valid & ZIP_STAT_COMP_METHOD) ? std::uint16_t(seen.comp_method) : 0;
        // Here, as in the other fields, 0 also stands for a value the archive does not give.
        entry.crc = (seen.valid & ZIP_STAT_CRC) ? seen.crc : 0;
        entry.size = (seen.valid & ZIP_STAT_SIZE) ? seen.size : 0;
        entry.compressedSize = (seen.valid & ZIP_STAT_COMP_SIZE) ? seen.comp_size : 0;
        entry.modified = (seen.valid & ZIP_STAT_MTIME) ? std::int64_t(seen.mtime) : 0;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive_, zip_uint64_t(i), 0, &system, &attributes) ==
            0) {
            entry.system = system;
            entry.attributes = attributes;
        }
        found.push_back(std::move(entry));
    }
    return found;
}

// `entry` must come from this archive's entries(), because its index alone picks what is opened.
// With ZIP_FL_COMPRESSED libzip neither unpacks the bytes nor checks their checksum.
std::expected<std::unique_ptr<ZipPart>, Failure> ZipArchive::openStored(
    const ZipEntry& entry) const {
    zip_file* file = zip_fopen_index(archive_, entry.index, ZIP_FL_COMPRESSED);
    if (file == nullptr) {
        ThrowIfOutOfMemory(zip_error_code_zip(zip_get_error(archive_)));
        return std::unexpected(Damaged(entry.name));
    }
    // No more than the archive says it stores.
    return std::unique_ptr<ZipPart>(
        new ZipPart(file, entry.name, entry.compressedSize, entry.compressedSize));
}

// Damage, a broken bound and a missing part all look the same to the caller: no value.
std::optional<std::string> ZipArchive::small(std::string_view name, std::size_t limit) const {
    if (!has(name)) return std::nullopt;
    auto part = open(name);
    if (!part) return std::nullopt;
    // The spare byte tells a part of exactly `limit` bytes from a longer one: with a limit of 4, a
    // fifth byte makes `filled` 5 and the part is refused.
    std::string bytes(limit + 1, '\0');
    std::size_t filled = 0;
    // One read may bring less than was asked for, so reading goes on until the buffer is full or
    // the part ends.
    while (filled < bytes.size()) {
        const auto got = (*part)->read(bytes.data() + filled, bytes.size() - filled);
        if (!got) return std::nullopt;
        if (*got == 0) break;
        filled += *got;
    }
    if (filled > limit) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

}  // namespace classlist::workbook
