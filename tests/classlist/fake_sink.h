#pragma once

// A byte sink for the tests of writers: it keeps what it is given, and
// fails on demand as a full disk or a closed pipe does.

#include "classlist/output/byte_sink.h"
#include "tests/classlist/memory_file.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace classlist {

class FakeSink final : public ByteSink {
  public:
    // The write that reaches byte `offset` keeps the bytes before it and
    // fails with `error`, as does every write after it.
    void failAt(std::size_t offset, int error = ENOSPC) {
        failAt_ = offset;
        error_ = error;
    }
    void failScratch(int error) { scratchError_ = error; }
    void setScratchDirectory(std::string directory) { directory_ = std::move(directory); }

    std::expected<void, Failure> write(std::string_view bytes) override {
        ++writes_;
        if (failAt_ && bytes_.size() + bytes.size() > *failAt_) {
            if (bytes_.size() < *failAt_) bytes_.append(bytes.substr(0, *failAt_ - bytes_.size()));
            return std::unexpected(
                Failure::Of(Failure::Kind::CannotWrite, "fake").withError(error_));
        }
        bytes_.append(bytes);
        return {};
    }
    std::expected<ScratchFile, Failure> scratch() override {
        if (scratchError_ != 0)
            return std::unexpected(
                Failure::Of(Failure::Kind::CannotWrite, "scratch").withError(scratchError_));
        return ScratchFile(TemporaryFile());
    }
    std::string scratchDirectory() const override {
        return directory_.empty() ? std::filesystem::temp_directory_path().string() : directory_;
    }

    const std::string& bytes() const { return bytes_; }
    std::size_t writes() const { return writes_; }

  private:
    std::string bytes_;
    std::size_t writes_ = 0;
    std::optional<std::size_t> failAt_;
    int error_ = 0;
    int scratchError_ = 0;
    std::string directory_;
};

}  // namespace classlist
