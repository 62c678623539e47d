#include "classlist/csv/csv_scanner.h"

#include <algorithm>
#include <bit>

// Without SSE2 (the WebAssembly build) the bytes are found one by one. A
// build with SSE2 may choose that portable form too
// (KESTAVO_PORTABLE_CSV_SCANNER): the tests run the CSV suite on both.
#if defined(__SSE2__) && !defined(KESTAVO_PORTABLE_CSV_SCANNER)
#define KESTAVO_CSV_SCANNER_SSE2 1
#include <emmintrin.h>
#endif

namespace classlist {
namespace {

// Where the bytes of one window of 64 stand, a bit for each byte: the
// quotes, the delimiters, the CRs and LFs (line ends: CRs too), and, where
// asked for, which bytes lie inside quotes (from an opening quote up to its
// closing one).
struct Window {
    std::uint64_t quotes = 0, delimiters = 0, crs = 0, lineEnds = 0, inside = 0;
};

// Inlined where it is used: a call would pass the masks through memory.
[[gnu::always_inline]] inline Window ReadWindow(const unsigned char* bytes,
                                                unsigned char delimiter) {
    Window window;
#if defined(KESTAVO_CSV_SCANNER_SSE2)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(delimiter));
    const __m128i quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (unsigned part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const auto bits = [part](__m128i found) {
            return std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(found)) & 0xFFFF)
                   << (16 * part);
        };
        window.quotes |= bits(_mm_cmpeq_epi8(chunk, quote));
        window.delimiters |= bits(_mm_cmpeq_epi8(chunk, wanted));
        window.crs |= bits(_mm_cmpeq_epi8(chunk, cr));
        window.lineEnds |= bits(_mm_cmpeq_epi8(chunk, lf));
    }
#else
    for (unsigned i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t(1) << i;
        const unsigned char c = bytes[i];
        if (c == '"') window.quotes |= bit;
        if (c == delimiter) window.delimiters |= bit;
        if (c == '\r') window.crs |= bit;
        if (c == '\n') window.lineEnds |= bit;
    }
#endif
    window.lineEnds |= window.crs;
    return window;
}

// Each quote turns quoting on or off: the running parity of the quotes.
Window WithQuoting(Window window, bool insideBefore) {
    std::uint64_t inside = window.quotes;
    for (unsigned shift = 1; shift < 64; shift *= 2) inside ^= inside << shift;
    window.inside = insideBefore ? ~inside : inside;
    return window;
}

}  // namespace

// The bytes that the rules look at (the delimiter, a quote, a CR, an LF),
// found 64 at a time: a bit for each, so that finding the next one costs a
// few instructions however far it stands. Up to 64 bytes after the text
// are read (CsvScanner::kPadding), and count for nothing.
class CsvScanner::StopBytes {
  public:
    StopBytes(const unsigned char* bytes, std::size_t size, char delimiter, std::size_t from)
        : bytes_(bytes), size_(size), delimiter_(static_cast<unsigned char>(delimiter)) {
        window(from);
    }

    // The first from `at` on; `size` where none stands before it.
    std::size_t next(std::size_t at) {
        while (at < size_) {
            if (at - base_ < 64) {
                const std::uint64_t ahead = mask_ >> (at - base_);
                if (ahead != 0) return std::min(size_, at + std::size_t(std::countr_zero(ahead)));
                at = base_ + 64;
            }
            if (at < size_) window(at);
        }
        return size_;
    }

  private:
    void window(std::size_t at) {
        base_ = at;
        const Window found = ReadWindow(bytes_ + at, delimiter_);
        mask_ = found.quotes | found.delimiters | found.lineEnds;
    }

    const unsigned char* bytes_;
    std::size_t size_;
    unsigned char delimiter_;
    std::size_t base_ = 0;
    std::uint64_t mask_ = 0;
};

bool CsvScanner::findsBytesWithSse2() {
#if defined(KESTAVO_CSV_SCANNER_SSE2)
    return true;
#else
    return false;
#endif
}

CsvScanner::CsvScanner(char delimiter, CsvRowLimits limits) : limits_(limits) {
    setDelimiter(delimiter);
}

