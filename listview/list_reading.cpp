#include "listview/list_reading.h"

#include "classlist/input_file.h"
#include "classlist/request.h"
#include "classlist/row_format.h"
#include "classlist/workbook/workbook.h"
#include "classlist/workbook_formats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>

namespace listview {
namespace {

using classlist::Failure;

// A sink that keeps nothing: opening a list's reader opens a writer too,
// which is never used.
class NoSink final : public classlist::ByteSink {
  public:
    std::expected<void, Failure> write(std::string_view) override { return {}; }
    std::expected<classlist::ScratchFile, Failure> scratch() override {
        return std::unexpected(Failure::Of(Failure::Kind::CannotWrite));
    }
    std::string scratchDirectory() const override { return {}; }
};

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Windows' C library keeps the time a file was changed in whole seconds.
std::int64_t ModifiedNanoseconds(const struct stat& seen) {
#ifdef _WIN32
    return std::int64_t(seen.st_mtime) * 1'000'000'000;
#else
    return std::int64_t(seen.st_mtim.tv_sec) * 1'000'000'000 + seen.st_mtim.tv_nsec;
#endif
}

FileIdentity IdentityOfDescriptor(int fd) {
    struct stat seen {};
    if (::fstat(fd, &seen) != 0) return {};
    return {.device = std::uint64_t(seen.st_dev),
            .inode = std::uint64_t(seen.st_ino),
            .size = std::uint64_t(seen.st_size),
            .modified = ModifiedNanoseconds(seen)};
}

// The file for reading, as kestavo-grade opens its input: a directory is
// no class list.
std::expected<int, Failure> OpenFile(const std::string& path) {
    const int fd = classlist::OpenForReading(path);
    if (fd < 0)
        return std::unexpected(Failure::Of(Failure::Kind::CannotRead, path).withError(errno));
    struct stat seen {};
    if (::fstat(fd, &seen) == 0 && S_ISDIR(seen.st_mode)) {
        ::close(fd);
        return std::unexpected(Failure::Of(Failure::Kind::CannotRead, path).withError(EISDIR));
    }
    return fd;
}

// The file's first bytes, read where the reader will start too.
bool IsZip(int fd) {
    char head[4];
#ifdef _WIN32
    const bool read =
        ::_lseeki64(fd, 0, SEEK_SET) == 0 && ::_read(fd, head, sizeof head) == int(sizeof head);
    ::_lseeki64(fd, 0, SEEK_SET);
#else
    const bool read = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
#endif
    return read && classlist::workbook::LooksLikeZip(std::string_view(head, sizeof head));
}

// A sheet's name that no spreadsheet program gives (they refuse "[", ":"
// and "]"): asked for it, a workbook says which sheets it holds.
constexpr char kNoSheetsName[] = "[:]";

// How often the clock is read: rows come one at a time from a workbook,
// many at once from CSV.
constexpr std::size_t kRowsBetweenClocks = 64;

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    const auto fd = OpenFile(path);
    if (!fd) return std::nullopt;
    const Descriptor keep{*fd};
    return IdentityOfDescriptor(*fd);
}

std::expected<std::unique_ptr<ListReading>, Failure> ListReading::Open(
    const std::string& path, const std::optional<std::string>& sheet) {
    std::unique_ptr<ListReading> reading(new ListReading);
    reading->path_ = path;
    const auto fd = OpenFile(path);
    if (!fd) return std::unexpected(fd.error());
    reading->fd_ = *fd;
    reading->identity_ = IdentityOfDescriptor(*fd);
    reading->workbook_ = IsZip(*fd);
    classlist::Options options;
    options.input = path;
    options.sheet = sheet;
    const auto request = classlist::MakeRequest(options);
    if (!request) return std::unexpected(request.error());
    NoSink sink;
    auto format = classlist::OpenRowFormat(*request, *fd, sink);
    if (!format) return std::unexpected(format.error());
    format->writer.reset();  // before the sink it writes into goes
    reading->reader_ = std::move(format->reader);
    reading->decimalComma_ = format->decimalComma;
    return reading;
}

ListReading::~ListReading() {
    reader_.reset();
    if (fd_ >= 0) ::close(fd_);
}

std::optional<Failure> ListReading::readRows(std::chrono::steady_clock::time_point until) {
    std::size_t sinceClock = 0;
    for (;;) {
        const auto rows = reader_->nextRows();
        if (!rows) return rows.error();
        if (rows->empty()) {
            rowsDone_ = true;
            table_.finish();
            return std::nullopt;
        }
        for (const classlist::Row& row : *rows) {
            table_.add(row);
            bytesSeen_ += row.cells.size();  // the separators and the row's end
            for (const classlist::Cell& cell : row.cells) bytesSeen_ += cell.text.size();
        }
        sinceClock += rows->size();
        if (sinceClock >= kRowsBetweenClocks) {
            sinceClock = 0;
            if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        }
    }
}

// From a reader of the workbook's own (each reader keeps its own place in
// the file) asked for a sheet that it cannot hold, as its failure lists them.
std::vector<Sheet> ListSheets(const std::string& path, const FileIdentity& identity) {
    std::vector<Sheet> sheets;
#ifdef KESTAVO_WORKBOOKS
    const auto fd = OpenFile(path);
    if (!fd) return sheets;
    const Descriptor keep{*fd};
    if (IdentityOfDescriptor(*fd) != identity) return sheets;
    const auto formats = classlist::LoadWorkbookFormats();
    if (!formats) return sheets;
    auto reader = (*formats)->open(*fd, std::string(kNoSheetsName));
    std::optional<Failure> failure;
    if (!reader) {
        failure = reader.error();
    } else {
        for (;;) {
            const auto rows = (*reader)->nextRows();
            if (!rows) {
                failure = rows.error();
                break;
            }
            if (rows->empty()) break;
        }
    }
    if (!failure || failure->kind != Failure::Kind::MissingSheet) return sheets;
    for (std::size_t i = 0; i < failure->texts.size(); ++i)
        sheets.push_back(
            {failure->texts[i], std::find(failure->numbers.begin(), failure->numbers.end(), i) !=
                                    failure->numbers.end()});
#else
    (void)path;
    (void)identity;
#endif
    return sheets;
}

std::expected<bool, Failure> ListReading::step(std::chrono::nanoseconds budget) {
    if (rowsDone_) return true;
    if (auto failure = readRows(std::chrono::steady_clock::now() + budget))
        return std::unexpected(*failure);
    if (rowsDone_) reader_.reset();
    return rowsDone_;
}

std::optional<double> ListReading::progress() const {
    if (rowsDone_) return 1.0;
    if (workbook_ || identity_.size == 0) return std::nullopt;
    return std::min(0.99, double(bytesSeen_) / double(identity_.size));
}

}  // namespace listview
