#pragma once

// Rows of a CSV file as spreadsheets write them (RFC 4180), read with
// CsvScanner's strict rules and handed out one at a time, with the line
// each row starts on. The file may be UTF-8 (with or without a byte-order mark), any
// other bytes (passed through), or UTF-16 after its byte-order mark, which
// is read as UTF-8.

#include "classlist/csv/csv_layout.h"
#include "classlist/csv/csv_row_source.h"
#include "classlist/csv/csv_scanner.h"
#include "classlist/mapped_input.h"
#include "classlist/rows.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace classlist {

class Utf16Decoder;

// The most a row may hold: its text, with each field counted one byte more,
// and its fields. A longer row (a file with no line end, a quote that is
// never closed) is refused at the line where it starts, so that memory stays
// bounded, at a few times this limit at most.
inline constexpr std::size_t kMaxRowBytes = std::size_t(64) << 20;
inline constexpr std::size_t kMaxRowFields = std::size_t(1) << 20;

struct CsvReadOptions {
    std::optional<char> delimiter;                // none: found in the first line
    std::size_t maxRowBytes = kMaxRowBytes;       // the limit above
    std::size_t readSize = std::size_t(1) << 16;  // bytes asked of each read
    // A regular file of this many bytes or more is mapped rather than
    // read, where a MappedInputGuard is on (MappedInput); SIZE_MAX: never.
    std::size_t mapFrom = MappedInput::kLeastBytes;
};

// The delimiter found in a first line: of tab, ";" and "," the one that
// stands there most often outside quotes. A tie goes to the one that
// ordinary text holds least, in that order: a header "Name, given;Mark" is
// separated by ";". "," where none stands there.
char FoundDelimiter(std::string_view firstLine);

class CsvRowReader final : public RowReader {
  public:
    // Reads from an open file descriptor, which the caller keeps.
    explicit CsvRowReader(int fd, CsvReadOptions options = {});
    ~CsvRowReader() override;
    CsvRowReader(const CsvRowReader&) = delete;
    CsvRowReader& operator=(const CsvRowReader&) = delete;

    // The layout, read from the file's first bytes and its first line that
    // is not blank. Reads that far on the first call; a file that is not
    // text fails here (NotText).
    std::expected<CsvLayout, Failure> layout();
    // The next row, its cells of kind Text; blank lines hold no row. The
    // first row is the header, where there is one, at its own line. Its
    // source holds its own bytes, for a CSV writer of the same layout.
    std::expected<const Row*, Failure> next() override;
    std::expected<std::span<const Row>, Failure> nextRows() override;

  private:
    // The first line that is not blank, taken byte by byte until its end is
    // known: the layout is found there before the scanner reads it.
    struct FirstLineScan {
        char given = '\0';  // a delimiter given, which starts a field too
        bool quoted = false;
        bool fieldStart = true;
        bool justClosed = false;
        bool afterCarriageReturn = false;
        std::size_t counts[3] = {};  // tab, ";", ","
        std::size_t quotes = 0;      // each quote in the line, of any kind
        std::optional<LineEnd> end;
        bool take(char c);  // true once the line's end is known
        char delimiter() const;
    };
    friend char FoundDelimiter(std::string_view firstLine);

    // What was read and not yet taken: the row being scanned, and what
    // follows it. It grows only for a row longer than it holds.
    class Buffer {
      public:
        // `mostNeeded`: the most a row of the limit takes, with a read after it.
        explicit Buffer(std::size_t mostNeeded);
        ~Buffer();
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        // What is held; CsvScanner::kPadding bytes after it may be read.
        std::string_view held() const { return {base() + begin_, end_ - begin_}; }
        void take(std::size_t bytes) { begin_ += bytes; }
        // Room for at least `bytes` after what is held, which moves to the
        // start of the buffer (or of a larger one) where needed.
        char* room(std::size_t bytes);
        void filled(std::size_t bytes);
        void append(std::string_view bytes);
        // What is held is `bytes` instead, kept by the caller with the
        // padding after them: a mapped file's, from `at` in it.
        void view(std::string_view bytes, std::size_t at);
        // Where what is held starts in the mapped file.
        std::size_t viewedAt() const { return viewedAt_ + begin_; }

      private:
        const char* base() const { return viewed_ != nullptr ? viewed_ : data_; }

        const char* viewed_ = nullptr;
        std::size_t viewedAt_ = 0;
        char* data_ = nullptr;
        std::size_t capacity_ = 0, begin_ = 0, end_ = 0;
        std::size_t mostNeeded_;
    };

    std::optional<Failure> findLayout();
    std::optional<Failure> readFirstBlock();
    std::optional<Failure> readMore();
    std::optional<Failure> viewMapped(std::size_t from, std::size_t least);
    bool shortened() const;
    std::optional<Failure> decode(std::string_view bytes);
    void skipBlankLines();
    std::optional<Failure> scanFirstLine();
    void settleLayout(LineEnd end);
    std::expected<const Row*, Failure> nextScanned();
    std::expected<const Row*, Failure> failWith(Failure failure);
    Failure atRow(Failure::Kind kind) const;
    void takeCells(const char* bytes, std::span<const CsvScanner::Field> fields);
    const Row* handOut(std::string_view bytes);
    const Row* handOutWhole(std::size_t index);
    Row wholeRow(std::size_t index) const;
    std::size_t unquoteAndCountLines(std::string_view bytes);
    void unquoteDoubledQuotes(std::string_view bytes);

    int fd_;
    CsvReadOptions options_;
    CsvScanner scanner_;
    Buffer buffer_;
    std::vector<char> raw_;  // of UTF-16, before it is decoded
    std::string decoded_;
    std::unique_ptr<Utf16Decoder> utf16_;
    std::unique_ptr<MappedInput> mapped_;     // the file's bytes, where it is mapped
    std::optional<std::size_t> sizeAtStart_;  // of a regular file
    bool atEnd_ = false;                      // the file read to its end
    std::optional<Failure> cut_;              // what stopped the reading before the end
    std::optional<Failure> failure_;          // handed out after the rows read before it

    CsvEncoding encoding_ = CsvEncoding::Utf8;
    FirstLineScan scan_;
    std::size_t firstLineScanned_ = 0;  // of the bytes held
    bool blankLinesAfterCr_ = false;    // the blank lines so far end with a CR
    std::optional<CsvLayout> layout_;

    std::size_t line_ = 1;    // where the next row starts
    bool handedOut_ = false;  // the scanner's row, until the next call
    // Rows found at once (the first wholeCount_), handed out in turn, and the bytes they take.
    std::vector<Cell> wholeCells_;
    std::vector<CsvScanner::WholeRow> wholeRows_;
    std::size_t wholeCount_ = 0, nextWhole_ = 0, wholeBytes_ = 0;
    std::vector<Row> handedRows_;  // the rows found at once, as nextRows() hands them out
    std::string unquoted_;         // the texts of fields with doubled quotes, each quote once
    std::vector<std::size_t> unquotedEnds_;
    std::vector<Cell> cells_;
    RowSource rowSource_;
    Row row_;
};

}  // namespace classlist
