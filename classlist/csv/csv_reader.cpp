#include "classlist/csv/csv_reader.h"

#include "classlist/csv/text_encoding.h"
#include "classlist/mapped_input.h"
#include "classlist/out_of_memory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace classlist {
namespace {

constexpr char kCandidates[] = {'\t', ';', ','};           // in the order that wins a tie
constexpr std::size_t kBufferSize = std::size_t(1) << 17;  // at the least
constexpr std::size_t kWholeRows =
    64;  // found at once: their cells (8 KiB) stay in the nearest cache

// Line breaks inside a field: LF, CR LF and a lone CR each end one line.
std::size_t LineBreaks(std::string_view bytes) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++breaks;
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) ++breaks;
    }
    return breaks;
}

// The size of a regular file; none for a pipe, a terminal or a device.
std::optional<std::size_t> RegularFileSize(int fd) {
    struct stat seen {};
    if (::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) return std::nullopt;
    return std::size_t(seen.st_size);
}

Failure ReadFailure(int error) {
    return Failure::Of(Failure::Kind::CannotRead).withError(error);
}

// Up to `size` bytes into `into`; 0 at the end of the file.
std::expected<std::size_t, Failure> ReadSome(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0) return std::size_t(got);
        if (errno != EINTR) return std::unexpected(ReadFailure(errno));
    }
}

}  // namespace

bool CsvRowReader::FirstLineScan::take(char c) {
    if (afterCarriageReturn) {
        end = c == '\n' ? LineEnd::CrLf : LineEnd::Cr;
        return true;
    }
    if (c == '"') {
        ++quotes;
        // A quote opens a quoted run where a field starts, or right after
        // the quote that closed one (a doubled quote); a stray quote opens
        // nothing, and the scanner refuses it.
        const bool opens = !quoted && (fieldStart || justClosed);
        justClosed = quoted;
        quoted = opens;
        fieldStart = false;
        return false;
    }
    justClosed = false;
    if (quoted) return false;
    if (c == '\n') end = LineEnd::Lf;
    afterCarriageReturn = c == '\r';
    fieldStart = c == given;
    for (std::size_t k = 0; k < std::size(kCandidates); ++k) {
        counts[k] += c == kCandidates[k];
        fieldStart = fieldStart || c == kCandidates[k];
    }
    return end.has_value();
}

char CsvRowReader::FirstLineScan::delimiter() const {
    char best = ',';
    std::size_t most = 0;
    for (std::size_t k = 0; k < std::size(kCandidates); ++k)
        if (counts[k] > most) {
            most = counts[k];
            best = kCandidates[k];
        }
    return best;
}

char FoundDelimiter(std::string_view firstLine) {
    CsvRowReader::FirstLineScan scan;
    for (const char c : firstLine)
        if (scan.take(c)) break;
    return scan.delimiter();
}

CsvRowReader::CsvRowReader(int fd, CsvReadOptions options)
    : fd_(fd),
      options_(options),
      scanner_(',', {.bytes = options.maxRowBytes, .fields = kMaxRowFields}),
      buffer_(2 * options.maxRowBytes + std::max(options.readSize, kFirstBlockSize)) {
    options_.readSize = std::max<std::size_t>(options_.readSize, 1);
    if (options_.delimiter) scan_.given = *options_.delimiter;
}

CsvRowReader::~CsvRowReader() = default;

CsvRowReader::Buffer::Buffer(std::size_t mostNeeded) : mostNeeded_(mostNeeded) {
    room(kBufferSize);
    filled(0);
}

CsvRowReader::Buffer::~Buffer() {
    std::free(data_);
}

// What is held moves to the start when that makes the room; the buffer
// grows (by realloc, which moves the pages of a large one rather than
// copying them) only for a row longer than it holds.
char* CsvRowReader::Buffer::room(std::size_t bytes) {
    if (capacity_ - end_ >= bytes) return data_ + end_;
    const std::size_t held = end_ - begin_;
    if (held > 0 && begin_ > 0) std::memmove(data_, data_ + begin_, held);
    begin_ = 0;
    end_ = held;
    if (capacity_ - end_ >= bytes) return data_ + end_;
    const std::size_t capacity = std::max(
        {held + bytes, std::min(2 * capacity_, std::max(mostNeeded_, held + bytes)), kBufferSize});
    void* grown = std::realloc(data_, capacity + CsvScanner::kPadding);
    if (grown == nullptr) OutOfMemory();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
    return data_ + end_;
}