void CsvScanner::setDelimiter(char delimiter) {
    delimiter_ = delimiter;
    kinds_ = {};
    kinds_[static_cast<unsigned char>(delimiter)] = kDelimiter;
    kinds_['"'] = kQuote;
    kinds_['\r'] = kCr;
    kinds_['\n'] = kLf;
}

void CsvScanner::nextRow() {
    state_ = State::RowStart;
    at_ = 0;
    counted_ = 0;
    rowSize_ = taken_ = 0;
    endedByLine_ = false;
    anyDoubledQuotes_ = anyLineBreaks_ = false;
    fields_.clear();
}

// The field that ends at `end`; false where the row passes its limits.
bool CsvScanner::addField(std::size_t end, bool quoted) {
    const std::size_t size = end - fieldBegin_;
    fields_.push_back({.begin = fieldBegin_,
                       .size = size,
                       .quoted = quoted,
                       .doubledQuotes = doubled_ > 0,
                       .needsQuotes = needsQuotes_,
                       .lineBreaks = lineBreaks_});
    anyDoubledQuotes_ = anyDoubledQuotes_ || doubled_ > 0;
    anyLineBreaks_ = anyLineBreaks_ || lineBreaks_;
    counted_ += size - doubled_ + 1;
    doubled_ = 0;
    needsQuotes_ = lineBreaks_ = false;
    return counted_ <= limits_.bytes && fields_.size() <= limits_.fields;
}

// The row so far, with a field of `pending` bytes of text still open.
bool CsvScanner::pastLimits(std::size_t pending) const {
    return counted_ + pending + 1 > limits_.bytes || fields_.size() + 1 > limits_.fields;
}

CsvScanner::Found CsvScanner::more(std::size_t at, std::size_t pending) {
    at_ = at;
    return pastLimits(pending) ? Found::TooLong : Found::More;
}

CsvScanner::Found CsvScanner::finishRow(std::size_t end, std::size_t taken, bool byLine) {
    rowSize_ = end;
    taken_ = taken;
    endedByLine_ = byLine;
    at_ = taken;
    return Found::Row;
}

// A row end at `at`: LF, CR, or CR LF, which is told only by the byte after the CR.
CsvScanner::Found CsvScanner::endRow(std::size_t at, std::size_t size, bool atEnd,
                                     const unsigned char* bytes) {
    if (bytes[at] == '\n') return finishRow(at, at + 1, true);
    if (at + 1 == size && !atEnd) {
        state_ = State::AfterCr;
        rowSize_ = at;
        at_ = at + 1;
        return Found::More;
    }
    const bool crLf = at + 1 < size && bytes[at + 1] == '\n';
    return finishRow(at, at + (crLf ? 2 : 1), true);
}

