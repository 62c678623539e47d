#pragma once

// Rows of a CSV file as spreadsheets write them (RFC 4180), read with
// libcsv one row at a time, with the line each row starts on.

#include "classlist/class_list.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct csv_parser;

namespace classlist {

// What the first line of a file tells about the rest.
struct CsvLayout {
    char delimiter = ',';
    bool byteOrderMark = false;  // a UTF-8 byte-order mark before the first field
    bool crlf = false;           // lines end in CR LF
};

// The fields of a row, as bytes, and the line where it starts.
struct CsvRow {
    std::span<const std::string> fields;
    std::size_t line = 0;
};

// Takes the rows; a failure stops the reading.
class RowSink {
  public:
    virtual ~RowSink() = default;
    virtual std::optional<Failure> row(const CsvRow& row) = 0;
};

// The delimiter found in a first line: of ",", ";" and tab the one that
// stands there most often outside quotes; "," where none does.
char FoundDelimiter(std::string_view firstLine);

class CsvReader {
  public:
    // Reads from an open file descriptor, which the caller keeps.
    explicit CsvReader(int fd);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Reads the first line, and finds the layout; `delimiter` overrides the
    // one found.
    std::expected<CsvLayout, Failure> start(std::optional<char> delimiter);
    // Hands every row to the sink, in order; blank lines hold no row.
    std::expected<void, Failure> readRows(RowSink& sink);

  private:
    static void OnField(void* bytes, std::size_t size, void* reader);
    static void OnRowEnd(int terminator, void* reader);
    void field(std::string_view bytes);
    void rowEnd(int terminator);
    std::expected<void, Failure> parse(std::string_view bytes);
    std::expected<std::size_t, Failure> readMore(std::size_t atLeast);

    int fd_;
    csv_parser* parser_ = nullptr;
    std::vector<char> buffer_;
    std::size_t filled_ = 0;  // bytes of buffer_ read and not yet parsed
    std::size_t skip_ = 0;    // bytes at the start of buffer_ not to parse (a byte-order mark)
    RowSink* sink_ = nullptr;
    std::optional<Failure> stopped_;  // the sink's failure; later rows are not handed out
    char delimiter_ = ',';

    std::vector<std::string> fields_;  // reused from row to row
    std::size_t fieldCount_ = 0;
    std::size_t line_ = 1;              // where the next row starts
    std::size_t lineBreaksInRow_ = 0;   // inside quoted fields
    bool afterCarriageReturn_ = false;  // the last terminator was a CR, nothing since
};

}  // namespace classlist
