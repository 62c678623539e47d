#pragma once

// Where every writer's bytes go: the one interface under the CSV writer,
// the summary's and the workbook's. The output file is the sink of a run;
// tests put a fake in its place that fails on demand.

#include "classlist/failure.h"

#include <expected>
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
};

// The whole of `file`, from its first byte, written into `sink`: the one
// loop that reads a file back.
std::expected<void, Failure> WriteFileInto(int file, ByteSink& sink);

}  // namespace classlist
