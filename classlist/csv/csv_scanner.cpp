#include "classlist/csv/csv_scanner.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace classlist {
namespace {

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
        mask_ = 0;
#if defined(__SSE2__)
        const __m128i delimiter = _mm_set1_epi8(static_cast<char>(delimiter_));
        const __m128i quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'),
                      lf = _mm_set1_epi8('\n');
        for (unsigned part = 0; part < 4; ++part) {
            const __m128i chunk =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_ + at + 16 * part));
            const __m128i found = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, delimiter), _mm_cmpeq_epi8(chunk, quote)),
                _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
            mask_ |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(found)) & 0xFFFF)
                     << (16 * part);
        }
#else
        for (unsigned i = 0; i < 64; ++i) {
            const unsigned char c = bytes_[at + i];
            if (c == delimiter_ || c == '"' || c == '\r' || c == '\n')
                mask_ |= std::uint64_t(1) << i;
        }
#endif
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

// Rows that lie whole in the bytes given, each with a row end, and hold
// nothing that needs the full rules: no quote out of place, no doubled
// quote, no line break inside quotes, within the limits, not a blank line.
// Scanned in one go, with one look at each 64 bytes; the first row that is
// not such a row is left to scan().
std::size_t CsvScanner::wholeRows(std::string_view text, std::size_t most,
                                  std::vector<Field>& fields, std::vector<WholeRow>& rows) const {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const auto delimiter = static_cast<unsigned char>(delimiter_);
    StopBytes stops(bytes, size, delimiter_, 0);
    std::size_t start = 0;  // of the row being scanned
    while (rows.size() < most && start < size && bytes[start] != '\r' && bytes[start] != '\n') {
        const std::size_t firstField = fields.size();
        std::size_t at = start, counted = 0;
        bool verbatim = true, whole = false;
        while (fields.size() - firstField < limits_.fields) {
            // Filled in place: a field built apart and copied in costs more than its scan.
            Field& field = fields.emplace_back();
            if (bytes[at] == '"') {
                field.quoted = true;
                field.begin = ++at;
                for (;;) {
                    at = stops.next(at);
                    if (at + 1 >= size || bytes[at] != delimiter) break;
                    field.needsQuotes = true;
                    ++at;
                }
                // A doubled quote, a line break inside quotes, or the end: scan() tells.
                if (at + 1 >= size || bytes[at] != '"' || bytes[at + 1] == '"') break;
                field.size = at++ - field.begin;
                verbatim = verbatim && field.needsQuotes;
            } else {
                field.begin = at;
                at = stops.next(at);
                field.size = at - field.begin;
            }
            counted += field.size + 1;
            if (at >= size) break;
            const unsigned char next = bytes[at];
            if (next == delimiter) {
                if (++at == size) break;
                continue;
            }
            // A quote out of place, text after a closing quote, a CR whose LF may follow.
            if ((next != '\r' && next != '\n') || (next == '\r' && at + 1 == size)) break;
            if (counted > limits_.bytes) break;
            const std::size_t taken = at + (next == '\r' && bytes[at + 1] == '\n' ? 2 : 1);
            rows.push_back({.firstField = firstField,
                            .fieldCount = fields.size() - firstField,
                            .begin = start,
                            .size = at - start,
                            .verbatim = verbatim});
            start = taken;
            whole = true;
            break;
        }
        if (!whole) {
            fields.resize(firstField);
            break;
        }
    }
    return start;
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