void CsvRowReader::Buffer::filled(std::size_t bytes) {
    end_ += bytes;
    std::memset(data_ + end_, 0, CsvScanner::kPadding);
}

void CsvRowReader::Buffer::view(std::string_view bytes, std::size_t at) {
    viewed_ = bytes.data();
    viewedAt_ = at;
    begin_ = 0;
    end_ = bytes.size();
}

void CsvRowReader::Buffer::append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    filled(bytes.size());
}

std::expected<CsvLayout, Failure> CsvRowReader::layout() {
    if (!layout_ && !failure_)
        if (auto failed = findLayout()) failure_ = std::move(failed);
    if (!layout_) return std::unexpected(*failure_);
    return *layout_;
}

// The first block, the blank lines after it, and the first line that is
// not blank, read until its end is known.
std::optional<Failure> CsvRowReader::findLayout() {
    if (auto failed = readFirstBlock()) return failed;
    for (;;) {
        if (firstLineScanned_ == 0) skipBlankLines();
        if (auto failed = scanFirstLine()) return failed;
        if (scan_.end) {
            settleLayout(*scan_.end);
            return std::nullopt;
        }
        if (atEnd_ && !cut_) {
            settleLayout(scan_.afterCarriageReturn ? LineEnd::Cr : LineEnd::Lf);
            return std::nullopt;
        }
        if (cut_) return cut_;
        if (auto failed = readMore()) cut_ = std::move(failed);
    }
}

// The first block tells the encoding, or that the file is not text.
std::optional<Failure> CsvRowReader::readFirstBlock() {
    sizeAtStart_ = RegularFileSize(fd_);
    std::string block(kFirstBlockSize, '\0');
    std::size_t filled = 0;
    while (filled < kFirstBlockSize) {
        const auto got = ReadSome(fd_, block.data() + filled,
                                  std::min(options_.readSize, kFirstBlockSize - filled));
        if (!got) return got.error();
        if (*got == 0) {
            atEnd_ = true;
            break;
        }
        filled += *got;
    }
    block.resize(filled);
    const auto start = FindTextStart(block);
    if (!start) return start.error();
    encoding_ = start->encoding;
    const std::string_view text = std::string_view(block).substr(start->markSize);
    if (encoding_ != CsvEncoding::Utf16Le && encoding_ != CsvEncoding::Utf16Be) {
        // A large file is mapped from its first block on, the mark left out.
        if (!atEnd_ && options_.mapFrom != SIZE_MAX)
            mapped_ = MappedInput::Map(fd_, filled, options_.mapFrom);
        if (mapped_) return viewMapped(start->markSize, 0);
        buffer_.append(text);
        return std::nullopt;
    }
    utf16_ = std::make_unique<Utf16Decoder>(encoding_ == CsvEncoding::Utf16Be);
    if (auto failed = decode(text)) cut_ = std::move(failed);
    if (atEnd_ && !cut_) cut_ = utf16_->finish();
    return std::nullopt;
}

// One read more, at the end of what is held; a failure cuts the text there.
std::optional<Failure> CsvRowReader::readMore() {
    if (atEnd_) return std::nullopt;
    // A long row maps a window twice as large each time: its bytes are
    // mapped a few times, not once for each read's worth.
    if (mapped_) {
        const std::size_t held = buffer_.held().size();
        return viewMapped(buffer_.viewedAt(), std::max(held + options_.readSize, 2 * held));
    }
    char* into = utf16_ ? nullptr : buffer_.room(options_.readSize);
    if (utf16_) {
        raw_.resize(options_.readSize);
        into = raw_.data();
    }
    const auto got = ReadSome(fd_, into, options_.readSize);
    if (!got) return got.error();
    if (*got == 0) {
        atEnd_ = true;
        return utf16_ ? utf16_->finish() : std::nullopt;
    }
    if (utf16_) return decode({raw_.data(), *got});
    buffer_.filled(*got);
    return std::nullopt;
}

// Read or mapped, a regular file that holds fewer bytes than when the
// reading began was cut by another program: its last rows are not all there.
bool CsvRowReader::shortened() const {
    if (mapped_) return mapped_->shortened();
    if (!sizeAtStart_) return false;
    const std::optional<std::size_t> now = RegularFileSize(fd_);
    return !now || *now < *sizeAtStart_;
}