namespace {

bool EndsField(unsigned char c, unsigned char delimiter) {
    return c == delimiter || c == '\r' || c == '\n';
}

// What the bytes before a window tell of it.
struct Before {
    bool inside = false;    // quoting goes on into the window
    bool endsField = true;  // the byte before ends a field outside quotes (or there is none)
    bool cr = false;        // the byte before is a CR
};

// The bytes of one window of 64 that rows found at once stop at, a bit for each.
struct Stops {
    std::uint64_t ends = 0;       // a field ends: a delimiter or a row end outside quotes
    std::uint64_t misplaced = 0;  // a quote out of place, or a line break inside quotes
    std::uint64_t visits = 0;     // visited one by one: those, and delimiters inside quotes
};

// A quote opens or closes quoting, and what ends a field is a delimiter or
// a row end outside quotes; only the bytes of the text are visited.
// Inlined, as ReadWindow is: its masks stay in registers.
[[gnu::always_inline]] inline Stops FindStops(const unsigned char* bytes, std::size_t size,
                                              std::size_t base, unsigned char delimiter,
                                              Before& before) {
    const Window window = WithQuoting(ReadWindow(bytes + base, delimiter), before.inside);
    Stops stops;
    stops.ends = (window.delimiters | window.lineEnds) & ~window.inside;
    const std::uint64_t opening = window.quotes & window.inside;
    const std::uint64_t closing = window.quotes & ~window.inside;
    // A quote opens only where a field starts, and closes only where one ends.
    const std::uint64_t endsNext = (window.delimiters | window.lineEnds) >> 1 |
                                   std::uint64_t(EndsField(bytes[base + 64], delimiter)) << 63;
    stops.misplaced = (opening & ~(stops.ends << 1 | std::uint64_t(before.endsField))) |
                      (closing & ~endsNext) | (window.lineEnds & window.inside);
    // The LF of a CR LF ends no row of its own: the CR's row takes it.
    const std::uint64_t lfAfterCr =
        (window.lineEnds & ~window.crs) & (window.crs << 1 | std::uint64_t(before.cr));
    before = {.inside = (window.inside >> 63) != 0,
              .endsField = (stops.ends >> 63) != 0,
              .cr = (window.crs >> 63) != 0};
    stops.visits =
        (stops.ends & ~lfAfterCr) | stops.misplaced | (window.delimiters & window.inside);
    if (size - base < 64) stops.visits &= (std::uint64_t(1) << (size - base)) - 1;
    return stops;
}

// The rows found at once, and the row being found, whose cells go straight
// into the caller's room. Its steps are inlined into wholeRows(), so that
// what it holds stays in registers.
class RowsAtOnce {
  public:
    RowsAtOnce(std::string_view text, unsigned char delimiter, CsvRowLimits limits,
               std::vector<Cell>& cells, CsvScanner::WholeRow* rows, std::size_t most)
        : text_(text),
          delimiter_(delimiter),
          limits_(limits),
          cells_(cells),
          out_(cells.data()),
          outEnd_(cells.data() + cells.size()),
          rows_(rows),
          most_(most) {}

    CsvScanner::WholeRows found() const { return found_; }

    // Room for a cell at each of a window's bytes, made before its visits.
    [[gnu::always_inline]] void makeRoom() {
        if (std::size_t(outEnd_ - out_) >= 64) return;
        const std::size_t used = std::size_t(out_ - cells_.data());
        cells_.resize(2 * cells_.size());
        out_ = cells_.data() + used;
        outEnd_ = cells_.data() + cells_.size();
    }

    // The stops of the window at `base`, in turn; false where the rows
    // found at once end there.
    [[gnu::always_inline]] bool visit(const Stops& stops, std::size_t base) {
        for (std::uint64_t visits = stops.visits; visits != 0; visits &= visits - 1) {
            const unsigned place = unsigned(std::countr_zero(visits));
            const std::size_t at = base + place;
            if (((stops.ends >> place) & 1) == 0) {
                if (((stops.misplaced >> place) & 1) != 0) return false;
                needsQuotes_ = 1;  // a delimiter inside quotes
                continue;
            }
            endField(at);
            if (byte(at) == delimiter_) {
                if (rowFields_ == limits_.fields) return false;
                continue;
            }
            if (!endRow(at)) return false;
        }
        return true;
    }

  private:
    // Only the text: the rest stays a text cell's.
    [[gnu::always_inline]] void endField(std::size_t at) {
        const bool quoted = byte(fieldStart_) == '"';
        const std::size_t begin = fieldStart_ + std::size_t(quoted);
        out_->text = {text_.data() + begin, at - begin - std::size_t(quoted)};
        ++out_;
        quotedNeedlessly_ |= unsigned(quoted) & (needsQuotes_ ^ 1);
        quotedFields_ += std::size_t(quoted);
        needsQuotes_ = 0;
        fieldStart_ = at + 1;
        ++rowFields_;
    }

    // The row that ends at `at`; false where it is left to scan(), or
    // where it is the last row wanted.
    [[gnu::always_inline]] bool endRow(std::size_t at) {
        // A blank line is left to scan(): it holds no row.
        if (at == rowStart_) return false;
        // A CR whose LF may follow in the next read is left to scan().
        const bool cr = byte(at) == '\r';
        // Each field's text counts one byte more: the delimiters and the row end.
        const std::size_t counted = at - rowStart_ + 1 - 2 * quotedFields_;
        if ((cr && at + 1 == text_.size()) || counted > limits_.bytes) return false;
        const std::size_t taken = at + (cr && byte(at + 1) == '\n' ? 2 : 1);
        rows_[found_.rows++] = {
            .firstField = firstField_,
            .fieldCount = rowFields_,
            .own = {quotedNeedlessly_ == 0
                        ? std::string_view(text_.data() + rowStart_, at - rowStart_)
                        : std::string_view()}};
        found_.bytes = taken;
        if (found_.rows == most_) return false;
        rowStart_ = fieldStart_ = taken;
        firstField_ += rowFields_;
        rowFields_ = quotedFields_ = 0;
        quotedNeedlessly_ = 0;
        return true;
    }

