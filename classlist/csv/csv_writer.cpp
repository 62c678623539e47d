#include "classlist/csv/csv_writer.h"

#include "classlist/csv/csv_row_source.h"
#include "classlist/csv/text_encoding.h"
#include "classlist/out_of_memory.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace classlist {
namespace {

// Results texts kept: for one mark column, or shared among several.
constexpr std::size_t kWrittenKept = 4096;
constexpr std::size_t kBufferSize = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // U+FEFF, in any encoding after this

std::string_view RowEnd(LineEnd end) {
    switch (end) {
        case LineEnd::Lf:
            return "\n";
        case LineEnd::CrLf:
            return "\r\n";
        case LineEnd::Cr:
            return "\r";
    }
    return "\n";
}

// A first field that a reader would take for a byte-order mark or for
// the start of a file that is not text, unless it stands in quotes.
bool LooksLikeAnotherStart(std::string_view text, CsvEncoding encoding) {
    // After FF FE, the UTF-16 of U+0000 makes FF FE 00 00: the mark of UTF-32.
    if (encoding == CsvEncoding::Utf16Le) return text.starts_with('\0');
    return text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFE\xFF") ||
           text.starts_with("\xFF\xFE") || NotTextKind(text).has_value();
}

bool IsUtf16(CsvEncoding encoding) {
    return encoding == CsvEncoding::Utf16Le || encoding == CsvEncoding::Utf16Be;
}

}  // namespace

CsvRowWriter::CsvRowWriter(ByteSink& sink, const CsvLayout& layout, CsvWriteOptions options)
    : sink_(sink), layout_(layout), options_(options), rowEnd_(RowEnd(layout.lineEnd)) {
    text_.reserve(2 * kBufferSize);
    for (const char c : {layout.delimiter, '"', '\n', '\r'})
        quoted_[static_cast<unsigned char>(c)] = true;
    if (layout.encoding != CsvEncoding::Utf8) text_ += kByteOrderMark;
    atFileStart_ = layout.encoding == CsvEncoding::Utf8 || layout.encoding == CsvEncoding::Utf16Le;
}

void CsvRowWriter::header(const Row& row, std::span<const std::string> addedNames) {
    width_ = row.cells.size();  // whatever the rows above it set
    widthKnown_ = true;
    cells(row.cells);
    for (const std::string& name : addedNames) field(name);
    endRow();
}

void CsvRowWriter::row(const Row& row, std::span<const Results> results) {
    // Results hold a written text only after a row written the general
    // way, which knows the width first.
    if (results.size() == 1 && writeWhole(row, results[0])) [[likely]]
        return;
    rowInFull(row, results.size(),
              [results](std::size_t i) -> const Results& { return results[i]; });
}

void CsvRowWriter::rowOf(const Row& row, std::span<const Results* const> results) {
    rowInFull(row, results.size(),
              [results](std::size_t i) -> const Results& { return *results[i]; });
}

// Out of line, so that the usual row's writeWhole stays inlined in row().
template <class ResultsAt>
[[gnu::noinline]] void CsvRowWriter::rowInFull(const Row& row, std::size_t count, ResultsAt at) {
    // The first row written sets the width, a row of one empty field too.
    if (!widthKnown_) width_ = row.cells.size();
    widthKnown_ = true;
    if (count == 0 && row.cells.size() == 1 && row.cells[0].text.empty()) {
        text_ += "\"\"";  // unquoted, a row of one empty field would be a blank line
        endRow();
        return;
    }
    // The results stand under their headers: a longer row's extra fields follow them.
    const std::size_t under = count == 0 ? row.cells.size() : std::min(width_, row.cells.size());
    const std::string_view own = OwnBytes(row);
    if (under == row.cells.size() && !own.empty() && !atFileStart_) {
        text_.append(own);  // the cells as they would be written
        rowStarted_ = true;
    } else {
        cells(row.cells.first(under));
    }
    if (count != 0)
        for (std::size_t i = row.cells.size(); i < width_; ++i) field({});
    for (std::size_t column = 0; column < count; ++column) this->results(column, count, at(column));
    cells(row.cells.subspan(under));
    endRow();
}

std::expected<void, Failure> CsvRowWriter::finish() {
    drain();
    if (failure_) return std::unexpected(*failure_);
    return {};
}

void CsvRowWriter::cells(std::span<const Cell> cells) {
    for (const Cell& cell : cells) field(cell.text);
}

// The slot of results with this key; a table for the column is made at its first use.
CsvRowWriter::Written* CsvRowWriter::written(std::size_t column, std::size_t columns,
                                             const Results& results) {
    if (written_.size() <= column) written_.resize(column + 1);
    Table& table = written_[column];
    if (!table.slots) {
        const std::size_t slots = std::max<std::size_t>(16, kWrittenKept / std::bit_ceil(columns));
        // Zeroed: each slot holds nothing; calloc's pages are touched only where used.
        table.slots.reset(static_cast<Written*>(std::calloc(slots, sizeof(Written))));
        if (!table.slots) OutOfMemory();
        table.mask = slots - 1;
    }
    return table.slots.get() + (results.key & table.mask);
}

