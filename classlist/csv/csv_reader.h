#pragma once

// Rows of a CSV file as spreadsheets write them (RFC 4180), read with
// CsvScanner's strict rules and handed out one at a time, with the line
// each row starts on. The file may be UTF-8 (with or without a byte-order mark), any
// other bytes (passed through), or UTF-16 after its byte-order mark, which
// is read as UTF-8.

#include "classlist/csv/csv_layout.h"
#include "classlist/csv/csv_scanner.h"
#include "classlist/rows.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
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
    // first row is the header, where there is one, at its own line.
    std::expected<const Row*, Failure> next() override;

  private:
    // The scanner's fields and row ends, taken by the reader.
    struct Taker final : CsvScanner::Sink {
        CsvRowReader* reader;
        explicit Taker(CsvRowReader* owner) : reader(owner) {}
        void field(std::string_view bytes, bool quoted) override { reader->field(bytes, quoted); }
        void rowEnd(int terminator) override { reader->rowEnd(terminator); }
    };
    struct FieldPlace {
        std::size_t offset, size;
        bool quoted;
    };
    struct QueuedRow {
        std::size_t firstField, fieldCount, line;
    };
    // The first line that is not blank, taken byte by byte until its end is
    // known: the layout is found there before the scanner reads it.
    struct FirstLineScan {
        char given = '\0';  // a delimiter given, which starts a field too
        bool inBlankLines = true;
        bool quoted = false;
        bool fieldStart = true;
        bool justClosed = false;
        bool afterCarriageReturn = false;
        std::size_t counts[3] = {};  // tab, ";", ","
        std::optional<LineEnd> end;
        bool take(char c);  // true once the line's end is known
        char delimiter() const;
    };
    friend char FoundDelimiter(std::string_view firstLine);

    void pump();
    void fail(std::optional<Failure> failure);
    std::optional<Failure> readFirstBlock();
    std::optional<Failure> readChunk();
    std::optional<Failure> finishText();
    std::optional<Failure> takeBytes(std::string_view bytes);
    std::optional<Failure> take(std::string_view text);
    std::optional<Failure> scanFirstLine(std::string_view text);
    void settleLayout(LineEnd end);
    void holdInFirstLine(std::string_view text);
    std::optional<Failure> parseFirstLine();
    std::optional<Failure> parse(std::string_view text);
    std::optional<Failure> parseSlice(std::string_view text);
    std::optional<Failure> rowTooLong() const;
    void dropHandedRows();
    const Row* handOut();
    void field(std::string_view bytes, bool quoted);
    void rowEnd(int terminator);

    int fd_;
    CsvReadOptions options_;
    CsvScanner scanner_;
    Taker taker_{this};
    bool scanned_ = false;  // some text went to the scanner
    std::vector<char> raw_;
    std::string decoded_;  // UTF-8 of the last piece of UTF-16
    std::unique_ptr<Utf16Decoder> utf16_;
    bool started_ = false, atEnd_ = false, finished_ = false;
    std::optional<Failure> failure_;  // handed out after the rows read before it

    CsvEncoding encoding_ = CsvEncoding::Utf8;
    FirstLineScan scan_;
    std::vector<std::string> firstLine_;  // in the pieces read, held until the layout is known
    std::size_t firstLineBytes_ = 0;
    std::optional<CsvLayout> layout_;

    // Rows read and not yet handed out, their fields' bytes one after the
    // other, and the fields of the row being read after them.
    std::string bytes_;
    std::vector<FieldPlace> fields_;
    std::vector<QueuedRow> rows_;
    std::size_t handed_ = 0;
    std::size_t rowFirstField_ = 0;
    std::size_t rowBytes_ = 0;
    std::size_t line_ = 1;              // where the row being read starts
    std::size_t lineBreaksInRow_ = 0;   // inside its quoted fields
    bool afterCarriageReturn_ = false;  // the last row end was a CR, nothing since

    std::vector<Cell> cells_;
    Row row_;
};

}  // namespace classlist
