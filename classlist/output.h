#pragma once

// Where the graded list goes, and how its rows are written as CSV.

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

// Rows of CSV with the given delimiter and line end: a field is quoted
// only where it holds the delimiter, a quote or a line break. Buffered;
// flush() reports the first write that failed.
class CsvWriter {
  public:
    CsvWriter(int fd, char delimiter, bool crlf);

    void bytes(std::string_view text);  // as they stand, such as a byte-order mark
    void field(std::string_view text);
    void endRow();
    std::expected<void, Failure> flush();

  private:
    void put(std::string_view text);
    void put(char c);
    void drain();

    int fd_;
    char delimiter_;
    bool crlf_;
    bool rowStarted_ = false;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    int error_ = 0;
};

}  // namespace classlist
