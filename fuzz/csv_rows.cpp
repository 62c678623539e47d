// The CSV row reader and writer: the rows of any bytes are the same in
// pieces of any size, their lines rise, and rows written back read again
// as the same cells.
#include "classlist/csv/csv_reader.h"
#include "classlist/csv/csv_writer.h"
#include "classlist/csv/text_encoding.h"
#include "fuzz/fuzz_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using classlist::CsvLayout;
using classlist::CsvReadOptions;
using classlist::Failure;

namespace {

struct Rows {
    CsvLayout layout;
    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> verbatim;  // each row's own bytes, where it came with them
    std::vector<std::size_t> lines;
    std::optional<Failure> failure;
};

int FileOf(std::string_view bytes) {
    const int fd = ::memfd_create("csv", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

Rows ReadAll(int fd, const CsvReadOptions& options) {
    classlist::CsvRowReader reader(fd, options);
    Rows rows;
    const auto layout = reader.layout();
    if (!layout) {
        rows.failure = layout.error();
        return rows;
    }
    rows.layout = *layout;
    for (;;) {
        const auto row = reader.next();
        if (!row) {
            rows.failure = row.error();
            return rows;
        }
        if (*row == nullptr) return rows;
        FUZZ_CHECK(!(*row)->cells.empty());
        FUZZ_CHECK(rows.lines.empty() || (*row)->line > rows.lines.back());
        rows.lines.push_back((*row)->line);
        auto& copy = rows.cells.emplace_back();
        for (const classlist::Cell& cell : (*row)->cells) copy.emplace_back(cell.text);
        rows.verbatim.emplace_back(classlist::OwnBytes(**row));
    }
}

Rows Read(std::string_view bytes, const CsvReadOptions& options) {
    const int fd = FileOf(bytes);
    Rows rows = ReadAll(fd, options);
    ::close(fd);
    return rows;
}

void CheckSame(const Rows& a, const Rows& b) {
    FUZZ_CHECK(a.cells == b.cells);
    FUZZ_CHECK(a.lines == b.lines);
    FUZZ_CHECK(a.failure.has_value() == b.failure.has_value());
    if (a.failure) {
        FUZZ_CHECK(a.failure->kind == b.failure->kind);
        FUZZ_CHECK(a.failure->line == b.failure->line);
    } else {
        FUZZ_CHECK(a.layout.delimiter == b.layout.delimiter);
        FUZZ_CHECK(a.layout.lineEnd == b.layout.lineEnd);
        FUZZ_CHECK(a.layout.encoding == b.layout.encoding);
    }
}

// The rows written through a writer of their layout: with their own bytes
// where they came with them, or cell by cell.
// What a writer writes, kept in memory.
class StringSink final : public classlist::ByteSink {
  public:
    std::expected<void, classlist::Failure> write(std::string_view bytes) override {
        bytes_.append(bytes);
        return {};
    }
    std::expected<classlist::ScratchFile, classlist::Failure> scratch() override {
        return classlist::ScratchFile(::memfd_create("scratch", MFD_CLOEXEC));
    }
    std::string scratchDirectory() const override { return "/tmp"; }
    std::string bytes_;
};

std::string WrittenBack(const Rows& rows, bool withVerbatim) {
    StringSink out;
    classlist::CsvRowWriter writer(out, rows.layout);
    for (std::size_t i = 0; i < rows.cells.size(); ++i) {
        std::vector<classlist::Cell> row;
        for (const std::string& text : rows.cells[i]) row.push_back(classlist::Cell{text});
        // A row's own bytes come with readable bytes after them.
        const std::string padded =
            rows.verbatim[i] + std::string(classlist::RowSource::kPadding, '\0');
        const classlist::RowSource source{std::string_view(padded.data(), rows.verbatim[i].size())};
        writer.row(classlist::Row{row, 1, withVerbatim ? &source : nullptr}, {});
    }
    FUZZ_CHECK(writer.finish().has_value());
    return out.bytes_;
}

// The rows written back with the layout they came with, and read again
// with that delimiter. Only needless quotes and blank lines go, so a
// written file may start like a PDF or hold a NUL sooner: not text then.
// A row's own bytes are exactly what writing its cells gives.
void CheckWrittenBack(const Rows& rows) {
    const std::string written = WrittenBack(rows, false);
    FUZZ_CHECK(WrittenBack(rows, true) == written);
    CsvReadOptions options;
    options.delimiter = rows.layout.delimiter;
    const Rows again = Read(written, options);
    if (again.failure && (again.failure->kind == Failure::Kind::NotText ||
                          again.failure->kind == Failure::Kind::WorkbookAsCsv))
        return;
    FUZZ_CHECK(!again.failure.has_value());
    FUZZ_CHECK(again.cells == rows.cells);
    FUZZ_CHECK(again.layout.encoding == rows.layout.encoding);
    if (!rows.cells.empty()) FUZZ_CHECK(again.layout.lineEnd == rows.layout.lineEnd);
}

}  // namespace

// Input: a byte of choices (the size of each read, a delimiter given or
// found), then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::size_t kReadSizes[] = {1, 2, 3, 5, std::size_t(1) << 16};
    const std::uint8_t choices = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    CsvReadOptions whole;
    if ((choices & 8) != 0) whole.delimiter = ';';
    CsvReadOptions pieces = whole;
    pieces.readSize = kReadSizes[(choices & 7) % std::size(kReadSizes)];
    const Rows rows = Read(bytes, whole);
    CheckSame(rows, Read(bytes, pieces));
    if (!rows.failure) CheckWrittenBack(rows);
    // The same text after blank lines that fill the first look at the
    // file: the text itself then comes in pieces of the read size. Its
    // rows stand that many lines lower.
    const auto start = classlist::FindTextStart(bytes.substr(0, classlist::kFirstBlockSize));
    if (start && start->encoding == classlist::CsvEncoding::Utf8) {
        Rows later =
            Read(std::string(classlist::kFirstBlockSize, '\n') + std::string(bytes), pieces);
        for (std::size_t& line : later.lines) line -= classlist::kFirstBlockSize;
        if (later.failure) later.failure->line -= classlist::kFirstBlockSize;
        CheckSame(rows, later);
    }
    return 0;
}
