#include "classlist/csv/csv_scanner.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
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
#if defined(__SSE2__)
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

// The bytes that the rules look at (the delimiter, a quote, a CR, an LF),
// found 64 at a time: a bit for each, so that finding the next one costs a
// few instructions however far it stands. Up to 64 bytes after the text
// are read (CsvScanner::kPadding), and count for nothing.
class StopBytes {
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

}  // namespace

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

}  // namespace

// Rows that lie whole in the bytes given, each with a row end, and hold
// nothing that needs the full rules: no quote out of place, no doubled
// quote, no line break inside quotes, within the limits, not a blank line.
// The bytes are looked at 64 at a time, as bit masks: a quote opens or
// closes quoting, and what ends a field is a delimiter or a row end outside
// quotes. Only those, and the few bytes that need a closer look (a
// delimiter inside quotes, a quote out of place, a line break inside
// quotes), are visited one by one. The first row that holds one of the
// last two is left to scan().
CsvScanner::WholeRows CsvScanner::wholeRows(std::string_view text, std::size_t most,
                                            std::vector<Cell>& cells,
                                            std::vector<WholeRow>& rows) const {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const auto delimiter = static_cast<unsigned char>(delimiter_);
    const std::size_t mostFields = limits_.fields, mostBytes = limits_.bytes;
    if (rows.size() < most) rows.resize(most);
    if (cells.size() < 64) cells.resize(64);
    WholeRows found;
    // Kept in locals: a store through the vectors' memory would make the
    // compiler read their sizes again.
    WholeRow* const rowsOut = rows.data();
    Cell* out = cells.data();
    Cell* outEnd = out + cells.size();
    if (most == 0) return found;
    // The row being scanned.
    std::size_t rowStart = 0, fieldStart = 0, firstField = 0, rowFields = 0, quotedFields = 0;
    bool quotedNeedlessly = false, needsQuotes = false;
    bool insideBefore = false;
    bool endsBefore = true;  // the byte before the window ends a field outside quotes (or none)
    bool crBefore = false;   // the byte before the window is a CR
    for (std::size_t base = 0; base < size; base += 64) {
        const Window window = WithQuoting(ReadWindow(bytes + base, delimiter), insideBefore);
        const std::uint64_t ends = (window.delimiters | window.lineEnds) & ~window.inside;
        const std::uint64_t opening = window.quotes & window.inside;
        const std::uint64_t closing = window.quotes & ~window.inside;
        // A quote opens only where a field starts, and closes only where one ends.
        const std::uint64_t endsNext = (window.delimiters | window.lineEnds) >> 1 |
                                       std::uint64_t(EndsField(bytes[base + 64], delimiter)) << 63;
        const std::uint64_t misplaced = (opening & ~(ends << 1 | std::uint64_t(endsBefore))) |
                                        (closing & ~endsNext) | (window.lineEnds & window.inside);
        // The LF of a CR LF ends no row of its own: the CR's row takes it.
        const std::uint64_t lfAfterCr =
            (window.lineEnds & ~window.crs) & (window.crs << 1 | std::uint64_t(crBefore));
        insideBefore = (window.inside >> 63) != 0;
        endsBefore = (ends >> 63) != 0;
        crBefore = (window.crs >> 63) != 0;
        std::uint64_t visits =
            (ends & ~lfAfterCr) | misplaced | (window.delimiters & window.inside);
        if (size - base < 64) visits &= (std::uint64_t(1) << (size - base)) - 1;
        // Room for a cell at each of the window's bytes, made before its visits.
        if (std::size_t(outEnd - out) < 64) {
            const std::size_t used = std::size_t(out - cells.data());
            cells.resize(2 * cells.size());
            out = cells.data() + used;
            outEnd = cells.data() + cells.size();
        }
        for (; visits != 0; visits &= visits - 1) {
            const unsigned place = unsigned(std::countr_zero(visits));
            const std::size_t at = base + place;
            if (((ends >> place) & 1) == 0) {
                if (((misplaced >> place) & 1) != 0) return found;
                needsQuotes = true;  // a delimiter inside quotes
                continue;
            }
            const bool quoted = bytes[fieldStart] == '"';
            const std::size_t begin = fieldStart + std::size_t(quoted);
            // Only the text and whether it is plain: the rest stays a text cell's.
            out->text = {text.data() + begin, at - begin - std::size_t(quoted)};
            out->plain = !needsQuotes;
            ++out;
            quotedNeedlessly |= quoted && !needsQuotes;
            quotedFields += std::size_t(quoted);
            needsQuotes = false;
            fieldStart = at + 1;
            ++rowFields;
            if (bytes[at] == delimiter) {
                if (rowFields == mostFields) return found;
                continue;
            }
            // A blank line is left to scan(): it holds no row.
            if (at == rowStart) return found;
            // A CR whose LF may follow in the next read is left to scan().
            const bool cr = bytes[at] == '\r';
            // Each field's text counts one byte more: the delimiters and the row end.
            const std::size_t counted = at - rowStart + 1 - 2 * quotedFields;
            if ((cr && at + 1 == size) || counted > mostBytes) return found;
            const std::size_t taken = at + (cr && bytes[at + 1] == '\n' ? 2 : 1);
            rowsOut[found.rows++] = {.firstField = firstField,
                                     .fieldCount = rowFields,
                                     .begin = rowStart,
                                     .size = at - rowStart,
                                     .verbatim = !quotedNeedlessly};
            found.bytes = taken;
            if (found.rows == most) return found;
            rowStart = fieldStart = taken;
            firstField += rowFields;
            rowFields = quotedFields = 0;
            quotedNeedlessly = false;
        }
    }
    return found;
}

