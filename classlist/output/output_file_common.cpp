// What the output file does the same way on every platform.
#include "classlist/output/descriptor_io.h"
#include "classlist/output/output_file.h"

namespace classlist {

Failure OutputFile::writeFailure(int error) const {
    return Failure::Of(Failure::Kind::CannotWrite, shown_).withError(error);
}

std::expected<void, Failure> OutputFile::write(std::string_view bytes) {
    if (failed_) return std::unexpected(*failed_);
    if (const int error = WriteAll(fd_, bytes); error != 0) {
        failed_ = writeFailure(error);
        return std::unexpected(*failed_);
    }
    return {};
}

}  // namespace classlist
