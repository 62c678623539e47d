#pragma once

// Rows written back as CSV.

#include "classlist/failure.h"

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

namespace classlist {

// Rows of CSV with the given delimiter and line end: a field is quoted
// only where it holds the delimiter, a quote or a line break. Buffered,
// and written at row ends only; after the first write that fails nothing
// more is written, failed() says so, and flush() reports it.
class CsvWriter {
  public:
    CsvWriter(int fd, char delimiter, bool crlf);

    void bytes(std::string_view text);  // as they stand, such as a byte-order mark
    void field(std::string_view text);
    void endRow();
    std::expected<void, Failure> flush();
    bool failed() const { return error_ != 0; }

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