CsvScanner::Found CsvScanner::scan(std::string_view text, bool atEnd) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = at_;
    StopBytes stops(bytes, size, delimiter_, at);
    for (;;) {
        switch (state_) {
            case State::RowStart:
            case State::FieldStart: {
                if (at == size) {
                    if (!atEnd && state_ == State::RowStart) {
                        at_ = at;
                        return Found::More;
                    }
                    if (!atEnd) return more(at, 0);
                    if (state_ == State::RowStart) return Found::End;
                    fieldBegin_ = at;
                    if (!addField(at, false)) return Found::TooLong;
                    return finishRow(at, at, false);
                }
                const Kind kind = kinds_[bytes[at]];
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
                    return endRow(at, size, atEnd, bytes);
                }
                break;
            }
            case State::Unquoted: {
                at = stops.next(at);
                if (at == size) {
                    if (!atEnd) return more(at, at - fieldBegin_);
                    if (!addField(at, false)) return Found::TooLong;
                    return finishRow(at, at, false);
                }
                const Kind kind = kinds_[bytes[at]];
                if (kind == kQuote)
                    return pastLimits(at - fieldBegin_) ? Found::TooLong : Found::MisplacedQuote;
                if (!addField(at, false)) return Found::TooLong;
                if (kind != kDelimiter) return endRow(at, size, atEnd, bytes);
                state_ = State::FieldStart;
                ++at;
                break;
            }
            case State::Quoted: {
                at = stops.next(at);
                const std::size_t pending = at - fieldBegin_ - doubled_;
                if (at == size) {
                    if (!atEnd) return more(at, pending);
                    return pastLimits(pending) ? Found::TooLong : Found::UnterminatedQuote;
                }
                if (kinds_[bytes[at]] != kQuote) {
                    needsQuotes_ = true;  // the delimiter, a CR or an LF
                    lineBreaks_ = lineBreaks_ || kinds_[bytes[at]] != kDelimiter;
                    ++at;
                    break;
                }
                // A quote: doubled, or the closing one, as the next byte tells.
                if (at + 1 == size && !atEnd) return more(at, pending);
                if (at + 1 < size && bytes[at + 1] == '"') {
                    ++doubled_;
                    at += 2;
                    break;
                }
                needsQuotes_ = needsQuotes_ || doubled_ > 0;
                if (!addField(at, true)) return Found::TooLong;
                state_ = State::AfterQuoted;
                ++at;
                break;
            }
            case State::AfterQuoted: {
                if (at == size) {
                    if (!atEnd) {
                        at_ = at;
                        return Found::More;
                    }
                    return finishRow(at, at, false);
                }
                const Kind kind = kinds_[bytes[at]];
                if (kind == kDelimiter) {
                    state_ = State::FieldStart;
                    ++at;
                } else if (kind == kCr || kind == kLf) {
                    return endRow(at, size, atEnd, bytes);
                } else {
                    return Found::MisplacedQuote;
                }
                break;
            }
            case State::AfterCr: {
                if (at == size && !atEnd) return Found::More;
                const bool lf = at < size && bytes[at] == '\n';
                return finishRow(rowSize_, at + (lf ? 1 : 0), true);
            }
        }
    }
}

}  // namespace classlist
