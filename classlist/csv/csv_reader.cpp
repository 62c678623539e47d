#include "classlist/csv/csv_reader.h"

#include <csv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace classlist {
namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Blanks around an unquoted field are part of it: nothing is trimmed.
int NoSpace(unsigned char) {
    return 0;
}

// Line breaks inside a field: LF, CR LF and a lone CR each end one line.
std::size_t LineBreaks(std::string_view bytes) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++breaks;
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) ++breaks;
    }
    return breaks;
}

// Where the first line that is not blank ends, outside quotes: at its CR
// or LF, or npos.
std::size_t FirstLineEnd(std::string_view text) {
    bool quoted = false;
    std::size_t i = text.find_first_not_of("\r\n");
    if (i == std::string_view::npos) return i;
    for (; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (!quoted && (text[i] == '\n' || text[i] == '\r')) return i;
    }
    return std::string_view::npos;
}

Failure ReadFailure(int error) {
    return Failure::Of(Failure::Kind::CannotRead).withError(error);
}

}  // namespace

char FoundDelimiter(std::string_view firstLine) {
    constexpr char kCandidates[] = {',', ';', '\t'};
    std::size_t counts[std::size(kCandidates)] = {};
    bool quoted = false;
    for (const char c : firstLine) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        for (std::size_t k = 0; k < std::size(kCandidates); ++k) counts[k] += c == kCandidates[k];
    }
    // The first of the most frequent, so "," wins ties and an empty line.
    const std::size_t best = std::size_t(std::max_element(counts, counts + 3) - counts);
    return kCandidates[best];
}

CsvReader::CsvReader(int fd) : fd_(fd), buffer_(kChunk) {}

CsvReader::~CsvReader() {
    if (parser_ != nullptr) {
        csv_free(parser_);
        delete parser_;
    }
}

std::expected<std::size_t, Failure> CsvReader::readMore(std::size_t atLeast) {
    if (buffer_.size() - filled_ < atLeast) buffer_.resize(filled_ + atLeast);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + filled_, buffer_.size() - filled_);
        if (got >= 0) {
            filled_ += std::size_t(got);
            return std::size_t(got);
        }
        if (errno != EINTR) return std::unexpected(ReadFailure(errno));
    }
}

std::expected<CsvLayout, Failure> CsvReader::start(std::optional<char> delimiter) {
    // Enough of the file to hold its first line, however long.
    std::size_t end = std::string_view::npos;
    for (;;) {
        const std::string_view text(buffer_.data(), filled_);
        end = FirstLineEnd(text);
        if (end != std::string_view::npos && end + 1 < filled_) break;  // the byte after a CR too
        const auto got = readMore(std::max(kChunk, filled_));
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
    }
    std::string_view text(buffer_.data(), filled_);
    CsvLayout layout;
    layout.byteOrderMark = text.starts_with(kByteOrderMark);
    skip_ = layout.byteOrderMark ? kByteOrderMark.size() : 0;
    text.remove_prefix(skip_);
    end = FirstLineEnd(text);
    const std::size_t begin = std::min(text.find_first_not_of("\r\n"), text.size());
    const std::string_view firstLine = text.substr(begin, end - begin);
    layout.delimiter = delimiter ? *delimiter : FoundDelimiter(firstLine);
    delimiter_ = layout.delimiter;
    layout.crlf = end != std::string_view::npos && text.substr(end).starts_with("\r\n");
    return layout;
}

std::expected<void, Failure> CsvReader::readRows(RowSink& sink) {
    sink_ = &sink;
    parser_ = new csv_parser;
    if (csv_init(parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
        delete parser_;
        parser_ = nullptr;
        return std::unexpected(ReadFailure(ENOMEM));
    }
    csv_set_space_func(parser_, NoSpace);
    csv_set_delim(parser_, static_cast<unsigned char>(delimiter_));
    if (auto parsed = parse({buffer_.data() + skip_, filled_ - skip_}); !parsed) return parsed;
    for (;;) {
        filled_ = 0;
        const auto got = readMore(kChunk);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        if (auto parsed = parse({buffer_.data(), filled_}); !parsed) return parsed;
    }
    if (csv_fini(parser_, OnField, OnRowEnd, this) != 0)
        return std::unexpected(Failure::Of(Failure::Kind::UnterminatedQuote).atLine(line_));
    if (stopped_) return std::unexpected(*stopped_);
    return {};
}

std::expected<void, Failure> CsvReader::parse(std::string_view bytes) {
    const std::size_t parsed =
        csv_parse(parser_, bytes.data(), bytes.size(), OnField, OnRowEnd, this);
    if (stopped_) return std::unexpected(*stopped_);
    if (parsed == bytes.size()) return {};
    if (csv_error(parser_) == CSV_EPARSE)
        return std::unexpected(Failure::Of(Failure::Kind::MisplacedQuote).atLine(line_));
    return std::unexpected(ReadFailure(ENOMEM));
}

void CsvReader::OnField(void* bytes, std::size_t size, void* reader) {
    static_cast<CsvReader*>(reader)->field(
        bytes == nullptr ? std::string_view() : std::string_view(static_cast<char*>(bytes), size));
}

void CsvReader::OnRowEnd(int terminator, void* reader) {
    static_cast<CsvReader*>(reader)->rowEnd(terminator);
}

void CsvReader::field(std::string_view bytes) {
    if (fieldCount_ == fields_.size()) fields_.emplace_back();
    fields_[fieldCount_++].assign(bytes);
    if (!bytes.empty() && (std::memchr(bytes.data(), '\n', bytes.size()) != nullptr ||
                           std::memchr(bytes.data(), '\r', bytes.size()) != nullptr))
        lineBreaksInRow_ += LineBreaks(bytes);
}

void CsvReader::rowEnd(int terminator) {
    // libcsv reports the CR and the LF of a CR LF apart; the LF ends no line.
    if (terminator == '\n' && afterCarriageReturn_ && fieldCount_ == 0) {
        afterCarriageReturn_ = false;
        return;
    }
    if (fieldCount_ > 0 && !stopped_)
        stopped_ = sink_->row(CsvRow{{fields_.data(), fieldCount_}, line_});
    line_ += lineBreaksInRow_ + (terminator == -1 ? 0 : 1);
    afterCarriageReturn_ = terminator == '\r';
    fieldCount_ = 0;
    lineBreaksInRow_ = 0;
}

}  // namespace classlist