// The mapped file from `from` on, as what is held.
std::optional<Failure> CsvRowReader::viewMapped(std::size_t from, std::size_t least) {
    static_assert(MappedInput::kPadding >= CsvScanner::kPadding);
    static_assert(CsvScanner::kPadding >= RowSource::kPadding);
    if (mapped_->shortened()) return Failure::Of(Failure::Kind::InputShortened);
    const auto bytes = mapped_->bytes(from, least);
    if (!bytes) return ReadFailure(bytes.error());
    buffer_.view(*bytes, from);
    atEnd_ = from + bytes->size() == mapped_->size();
    return std::nullopt;
}

// UTF-16 as UTF-8; the text before a fault is kept, so that the first
// fault of the file is the one told, however it was read.
std::optional<Failure> CsvRowReader::decode(std::string_view bytes) {
    decoded_.clear();
    auto failed = utf16_->decode(bytes, decoded_);
    buffer_.append(decoded_);
    return failed;
}

// Blank lines before the first line hold no row: they are counted and let go.
void CsvRowReader::skipBlankLines() {
    const std::string_view held = buffer_.held();
    std::size_t i = 0;
    for (; i < held.size() && (held[i] == '\r' || held[i] == '\n'); ++i) {
        if (held[i] == '\r' || !blankLinesAfterCr_) ++line_;
        blankLinesAfterCr_ = held[i] == '\r';
    }
    buffer_.take(i);
}

// A row's bytes, counted as the limit counts them, are at least its bytes
// less its quotes: a line that has not ended past the limit by that count
// holds more than a row may.
std::optional<Failure> CsvRowReader::scanFirstLine() {
    const std::string_view held = buffer_.held();
    while (firstLineScanned_ < held.size())
        if (scan_.take(held[firstLineScanned_++])) return std::nullopt;
    if (firstLineScanned_ - scan_.quotes > options_.maxRowBytes)
        return atRow(Failure::Kind::RowTooLong);
    return std::nullopt;
}

void CsvRowReader::settleLayout(LineEnd end) {
    CsvLayout found;
    found.delimiter = options_.delimiter ? *options_.delimiter : scan_.delimiter();
    found.encoding = encoding_;
    found.lineEnd = end;
    layout_ = found;
    scanner_.setDelimiter(found.delimiter);
}

Failure CsvRowReader::atRow(Failure::Kind kind) const {
    Failure failure = Failure::Of(kind).atLine(line_);
    if (kind == Failure::Kind::RowTooLong)
        failure = std::move(failure).withCount(options_.maxRowBytes);
    return failure;
}

std::expected<const Row*, Failure> CsvRowReader::failWith(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
    return std::unexpected(*failure_);
}

// Rows found many at a time where they need none of the rare rules, and
// one at a time by the scanner's full rules where they do.
std::expected<const Row*, Failure> CsvRowReader::next() {
    if (nextWhole_ < wholeCount_) [[likely]]
        return handOutWhole(nextWhole_++);
    return nextScanned();
}

// The rows found at once, all that are left of them; otherwise the next row.
std::expected<std::span<const Row>, Failure> CsvRowReader::nextRows() {
    if (nextWhole_ == wholeCount_) {
        const auto row = nextScanned();
        if (!row) return std::unexpected(row.error());
        if (*row == nullptr) return std::span<const Row>();
        if (nextWhole_ == wholeCount_) return std::span<const Row>(*row, 1);
        nextWhole_ = 0;  // rows found at once: the first is handed out with the rest
    }
    handedRows_.resize(wholeCount_ - nextWhole_);
    for (Row& row : handedRows_) row = wholeRow(nextWhole_++);
    return std::span<const Row>(handedRows_);
}

// Out of the way of the rows found at once, so that handing one out sets up
// no more than it uses.
[[gnu::noinline]] std::expected<const Row*, Failure> CsvRowReader::nextScanned() {
    if (wholeCount_ > 0) {
        buffer_.take(wholeBytes_);
        line_ += wholeCount_;  // a line each
        wholeCount_ = nextWhole_ = 0;
    }
    if (handedOut_) {
        buffer_.take(scanner_.taken());
        scanner_.nextRow();
        handedOut_ = false;
    }
    if (failure_) return std::unexpected(*failure_);
    if (!layout_)
        if (auto failed = findLayout()) return failWith(std::move(*failed));
    const auto whole = scanner_.wholeRows(buffer_.held(), kWholeRows, wholeCells_, wholeRows_);
    wholeBytes_ = whole.bytes;
    wholeCount_ = whole.rows;
    if (wholeCount_ > 0) return handOutWhole(nextWhole_++);
    for (;;) {
        const std::string_view held = buffer_.held();
        switch (scanner_.scan(held, atEnd_ && !cut_)) {
            case CsvScanner::Found::Row:
                if (!scanner_.fields().empty()) return handOut(held);
                ++line_;  // a blank line
                buffer_.take(scanner_.taken());
                scanner_.nextRow();
                break;
            case CsvScanner::Found::More:
                if (cut_) return failWith(*cut_);
                if (auto failed = readMore()) cut_ = std::move(failed);
                break;
            case CsvScanner::Found::End:
                // The rows of a file shortened meanwhile may not be its own: none counts.
                if (shortened()) return failWith(Failure::Of(Failure::Kind::InputShortened));
                return nullptr;
            case CsvScanner::Found::MisplacedQuote:
                return failWith(atRow(Failure::Kind::MisplacedQuote));
            case CsvScanner::Found::UnterminatedQuote:
                // A cut inside quotes looks like a quote never closed.
                if (shortened()) return failWith(Failure::Of(Failure::Kind::InputShortened));
                return failWith(atRow(Failure::Kind::UnterminatedQuote));
            case CsvScanner::Found::TooLong:
                return failWith(atRow(Failure::Kind::RowTooLong));
        }
    }
}