// The usual row: its own bytes, then the one mark column's results as
// written before, then the row end, in one copy each.
// Inlined in row(): the usual row pays no call for it.
[[gnu::always_inline]] inline bool CsvRowWriter::writeWhole(const Row& row,
                                                            const Results& results) {
    // Results not written yet go the general way, which keeps their text
    // (never as the file's first field, which may need quotes of its own).
    const Results::Written* const kept = &results.written;
    const std::string_view verbatim = OwnBytes(row), end = rowEnd_;
    if (kept->size == 0 || verbatim.empty() || row.cells.size() != width_) return false;
    constexpr std::size_t kShort = RowSource::kPadding;
    // Room for each part copied whole: the row end as two bytes too.
    text_.resize_and_overwrite(
        text_.size() + std::max(verbatim.size(), kShort) + sizeof kept->text + 2,
        [&verbatim, kept, end, used = text_.size()](char* bytes, std::size_t) {
            char* at = bytes + used;
            // A short row as a fixed copy, its padding with it (overwritten next).
            if (verbatim.size() <= kShort)
                std::memcpy(at, verbatim.data(), kShort);
            else
                std::memcpy(at, verbatim.data(), verbatim.size());
            at += verbatim.size();
            std::memcpy(at, kept->text, sizeof kept->text);  // the text whole: a fixed copy
            at += kept->size;
            std::memcpy(at, end.data(), 2);  // a row end of one byte has its literal's NUL after it
            return std::size_t(at + end.size() - bytes);
        });
    if (text_.size() >= kBufferSize) drain();
    return true;
}

// Results with a key seen before are written as the text made of them
// then, delimiters and quotes included.
void CsvRowWriter::results(std::size_t column, std::size_t columns, const Results& results) {
    if (results.key == 0 || !rowStarted_ || atFileStart_) return fields(column, results);
    // One mark column's results are the grade table's own: their text is kept with them.
    if (columns == 1) {
        Results::Written& kept = results.written;
        if (kept.size != 0)
            text_.append(kept.text, kept.size);
        else
            kept.size = std::uint8_t(fieldsKeptIn(column, results, kept.text));
        return;
    }
    Written* kept = written(column, columns, results);
    if (kept->key == results.key) {
        text_.append(kept->text, kept->size);
        return;
    }
    if (const std::size_t size = fieldsKeptIn(column, results, kept->text); size != 0) {
        kept->key = results.key;
        kept->size = std::uint32_t(size);
    }
}

// The results' fields written, and copied into `room` where they fit:
// their size there, 0 where they do not.
std::size_t CsvRowWriter::fieldsKeptIn(std::size_t column, const Results& results,
                                       std::span<char> room) {
    const std::size_t start = text_.size();
    fields(column, results);
    const std::size_t size = text_.size() - start;
    if (size > room.size()) return 0;
    text_.copy(room.data(), size, start);
    return size;
}

void CsvRowWriter::fields(std::size_t column, const Results& results) {
    number(results.state == Results::State::NoMark ? std::string_view()
                                                   : results.percentageText.value_or(""));
    // After the percentage, the grade's fields are the same bytes
    // whenever their texts are: no field is the file's first.
    const std::size_t texts = results.gradeTexts;
    if (results.state != Results::State::Graded || texts == 0 || texts > kGradeTextsKept)
        return gradeFields(results);
    if (gradeTexts_.size() <= column) gradeTexts_.resize(column + 1);
    std::vector<std::string>& kept = gradeTexts_[column];
    if (kept.size() < texts) kept.resize(texts);
    std::string& written = kept[texts - 1];
    if (!written.empty()) {
        text_.append(written);
        return;
    }
    const std::size_t start = text_.size();
    gradeFields(results);
    written.assign(text_, start);
}

void CsvRowWriter::gradeFields(const Results& results) {
    const bool graded = results.state == Results::State::Graded;
    field(graded ? results.grade : std::string_view());
    if (results.columns & Results::kPoints) number(graded ? results.cgpaText : std::string_view());
    if (results.columns & Results::kComment) field(graded ? results.comment : std::string_view());
    if (results.columns & Results::kClass) field(graded ? results.classText : std::string_view());
}

void CsvRowWriter::number(std::string_view text) {
    if (!options_.decimalComma) return field(text);
    number_.assign(text);
    std::replace(number_.begin(), number_.end(), '.', ',');
    field(number_);
}

void CsvRowWriter::field(std::string_view text) {
    if (rowStarted_) text_ += layout_.delimiter;
    rowStarted_ = true;
    const bool needsQuotes =
        std::any_of(text.begin(), text.end(),
                    [this](char c) { return quoted_[static_cast<unsigned char>(c)]; }) ||
        (atFileStart_ && LooksLikeAnotherStart(text, layout_.encoding));
    atFileStart_ = false;
    if (!needsQuotes) {
        text_.append(text);
        return;
    }
    text_ += '"';
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
        text_.append(text.substr(0, quote + 1));
        text_ += '"';
        text.remove_prefix(quote + 1);
    }
    text_.append(text);
    text_ += '"';
}

void CsvRowWriter::endRow() {
    text_ += rowEnd_;
    rowStarted_ = false;
    if (text_.size() >= kBufferSize) drain();
}

// Writes the whole rows held; after a failed write, nothing more.
void CsvRowWriter::drain() {
    std::string_view bytes = text_;
    if (IsUtf16(layout_.encoding)) {
        encoded_.clear();
        AppendUtf16(text_, layout_.encoding == CsvEncoding::Utf16Be, encoded_);
        bytes = encoded_;
    }
    if (!failure_)
        if (auto written = sink_.write(bytes); !written) {
            failure_ = written.error();
            setFailed();
        }
    text_.clear();
}

}  // namespace classlist
