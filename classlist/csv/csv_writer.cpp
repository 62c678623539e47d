#include "classlist/csv/csv_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace classlist {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

CsvWriter::CsvWriter(int fd, char delimiter, bool crlf)
    : fd_(fd), delimiter_(delimiter), crlf_(crlf), buffer_(kBufferSize) {}

void CsvWriter::drain() {
    std::size_t done = 0;
    while (done < used_ && error_ == 0) {
        const ssize_t wrote = ::write(fd_, buffer_.data() + done, used_ - done);
        if (wrote >= 0)
            done += std::size_t(wrote);
        else if (errno != EINTR)
            error_ = errno;
    }
    used_ = 0;
}

// The buffer grows to hold a whole row: it is written out only at row
// ends, so that a failed write never leaves half a row behind it.
void CsvWriter::put(char c) {
    if (used_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    buffer_[used_++] = c;
}

void CsvWriter::put(std::string_view text) {
    if (text.empty()) return;  // an empty view may hold no pointer at all
    if (text.size() > buffer_.size() - used_)
        buffer_.resize(std::max(buffer_.size() * 2, used_ + text.size()));
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
}

void CsvWriter::bytes(std::string_view text) {
    put(text);
}

void CsvWriter::field(std::string_view text) {
    if (rowStarted_) put(delimiter_);
    rowStarted_ = true;
    const bool needsQuotes = std::any_of(text.begin(), text.end(), [this](char c) {
        return c == delimiter_ || c == '"' || c == '\n' || c == '\r';
    });
    if (!needsQuotes) {
        put(text);
        return;
    }
    put('"');
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
        put(text.substr(0, quote + 1));
        put('"');
        text.remove_prefix(quote + 1);
    }
    put(text);
    put('"');
}

void CsvWriter::endRow() {
    if (crlf_) put('\r');
    put('\n');
    rowStarted_ = false;
    if (used_ >= kBufferSize) drain();
}

std::expected<void, Failure> CsvWriter::flush() {
    drain();
    if (error_ != 0)
        return std::unexpected(Failure::Of(Failure::Kind::CannotWrite).withError(error_));
    return {};
}

}  // namespace classlist