// Each quote of the fields with doubled quotes once, their texts one after
// the other; the row's own bytes stay as they were read.
void CsvRowReader::unquoteDoubledQuotes(std::string_view bytes) {
    unquoted_.clear();
    unquotedEnds_.clear();
    for (const CsvScanner::Field& field : scanner_.fields()) {
        if (!field.doubledQuotes) continue;
        std::string_view text = bytes.substr(field.begin, field.size);
        for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
            unquoted_.append(text.substr(0, quote + 1));
            text.remove_prefix(quote + 2);
        }
        unquoted_.append(text);
        unquotedEnds_.push_back(unquoted_.size());
    }
}

// The cells are views of the bytes read; only a field with doubled quotes
// has its text elsewhere.
// The cells' kinds stay Text: only their texts change from row to row.
void CsvRowReader::takeCells(const char* bytes, std::span<const CsvScanner::Field> fields) {
    cells_.resize(fields.size());
    const CsvScanner::Field* field = fields.data();
    for (Cell& cell : cells_) {
        cell.text = {bytes + field->begin, field->size};
        ++field;
    }
}

const Row* CsvRowReader::handOut(std::string_view bytes) {
    const std::span<const CsvScanner::Field> fields = scanner_.fields();
    takeCells(bytes.data(), fields);
    // A writer writes a field in quotes exactly where it holds what must be quoted.
    const bool verbatim = std::all_of(
        fields.begin(), fields.end(),
        [](const CsvScanner::Field& field) { return field.quoted == field.needsQuotes; });
    std::size_t lineBreaks = 0;
    if (scanner_.anyQuotedLineBreaks() || scanner_.anyDoubledQuotes())
        lineBreaks = unquoteAndCountLines(bytes);
    rowSource_.bytes = verbatim ? bytes.substr(0, scanner_.rowSize()) : std::string_view();
    row_ = Row{.cells = cells_, .line = line_, .source = &rowSource_};
    line_ += lineBreaks + (scanner_.endedByLine() ? 1 : 0);
    handedOut_ = true;
    return &row_;
}

const Row* CsvRowReader::handOutWhole(std::size_t index) {
    row_ = wholeRow(index);
    return &row_;
}

// The rows found at once stand on the lines from line_ on, one each.
Row CsvRowReader::wholeRow(std::size_t index) const {
    const CsvScanner::WholeRow& whole = wholeRows_.data()[index];
    return {.cells = std::span<const Cell>(wholeCells_.data() + whole.firstField, whole.fieldCount),
            .line = line_ + index,
            .source = &whole.own};
}

// The rare fields: line breaks inside quotes are counted, and a field with
// doubled quotes gets its text with each quote once.
std::size_t CsvRowReader::unquoteAndCountLines(std::string_view bytes) {
    const std::span<const CsvScanner::Field> fields = scanner_.fields();
    if (scanner_.anyDoubledQuotes()) unquoteDoubledQuotes(bytes);
    std::size_t lineBreaks = 0, unquoted = 0, unquotedStart = 0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const CsvScanner::Field& field = fields[k];
        if (field.lineBreaks) lineBreaks += LineBreaks(bytes.substr(field.begin, field.size));
        if (!field.doubledQuotes) continue;
        const std::size_t end = unquotedEnds_[unquoted++];
        cells_[k].text = std::string_view(unquoted_).substr(unquotedStart, end - unquotedStart);
        unquotedStart = end;
    }
    return lineBreaks;
}

}  // namespace classlist