    [[gnu::always_inline]] unsigned char byte(std::size_t at) const {
        return static_cast<unsigned char>(text_[at]);
    }

    const std::string_view text_;
    const unsigned char delimiter_;
    const CsvRowLimits limits_;
    // The caller's room, and where the next cell goes in it: kept apart, as
    // a store through the vectors' memory would make the compiler read
    // their sizes again.
    std::vector<Cell>& cells_;
    Cell* out_;
    Cell* outEnd_;
    CsvScanner::WholeRow* const rows_;
    const std::size_t most_;
    CsvScanner::WholeRows found_;
    // The row being found. Its flags are unsigned, not bool: as bools the
    // compiler keeps them in memory, at a few instructions more a field.
    std::size_t rowStart_ = 0, fieldStart_ = 0, firstField_ = 0, rowFields_ = 0, quotedFields_ = 0;
    unsigned quotedNeedlessly_ = 0;  // a field quoted where a writer would not quote it
    unsigned needsQuotes_ = 0;       // the field's bytes so far hold a delimiter inside quotes
};

}  // namespace

// Rows that lie whole in the bytes given, each with a row end, and hold
// nothing that needs the full rules: no quote out of place, no doubled
// quote, no line break inside quotes, within the limits, not a blank line.
// The bytes are looked at 64 at a time, as bit masks. Only what ends a
// field, and the few bytes that need a closer look (a delimiter inside
// quotes, a quote out of place, a line break inside quotes), are visited
// one by one. The first row that holds one of the last two is left to
// scan().
CsvScanner::WholeRows CsvScanner::wholeRows(std::string_view text, std::size_t most,
                                            std::vector<Cell>& cells,
                                            std::vector<WholeRow>& rows) const {
    if (rows.size() < most) rows.resize(most);
    if (cells.size() < 64) cells.resize(64);
    if (most == 0) return {};
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto delimiter = static_cast<unsigned char>(delimiter_);
    RowsAtOnce found(text, delimiter, limits_, cells, rows.data(), most);
    Before before;
    for (std::size_t base = 0; base < text.size(); base += 64) {
        // Not const: the masks of a const one stay in memory.
        Stops stops = FindStops(bytes, text.size(), base, delimiter, before);
        found.makeRoom();
        if (!found.visit(stops, base)) break;
    }
    return found.found();
}

// Where a row or a field starts: a quote opens a quoted field, a delimiter
// ends an empty one, a row end ends the row, and any other byte starts an
// unquoted field.
[[gnu::always_inline]] inline std::optional<CsvScanner::Found> CsvScanner::startField(
    const Text& text, std::size_t& at) {
    if (at == text.size) {
        if (!text.atEnd && state_ == State::RowStart) {
            at_ = at;
            return Found::More;
        }
        if (!text.atEnd) return more(at, 0);
        if (state_ == State::RowStart) return Found::End;
        fieldBegin_ = at;
        if (!addField(at, false)) return Found::TooLong;
        return finishRow(at, at, false);
    }
    const Kind kind = kinds_[text.bytes[at]];
    if (kind == kQuote) {
        state_ = State::Quoted;
        fieldBegin_ = ++at;
    } else if (kind == kDelimiter) {
        fieldBegin_ = at;
        if (!addField(at, false)) return Found::TooLong;
        state_ = State::FieldStart;
        ++at;
    } else if (kind == kOrdinary) {
        state_ = State::Unquoted;
        fieldBegin_ = at++;
    } else {
        if (state_ == State::FieldStart) {
            fieldBegin_ = at;
            if (!addField(at, false)) return Found::TooLong;
        }
        return endRow(at, text.size, text.atEnd, text.bytes);
    }
    return std::nullopt;
}

