// The floor that kestavo-grade is measured against: the least a program
// must do to add a column to a CSV file. Reads the file in blocks, appends
// one constant field to each line (before its CR LF or LF) and writes the
// lines out in blocks.
//
// usage: io_floor LIST.csv > OUT.csv
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 16;
constexpr std::string_view kAdded = ",Graded";

bool WriteAll(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(STDOUT_FILENO, bytes, size);
        if (wrote < 0) return false;
        bytes += wrote;
        size -= std::size_t(wrote);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: io_floor LIST.csv > OUT.csv\n", stderr);
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    if (fd < 0) return 1;
    std::vector<char> in(kBlock), out;
    out.reserve(2 * kBlock);
    std::size_t held = 0;  // the start of a line that the last block cut
    for (;;) {
        const ssize_t got = ::read(fd, in.data() + held, in.size() - held);
        if (got < 0) return 1;
        const std::size_t size = held + std::size_t(got);
        const char* at = in.data();
        const char* end = in.data() + size;
        while (const char* lf = static_cast<const char*>(std::memchr(at, '\n', end - at))) {
            const char* lineEnd = lf > at && lf[-1] == '\r' ? lf - 1 : lf;
            out.insert(out.end(), at, lineEnd);
            out.insert(out.end(), kAdded.begin(), kAdded.end());
            out.insert(out.end(), lineEnd, lf + 1);
            at = lf + 1;
        }
        held = std::size_t(end - at);
        if (got == 0) {
            out.insert(out.end(), at, end);  // a last line without its end
            break;
        }
        std::memmove(in.data(), at, held);
        if (held == in.size()) in.resize(2 * in.size());  // a line longer than a block
        if (out.size() >= kBlock) {
            if (!WriteAll(out.data(), out.size())) return 1;
            out.clear();
        }
    }
    return WriteAll(out.data(), out.size()) ? 0 : 1;
}
