#include "classlist/csv/csv_scanner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace classlist {
namespace {

bool IsRowEnd(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

CsvScanner::Gathered::~Gathered() {
    std::free(data_);
}

void CsvScanner::Gathered::append(std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.size() > capacity_ - size_) {
        const std::size_t capacity =
            std::max({size_ + bytes.size(), 2 * capacity_, std::size_t(64)});
        void* grown = std::realloc(data_, capacity);
        if (grown == nullptr) throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

// The bytes from `at` that the byte-by-byte rules would only gather: up to
// the next quote in a quoted field, to the next byte that ends a plain run
// in an unquoted one.
std::size_t CsvScanner::gatheredRun(std::string_view text, std::size_t at) const {
    if (quoted_) {
        const void* quote = std::memchr(text.data() + at, '"', text.size() - at);
        return quote == nullptr ? text.size() - at
                                : std::size_t(static_cast<const char*>(quote) - text.data()) - at;
    }
    std::size_t end = at;
    while (end < text.size() && !endsPlainRun_[static_cast<unsigned char>(text[end])]) ++end;
    return end - at;
}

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
        if (state_ == State::FieldBegun) {
            const std::size_t run = gatheredRun(text, at);
            entry_.append(text.substr(at, run));
            at += run;
            if (at == text.size()) break;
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
                if (!quoted_) entry_.append({&c, 1});
            }
            return true;
        case State::FieldBegun:
            if (c == '"') {
                if (!quoted_) return false;  // a quote inside an unquoted field
                entry_.append({&c, 1});
                state_ = State::FieldMightHaveEnded;
            } else if (!quoted_ && c == delimiter_) {
                submitField(sink);
            } else if (!quoted_ && IsRowEnd(c)) {
                submitField(sink);
                submitRow(static_cast<unsigned char>(c), sink);
            } else {
                entry_.append({&c, 1});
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
    sink.field(entry_.view(), quoted_);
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