// Inside an unquoted field: on to the next byte the rules look at, which
// ends it, unless it is a quote, which has no place there.
[[gnu::always_inline]] inline std::optional<CsvScanner::Found> CsvScanner::unquoted(
    const Text& text, StopBytes& stops, std::size_t& at) {
    at = stops.next(at);
    if (at == text.size) {
        if (!text.atEnd) return more(at, at - fieldBegin_);
        if (!addField(at, false)) return Found::TooLong;
        return finishRow(at, at, false);
    }
    const Kind kind = kinds_[text.bytes[at]];
    if (kind == kQuote)
        return pastLimits(at - fieldBegin_) ? Found::TooLong : Found::MisplacedQuote;
    if (!addField(at, false)) return Found::TooLong;
    if (kind != kDelimiter) return endRow(at, text.size, text.atEnd, text.bytes);
    state_ = State::FieldStart;
    ++at;
    return std::nullopt;
}

// Inside quotes, on to the closing quote: the delimiter, a CR and an LF
// are the field's own, and a quote is doubled, or the closing one, as the
// next byte tells.
[[gnu::always_inline]] inline std::optional<CsvScanner::Found> CsvScanner::quoted(const Text& text,
                                                                                  StopBytes& stops,
                                                                                  std::size_t& at) {
    for (;;) {
        at = stops.next(at);
        const std::size_t pending = at - fieldBegin_ - doubled_;
        if (at == text.size) {
            if (!text.atEnd) return more(at, pending);
            return pastLimits(pending) ? Found::TooLong : Found::UnterminatedQuote;
        }
        if (kinds_[text.bytes[at]] != kQuote) {
            needsQuotes_ = true;  // the delimiter, a CR or an LF
            lineBreaks_ = lineBreaks_ || kinds_[text.bytes[at]] != kDelimiter;
            ++at;
            continue;
        }
        if (at + 1 == text.size && !text.atEnd) return more(at, pending);
        if (at + 1 == text.size || text.bytes[at + 1] != '"') break;
        ++doubled_;
        at += 2;
    }
    needsQuotes_ = needsQuotes_ || doubled_ > 0;
    if (!addField(at, true)) return Found::TooLong;
    state_ = State::AfterQuoted;
    ++at;
    return std::nullopt;
}

// After a closing quote, only a delimiter or a row end may follow.
[[gnu::always_inline]] inline std::optional<CsvScanner::Found> CsvScanner::afterQuoted(
    const Text& text, std::size_t& at) {
    if (at == text.size) {
        if (!text.atEnd) {
            at_ = at;
            return Found::More;
        }
        return finishRow(at, at, false);
    }
    const Kind kind = kinds_[text.bytes[at]];
    if (kind == kCr || kind == kLf) return endRow(at, text.size, text.atEnd, text.bytes);
    if (kind != kDelimiter) return Found::MisplacedQuote;
    state_ = State::FieldStart;
    ++at;
    return std::nullopt;
}

// The row ended with a CR as the last byte given: an LF after it is the
// row end's too.
CsvScanner::Found CsvScanner::afterCr(const Text& text, std::size_t at) {
    if (at == text.size && !text.atEnd) return Found::More;
    const bool lf = at < text.size && text.bytes[at] == '\n';
    return finishRow(rowSize_, at + (lf ? 1 : 0), true);
}

CsvScanner::Found CsvScanner::scan(std::string_view bytes, bool atEnd) {
    const Text text{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), atEnd};
    std::size_t at = at_;
    StopBytes stops(text.bytes, text.size, delimiter_, at);
    for (;;) {
        std::optional<Found> found;
        switch (state_) {
            case State::RowStart:
            case State::FieldStart:
                found = startField(text, at);
                break;
            case State::Unquoted:
                found = unquoted(text, stops, at);
                break;
            case State::Quoted:
                found = quoted(text, stops, at);
                break;
            case State::AfterQuoted:
                found = afterQuoted(text, at);
                break;
            case State::AfterCr:
                return afterCr(text, at);
        }
        if (found) return *found;
    }
}

}  // namespace classlist
