#pragma once

// Where a run's output goes: standard output, or the file of a path,
// replaced only when whole.

#include "classlist/failure.h"
#include "classlist/output/byte_sink.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace classlist {

// Standard output, or the file of a path:
// - a path that names one of the process's descriptors (/dev/stdout,
//   /dev/stderr, /dev/fd/N, /proc/self/fd/N) is written through that
//   descriptor, as `>>` or a shell's redirection left it; so is a device, a
//   pipe or a socket that the path names;
// - a regular file, or a name where none stands yet, is written into a
//   file of its own beside it (unnamed where the file system has unnamed
//   files, else a hidden one), which commit() renames over the destination
//   in one step: until then the destination is as it was, and however the
//   run ends otherwise the written file is gone (after SIGKILL too, where
//   it is unnamed). The new file keeps the old one's permissions and,
//   where the user may give them, its owner and group; set-user-ID and
//   set-group-ID bits are never carried over. A destination with other
//   names (hard links) is replaced the same way: they keep the old bytes,
//   whole, and otherNames() says how many there are.
// On Windows the file being written is a hidden one beside the destination
// that the system removes when the program ends without commit(), however
// it ends; commit() renames it over the destination through its handle. A
// destination that another program holds open is refused by name, and
// stays as it was. A symbolic link is written through, to its target, as
// on Linux. Device names (NUL, CON, COM1, "nul.csv" ...) are refused, but
// for NUL itself, which discards the output on purpose.
class OutputFile final : public ByteSink {
  public:
    // `force`: replace a file that the user may not write all the same.
    static std::expected<std::unique_ptr<OutputFile>, Failure> Open(
        const std::optional<std::string>& path, bool force = false);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::expected<void, Failure> write(std::string_view bytes) override;
    std::expected<ScratchFile, Failure> scratch() override;
    std::string scratchDirectory() const override;

    // The written file in place of the destination. Call it once every
    // write has succeeded; a failure leaves the destination as it was.
    std::expected<void, Failure> commit();

    // How many other names the replaced file had: they keep the old bytes.
    std::size_t otherNames() const { return otherNames_; }
    // Whether the output is thrown away on purpose (NUL on Windows).
    bool discarded() const { return discarded_; }
    // The path as the user gave it; empty for standard output.
    const std::string& shown() const { return shown_; }

  private:
    struct Place;  // the system's part: descriptors or handles, names

    OutputFile();
    Failure writeFailure(int error) const;

    std::unique_ptr<Place> place_;
    int fd_ = -1;        // where write() writes
    std::string shown_;  // the path as the user gave it, for messages
    std::optional<Failure> failed_;
    std::size_t otherNames_ = 0;
    bool discarded_ = false;
    bool committed_ = false;
};

}  // namespace classlist
