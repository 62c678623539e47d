#include "classlist/csv/csv_reader.h"

#include "classlist/csv/text_encoding.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace classlist {
namespace {

constexpr char kCandidates[] = {'\t', ';', ','};      // in the order that wins a tie
constexpr std::size_t kSlice = std::size_t(1) << 16;  // of text scanned at once

// Line breaks inside a field: LF, CR LF and a lone CR each end one line.
std::size_t LineBreaks(std::string_view bytes) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++breaks;
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) ++breaks;
    }
    return breaks;
}

bool HoldsLineBreak(std::string_view bytes) {
    return !bytes.empty() && (std::memchr(bytes.data(), '\n', bytes.size()) != nullptr ||
                              std::memchr(bytes.data(), '\r', bytes.size()) != nullptr);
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
    : fd_(fd), options_(options), raw_(std::max(options.readSize, kFirstBlockSize)) {
    options_.readSize = std::max<std::size_t>(options_.readSize, 1);
    if (options_.delimiter) scan_.given = *options_.delimiter;
}

CsvRowReader::~CsvRowReader() = default;

std::expected<CsvLayout, Failure> CsvRowReader::layout() {
    while (!layout_ && !failure_) pump();
    if (!layout_) return std::unexpected(*failure_);
    return *layout_;
}

std::expected<const Row*, Failure> CsvRowReader::next() {
    if (handed_ == rows_.size()) dropHandedRows();
    while (rows_.empty() && !failure_ && !finished_) pump();
    if (handed_ < rows_.size()) return handOut();
    if (failure_) return std::unexpected(*failure_);
    return nullptr;
}

// One step of reading: the first block, a later piece, or the end.
void CsvRowReader::pump() {
    if (!started_) {
        started_ = true;
        fail(readFirstBlock());
    } else if (!atEnd_) {
        fail(readChunk());
    } else {
        fail(finishText());
        finished_ = true;
    }
}

void CsvRowReader::fail(std::optional<Failure> failure) {
    if (failure && !failure_) failure_ = std::move(failure);
}

// The first block tells the encoding, or that the file is not text.
std::optional<Failure> CsvRowReader::readFirstBlock() {
    std::size_t filled = 0;
    while (filled < kFirstBlockSize) {
        const auto got = ReadSome(fd_, raw_.data() + filled,
                                  std::min(options_.readSize, kFirstBlockSize - filled));
        if (!got) return got.error();
        if (*got == 0) {
            atEnd_ = true;
            break;
        }
        filled += *got;
    }
    const std::string_view block(raw_.data(), filled);
    const auto start = FindTextStart(block);
    if (!start) return start.error();
    encoding_ = start->encoding;
    if (encoding_ == CsvEncoding::Utf16Le || encoding_ == CsvEncoding::Utf16Be)
        utf16_ = std::make_unique<Utf16Decoder>(encoding_ == CsvEncoding::Utf16Be);
    return takeBytes(block.substr(start->markSize));
}

std::optional<Failure> CsvRowReader::readChunk() {
    const auto got = ReadSome(fd_, raw_.data(), options_.readSize);
    if (!got) return got.error();
    if (*got == 0) {
        atEnd_ = true;
        return std::nullopt;
    }
    return takeBytes({raw_.data(), *got});
}

// The bytes as read, as UTF-8 text where the file is UTF-16.
std::optional<Failure> CsvRowReader::takeBytes(std::string_view bytes) {
    if (!utf16_) return take(bytes);
    decoded_.clear();
    // The text before a fault in the UTF-16 is read first, so that the
    // first fault of the file is the one told, however it was read.
    const auto failed = utf16_->decode(bytes, decoded_);
    if (auto earlier = take(decoded_)) return earlier;
    return failed;
}

std::optional<Failure> CsvRowReader::take(std::string_view text) {
    if (layout_) return parse(text);
    return scanFirstLine(text);
}

// Blank lines go to the scanner as they come, to be counted; the first line
// after them is held until its end shows the layout.
std::optional<Failure> CsvRowReader::scanFirstLine(std::string_view text) {
    std::size_t i = 0;
    if (scan_.inBlankLines) {
        i = std::min(text.find_first_not_of("\r\n"), text.size());
        if (auto failed = parse(text.substr(0, i))) return failed;
        if (i == text.size()) return std::nullopt;
        scan_.inBlankLines = false;
    }
    const std::size_t begin = i;
    while (i < text.size() && !scan_.take(text[i])) ++i;
    if (!scan_.end) {
        if (firstLineBytes_ + (text.size() - begin) > options_.maxRowBytes) return rowTooLong();
        holdInFirstLine(text.substr(begin));
        return std::nullopt;
    }
    holdInFirstLine(text.substr(begin));
    settleLayout(*scan_.end);
    return parseFirstLine();
}

// In pieces of a slice or more, however small the reads: a piece is never
// copied whole again, and the pieces are few.
void CsvRowReader::holdInFirstLine(std::string_view text) {
    firstLineBytes_ += text.size();
    if (!firstLine_.empty() && firstLine_.back().size() < kSlice)
        firstLine_.back().append(text);
    else
        firstLine_.emplace_back(text);
}

// The pieces held, each let go once parsed, so that the line is never
// held twice.
std::optional<Failure> CsvRowReader::parseFirstLine() {
    std::vector<std::string> held = std::move(firstLine_);
    firstLine_.clear();
    firstLineBytes_ = 0;
    for (std::string& piece : held) {
        if (auto failed = parse(piece)) return failed;
        std::string().swap(piece);
    }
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

// At the end of the file: the last row, and a quote left open.
std::optional<Failure> CsvRowReader::finishText() {
    if (utf16_)
        if (auto failed = utf16_->finish()) return failed;
    if (!layout_) {
        settleLayout(scan_.afterCarriageReturn ? LineEnd::Cr : LineEnd::Lf);
        if (auto failed = parseFirstLine()) return failed;
    }
    if (!scanned_) return std::nullopt;
    if (!scanner_.finish(taker_))
        return Failure::Of(Failure::Kind::UnterminatedQuote).atLine(line_);
    return failure_;
}

std::optional<Failure> CsvRowReader::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    scanned_ = true;
    for (; !text.empty(); text.remove_prefix(std::min(text.size(), kSlice)))
        if (auto failed = parseSlice(text.substr(0, kSlice))) return failed;
    return std::nullopt;
}

std::optional<Failure> CsvRowReader::parseSlice(std::string_view text) {
    const std::size_t parsed = scanner_.scan(text, taker_);
    if (failure_) return failure_;
    if (parsed < text.size()) return Failure::Of(Failure::Kind::MisplacedQuote).atLine(line_);
    if (rowBytes_ + scanner_.pending() > options_.maxRowBytes) return rowTooLong();
    return std::nullopt;
}

std::optional<Failure> CsvRowReader::rowTooLong() const {
    return Failure::Of(Failure::Kind::RowTooLong).atLine(line_).withCount(options_.maxRowBytes);
}

// The rows handed out make room; the fields of the row being read stay.
void CsvRowReader::dropHandedRows() {
    const std::size_t keepFrom =
        rowFirstField_ < fields_.size() ? fields_[rowFirstField_].offset : bytes_.size();
    bytes_.erase(0, keepFrom);
    for (std::size_t i = rowFirstField_; i < fields_.size(); ++i) fields_[i].offset -= keepFrom;
    fields_.erase(fields_.begin(), fields_.begin() + std::ptrdiff_t(rowFirstField_));
    rowFirstField_ = 0;
    rows_.clear();
    handed_ = 0;
}

const Row* CsvRowReader::handOut() {
    const QueuedRow& queued = rows_[handed_++];
    cells_.resize(queued.fieldCount);
    for (std::size_t k = 0; k < queued.fieldCount; ++k) {
        const FieldPlace& place = fields_[queued.firstField + k];
        cells_[k] = Cell{.text = std::string_view(bytes_).substr(place.offset, place.size),
                         .plain = !place.quoted};
    }
    row_ = Row{cells_, queued.line};
    return &row_;
}

// Only a quoted field may hold a line break.
void CsvRowReader::field(std::string_view bytes, bool quoted) {
    if (failure_) return;
    fields_.push_back({bytes_.size(), bytes.size(), quoted});
    bytes_.append(bytes);
    rowBytes_ += bytes.size() + 1;
    if (quoted && HoldsLineBreak(bytes)) lineBreaksInRow_ += LineBreaks(bytes);
    if (rowBytes_ > options_.maxRowBytes || fields_.size() - rowFirstField_ > kMaxRowFields)
        failure_ = rowTooLong();
}

void CsvRowReader::rowEnd(int terminator) {
    if (failure_) return;
    const std::size_t fieldCount = fields_.size() - rowFirstField_;
    // The scanner reports the CR and the LF of a CR LF apart; the LF ends no line.
    if (terminator == '\n' && afterCarriageReturn_ && fieldCount == 0) {
        afterCarriageReturn_ = false;
        return;
    }
    if (fieldCount > 0) rows_.push_back({rowFirstField_, fieldCount, line_});
    line_ += lineBreaksInRow_ + (terminator == -1 ? 0 : 1);
    afterCarriageReturn_ = terminator == '\r';
    rowFirstField_ = fields_.size();
    rowBytes_ = 0;
    lineBreaksInRow_ = 0;
}

}  // namespace classlist
