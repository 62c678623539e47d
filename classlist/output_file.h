#pragma once

// Where the graded list goes: standard output, or a file replaced only when whole.

#include "classlist/class_list.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace classlist {

// Standard output, or the file of a path. A regular file (new, or one that
// stands there) is written whole beside its destination and moved into
// place by commit(); until then the destination is as it was, and the
// written file is removed if the run ends otherwise, by a signal too. A
// device or a pipe is written directly.
class OutputFile {
  public:
    static std::expected<std::unique_ptr<OutputFile>, Failure> Open(
        const std::optional<std::string>& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return fd_; }
    std::expected<void, Failure> commit();

  private:
    OutputFile() = default;
    std::expected<void, Failure> openBeside(const std::string& destination);

    int fd_ = -1;
    bool ownsFd_ = false;
    std::string destination_;  // where commit() moves it; empty: written in place
    std::string temporary_;    // removed unless committed
    unsigned mode_ = 0;
};

}  // namespace classlist
