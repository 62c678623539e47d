#pragma once

// Where every writer's bytes go: the one interface under the CSV writer,
// the summary's and the workbook's. The output file is the sink of a run;
// tests put a fake in its place that fails on demand.

#include "classlist/failure.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace classlist {

// A file of the run's own, open for reading and writing, that nobody else
// sees and that is gone however the run ends.
class ScratchFile {
  public:
    ScratchFile() = default;
    explicit ScratchFile(int fd) : fd_(fd) {}
    ScratchFile(ScratchFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ScratchFile& operator=(ScratchFile&& other) noexcept;
    ~ScratchFile();
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

// A scratch file that a library opens by its name, as libxlsxwriter opens
// the file it makes a workbook in: name() is for the library; once the
// library has closed it, written() reads it back from its first byte. It is
// removed however the run ends, as far as the system allows (each form
// says how: output/named_scratch*.cpp).
class NamedScratchFile {
  public:
    struct Place;  // the system's part
    explicit NamedScratchFile(std::unique_ptr<Place> place);
    NamedScratchFile(NamedScratchFile&& other) noexcept;
    NamedScratchFile& operator=(NamedScratchFile&& other) noexcept;
    ~NamedScratchFile();

    // As the C library's narrow calls open it: UTF-8, but on Windows the
    // ANSI code page (or a short name), as MinGW's fopen reads names.
    const std::string& name() const;
    // The file as the library left it, open for reading (the descriptor
    // stays this object's); CannotWrite with the system's error where it
    // cannot be opened again.
    std::expected<int, Failure> written();

  private:
    std::unique_ptr<Place> place_;
};

class ByteSink {
  public:
    virtual ~ByteSink() = default;

    // Every byte, in order, or a failure that names the destination
    // (CannotWrite and the system's error). Once a write has failed, every
    // later one fails the same way.
    virtual std::expected<void, Failure> write(std::string_view bytes) = 0;

    // A file for a writer that must build its output whole before any of
    // it is written (a workbook's zip archive), beside the destination
    // where it has a directory, so that a full temporary directory does not
    // decide the run.
    virtual std::expected<ScratchFile, Failure> scratch() = 0;

    // Where a library that makes temporary files of its own makes them:
    // the same place as scratch().
    virtual std::string scratchDirectory() const = 0;

    // A scratch file for a library that opens it by name: by default one of
    // scratch() where the system names open files (/proc/self/fd/N), else a
    // new file in scratchDirectory().
    virtual std::expected<NamedScratchFile, Failure> namedScratch();
};

// A directory as the C library's narrow file functions read its name, for a
// library that makes its temporary files with them (libxlsxwriter): on
// Windows in the ANSI code page, or its short form where that code page
// cannot hold it, without a separator at its end; none where neither can
// (the library then takes its own, %TMP%). Elsewhere the directory as it is.
std::optional<std::string> NarrowDirectory(const std::string& directory);

// The whole of `file`, from its first byte, written into `sink`: the one
// loop that reads a file back.
std::expected<void, Failure> WriteFileInto(int file, ByteSink& sink);

}  // namespace classlist
