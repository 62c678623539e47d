#pragma once

// The rows of CSV text by strict rules (RFC 4180 quoting, no blanks
// trimmed, CR, LF and CR LF each ending a row, a quote only where a field
// starts or doubled inside a quoted one). The scanner copies nothing: it tells where each field of
// a row stands in the bytes, which the reader keeps in its buffer, so that a row becomes cells that
// are views of what was read. The rows of a class list are found many at a time (wholeRows); a row
// that needs any of the rarer rules, or goes on past the bytes read, is scanned by itself (scan).

#include "classlist/csv/csv_row_source.h"
#include "classlist/rows.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace classlist {

// A row's bytes counted as its fields' texts with one more byte each, and
// its fields. A row past either is refused as soon as its bytes read so far
// pass them, however they were given.
struct CsvRowLimits {
    std::size_t bytes = SIZE_MAX;
    std::size_t fields = SIZE_MAX;
};

class CsvScanner {
  public:
    // Where a field's text stands in its row's bytes, quotes left out.
    struct Field {
        std::size_t begin = 0, size = 0;
        bool quoted = false;
        bool doubledQuotes = false;  // the text holds "" for each of its quotes
        // It holds the delimiter, a quote, a CR or an LF: a writer quotes it.
        bool needsQuotes = false;
        bool lineBreaks = false;  // it holds a CR or an LF
    };

    enum class Found {
        Row,                // a whole row, or a blank line (a row without fields)
        More,               // the row goes on past the bytes given
        End,                // nothing after the last row
        MisplacedQuote,     // in an unquoted field, or after a closing quote
        UnterminatedQuote,  // the text ends inside quotes
        TooLong,            // past its CsvRowLimits
    };

    explicit CsvScanner(char delimiter = ',', CsvRowLimits limits = {});
    // Whether the bytes the rules look at are found 16 at a time with SSE2,
    // or one by one in the portable form.
    static bool findsBytesWithSse2();
    void setDelimiter(char delimiter);

    // The bytes after the text given that the scanner may read: the reader
    // keeps them readable, and what they hold counts for nothing.
    static constexpr std::size_t kPadding = 64;

    // Goes on with the row whose bytes start at `text[0]`: `text` holds all
    // that was read from the row's start, the bytes given before included,
    // and kPadding bytes after it may be read. `atEnd` where nothing follows
    // them. After More, call again with more.
    Found scan(std::string_view text, bool atEnd);

    // After Row: its fields, its bytes without and with its row end, and
    // whether a row end (not the end of the text) ended it.
    std::span<const Field> fields() const { return fields_; }
    std::size_t rowSize() const { return rowSize_; }
    std::size_t taken() const { return taken_; }
    bool endedByLine() const { return endedByLine_; }
    bool anyDoubledQuotes() const { return anyDoubledQuotes_; }
    bool anyQuotedLineBreaks() const { return anyLineBreaks_; }

    // Forgets the row scanned, for the next one, which starts where it ended.
    void nextRow();

    // A row found by wholeRows(): its cells, and its bytes in the text.
    struct WholeRow {
        std::size_t firstField = 0, fieldCount = 0;
        // Its bytes without its row end, where each field stands quoted
        // exactly where a writer quotes it; else none.
        RowSource own;
    };
    // Rows found at once: the bytes they take, row ends included, and how many.
    struct WholeRows {
        std::size_t bytes = 0, rows = 0;
    };
    // From the start of a row at `text[0]` (kPadding bytes after the text
    // may be read), up to `most` rows that lie whole in it and need none of
    // the rules that scan() keeps for the rare rows: no doubled quote, no
    // line break or quote out of place, not blank, within the limits.
    // `cells` and `rows` are the caller's room, grown where needed and
    // never shrunk: the rows found stand first in `rows`, their cells
    // (texts in `text`; kind and number left as the caller's room holds
    // them, a text's as resize makes them) in `cells`. Where the first row is not such a row, none:
    // scan() reads it.
    WholeRows wholeRows(std::string_view text, std::size_t most, std::vector<Cell>& cells,
                        std::vector<WholeRow>& rows) const;

  private:
    enum class State : std::uint8_t {
        RowStart,
        FieldStart,   // after a delimiter
        Unquoted,     // inside an unquoted field
        Quoted,       // inside quotes
        AfterQuoted,  // after a closing quote
        AfterCr,      // the row ended with a CR: an LF may follow
    };
    enum Kind : std::uint8_t { kOrdinary, kDelimiter, kQuote, kCr, kLf };

    // What scan() is given.
    struct Text {
        const unsigned char* bytes;
        std::size_t size;
        bool atEnd;
    };
    class StopBytes;
    // scan()'s step in each state, from `at`, which it moves on: what the
    // scan found, or none where it goes on.
    std::optional<Found> startField(const Text& text, std::size_t& at);
    std::optional<Found> unquoted(const Text& text, StopBytes& stops, std::size_t& at);
    std::optional<Found> quoted(const Text& text, StopBytes& stops, std::size_t& at);
    std::optional<Found> afterQuoted(const Text& text, std::size_t& at);
    Found afterCr(const Text& text, std::size_t at);

    bool addField(std::size_t end, bool quoted);
    Found endRow(std::size_t at, std::size_t size, bool atEnd, const unsigned char* bytes);
    Found finishRow(std::size_t end, std::size_t taken, bool byLine);
    bool pastLimits(std::size_t pending) const;
    Found more(std::size_t at, std::size_t pending);

    char delimiter_ = ',';
    std::array<Kind, 256> kinds_{};
    CsvRowLimits limits_;
    State state_ = State::RowStart;
    std::size_t at_ = 0;          // where the scan goes on
    std::size_t fieldBegin_ = 0;  // of the field being scanned
    std::size_t doubled_ = 0;     // its doubled quotes
    bool needsQuotes_ = false;    // its bytes so far hold a byte that a writer quotes
    bool lineBreaks_ = false;     // its bytes so far hold a CR or an LF
    std::size_t counted_ = 0;     // the row's fields so far, counted as CsvRowLimits counts
    std::size_t rowSize_ = 0, taken_ = 0;
    bool endedByLine_ = false;
    bool anyDoubledQuotes_ = false;
    bool anyLineBreaks_ = false;
    std::vector<Field> fields_;
};

}  // namespace classlist
