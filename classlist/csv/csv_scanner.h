#pragma once

// CSV fields and row ends found in text given piece by piece: the strict
// rules that class lists have always been read with (RFC 4180 quoting, no
// blanks trimmed, CR and LF each ending a row, a quote only where a field
// starts or doubled inside a quoted one). A field that lies whole in one
// piece is handed over as a view of it, unquoted, without a copy; only a
// field cut by the end of a piece, or holding doubled quotes, is gathered.

#include <array>
#include <cstddef>
#include <string_view>

namespace classlist {

class CsvScanner {
  public:
    // What the text holds, in order: each field (and whether it was
    // quoted), and the end of each row with its character ('\r' or '\n';
    // -1 at the end of the text). A line end where no row has begun is a
    // row end without fields.
    class Sink {
      public:
        virtual void field(std::string_view bytes, bool quoted) = 0;
        virtual void rowEnd(int terminator) = 0;

      protected:
        ~Sink() = default;
    };

    explicit CsvScanner(char delimiter = ',') { setDelimiter(delimiter); }
    void setDelimiter(char delimiter);

    // Scans the piece; the count of bytes taken, which is less than its
    // size where a quote stands where none may (the scan stops there).
    std::size_t scan(std::string_view text, Sink& sink);
    // After the last piece: the last row, if it has no line end. False
    // where a quoted field is still open.
    bool finish(Sink& sink);
    // The bytes of the field being gathered, not yet handed over.
    std::size_t pending() const { return entry_.size(); }

  private:
    // Bytes gathered in a buffer that grows by realloc: a field of many
    // megabytes grows in place (its pages remapped, not copied), so that
    // its memory stays near its size.
    class Gathered {
      public:
        Gathered() = default;
        ~Gathered();
        Gathered(const Gathered&) = delete;
        Gathered& operator=(const Gathered&) = delete;
        void append(std::string_view bytes);
        void pop_back() { --size_; }
        void clear() { size_ = 0; }
        std::size_t size() const { return size_; }
        std::string_view view() const { return {data_, size_}; }

      private:
        char* data_ = nullptr;
        std::size_t size_ = 0, capacity_ = 0;
    };

    enum class State { RowNotBegun, FieldNotBegun, FieldBegun, FieldMightHaveEnded };

    std::size_t wholeField(std::string_view text, std::size_t at, Sink& sink);
    std::size_t gatheredRun(std::string_view text, std::size_t at) const;
    bool step(char c, Sink& sink);
    void submitField(Sink& sink);
    void submitRow(int terminator, Sink& sink);

    char delimiter_ = ',';
    std::array<bool, 256> endsPlainRun_{};  // the delimiter, a quote, CR and LF
    State state_ = State::RowNotBegun;
    bool quoted_ = false;
    Gathered entry_;  // the field being gathered, and a closing quote not yet known as one
};

}  // namespace classlist
