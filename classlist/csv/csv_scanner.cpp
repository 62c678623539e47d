#include "classlist/csv/csv_scanner.h"

#include <cstring>

namespace classlist {
namespace {

bool IsRowEnd(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

void CsvScanner::setDelimiter(char delimiter) {
    delimiter_ = delimiter;
    endsPlainRun_ = {};
    for (const char c : {delimiter, '"', '\r', '\n'})
        endsPlainRun_[static_cast<unsigned char>(c)] = true;
}

// A field that starts at `at` and ends in this piece, with nothing in it
// that needs the byte-by-byte rules: handed over as a view, and the place
// after its delimiter or row end returned. `at` itself where it does not.
std::size_t CsvScanner::wholeField(std::string_view text, std::size_t at, Sink& sink) {
    const char delimiter = delimiter_;
    std::size_t end = at;
    std::string_view bytes;
    if (text[at] == '"') {
        const void* quote = std::memchr(text.data() + at + 1, '"', text.size() - at - 1);
        if (quote == nullptr) return at;
        end = std::size_t(static_cast<const char*>(quote) - text.data()) + 1;
        if (end == text.size() || (text[end] != delimiter && !IsRowEnd(text[end]))) return at;
        bytes = text.substr(at + 1, end - at - 2);
    } else {
        while (end < text.size() && !endsPlainRun_[static_cast<unsigned char>(text[end])]) ++end;
        if (end == text.size() || text[end] == '"') return at;
        bytes = text.substr(at, end - at);
    }
    sink.field(bytes, text[at] == '"');
    state_ = State::FieldNotBegun;
    if (text[end] != delimiter) submitRow(static_cast<unsigned char>(text[end]), sink);
    return end + 1;
}

std::size_t CsvScanner::scan(std::string_view text, Sink& sink) {
    std::size_t at = 0;
    while (at < text.size()) {
        const bool fieldStart = state_ == State::RowNotBegun || state_ == State::FieldNotBegun;
        if (fieldStart && text[at] != delimiter_ && !IsRowEnd(text[at])) {
            const std::size_t after = wholeField(text, at, sink);
            if (after != at) {
                at = after;
                continue;
            }
        }
        if (!step(text[at], sink)) return at;
        ++at;
    }
    return at;
}

// One byte by the full rules; false where a quote is misplaced.
bool CsvScanner::step(char c, Sink& sink) {
    switch (state_) {
        case State::RowNotBegun:
        case State::FieldNotBegun:
            if (IsRowEnd(c)) {
                if (state_ == State::FieldNotBegun) submitField(sink);
                submitRow(static_cast<unsigned char>(c), sink);
            } else if (c == delimiter_) {
                submitField(sink);
            } else {
                state_ = State::FieldBegun;
                quoted_ = c == '"';
                if (!quoted_) entry_ += c;
            }
            return true;
        case State::FieldBegun:
            if (c == '"') {
                if (!quoted_) return false;  // a quote inside an unquoted field
                entry_ += c;
                state_ = State::FieldMightHaveEnded;
            } else if (!quoted_ && c == delimiter_) {
                submitField(sink);
            } else if (!quoted_ && IsRowEnd(c)) {
                submitField(sink);
                submitRow(static_cast<unsigned char>(c), sink);
            } else {
                entry_ += c;
            }
            return true;
        case State::FieldMightHaveEnded:
            if (c == '"') {
                state_ = State::FieldBegun;  // a doubled quote: the one kept stands for both
                return true;
            }
            if (c != delimiter_ && !IsRowEnd(c)) return false;  // text after a closing quote
            entry_.pop_back();                                  // the closing quote
            submitField(sink);
            if (IsRowEnd(c)) submitRow(static_cast<unsigned char>(c), sink);
            return true;
    }
    return true;
}

bool CsvScanner::finish(Sink& sink) {
    if (state_ == State::FieldBegun && quoted_) return false;
    if (state_ == State::FieldMightHaveEnded) entry_.pop_back();
    if (state_ != State::RowNotBegun) {
        submitField(sink);
        submitRow(-1, sink);
    }
    state_ = State::RowNotBegun;
    return true;
}

void CsvScanner::submitField(Sink& sink) {
    sink.field(entry_, quoted_);
    entry_.clear();
    quoted_ = false;
    state_ = State::FieldNotBegun;
}

void CsvScanner::submitRow(int terminator, Sink& sink) {
    sink.rowEnd(terminator);
    entry_.clear();
    quoted_ = false;
    state_ = State::RowNotBegun;
}

}  // namespace classlist
