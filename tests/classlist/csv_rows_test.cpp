// The CSV row reader and writer on their own: rows, lines and layouts as
// spreadsheets write them, in pieces of any size, and the limits.
#include "classlist/csv/csv_reader.h"
#include "classlist/csv/csv_scanner.h"
#include "classlist/csv/csv_writer.h"
#include "classlist/csv/text_encoding.h"
#include "tests/classlist/fake_sink.h"
#include "tests/classlist/memory_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace classlist {
namespace {

using Kind = Failure::Kind;

// An owning copy of a row, so rows can be kept and compared after the reader has moved on. The
// defaulted comparison takes in the line as well as the cells: a row with the right text at the
// wrong line fails a test too.
struct ReadRow {
    std::size_t line;
    std::vector<std::string> cells;
    bool operator==(const ReadRow&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. PrintToString
// escapes the cell, so a carriage return or a byte such as 0xFF shows in the message instead of
// garbling it.
void PrintTo(const ReadRow& row, std::ostream* out) {
    *out << "line " << row.line << ":";
    for (const std::string& cell : row.cells) *out << " [" << testing::PrintToString(cell) << "]";
}

// What one run over a file gave. An empty failure means the reader reached the end; with a failure
// set, rows still holds what came before it.
struct ReadAll {
    CsvLayout layout;
    std::vector<ReadRow> rows;
    std::optional<Failure> failure;
};

// Every row, copied out as it comes: a row need only last until the next call.
ReadAll Read(std::string_view bytes, CsvReadOptions options = {}) {
    // Declared before the reader, so it is destroyed after it and the descriptor stays open for as
    // long as the reader exists.
    const MemoryFile file(bytes);
    CsvRowReader reader(file.fd(), options);
    ReadAll all;
    const auto layout = reader.layout();
    // A failure here ends the run with no rows and a default layout, so a test must look at
    // failure before it trusts the other two members.
    if (!layout) {
        all.failure = layout.error();
        return all;
    }
    all.layout = *layout;
    // next() has three outcomes, told apart in this order: an error, a null pointer at the end of
    // the input, or a row. The error must be ruled out before *row may be read.
    for (;;) {
        const auto row = reader.next();
        if (!row) {
            all.failure = row.error();
            return all;
        }
        if (*row == nullptr) return all;
        ReadRow copy{(*row)->line, {}};
        for (const Cell& cell : (*row)->cells) {
            // The reader leaves even "80" as text and reads no numbers. This is EXPECT and not
            // ASSERT because ASSERT returns without a value, which does not compile in a function
            // that returns ReadAll.
            EXPECT_EQ(cell.kind, CellKind::Text);
            copy.cells.emplace_back(cell.text);
        }
        all.rows.push_back(std::move(copy));
    }
}

// Options for a run in small reads. With a readSize of 1 a read ends between any two bytes, so
// "\r\n", a doubled quote, a byte-order mark and a surrogate pair are all split, and the reader
// has to carry its state over the gap.
CsvReadOptions Pieces(std::size_t readSize, std::size_t maxRowBytes = kMaxRowBytes) {
    CsvReadOptions options;
    options.readSize = readSize;
    options.maxRowBytes = maxRowBytes;
    return options;
}

// UTF-16 of a text, in either byte order, after its byte-order mark.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        // The halves come from the value of the unit, so the result does not depend on the byte
        // order of the machine. U+00EB gives EB 00 in little endian and 00 EB in big endian; the
        // zero byte is appended as a char and does not end the string.
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// Rows and the lines they start on, read whole and in pieces of any size.

struct ReadCase {
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique and made of
    // letters, digits and underscores.
    const char* name;
    std::string bytes;
    std::vector<ReadRow> rows;
    CsvLayout layout;
};

// Without this overload GoogleTest would print the case as a dump of the object's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadsRows : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadsRows, WholeAndInPiecesOfAnySize) {
    const ReadCase& c = GetParam();
    // 65536 takes any file of the table in one read, 1 splits everything, and 3 falls out of step
    // with the two-byte units of UTF-16, so that reads end now between units and now inside one.
    for (const std::size_t readSize : {std::size_t(1) << 16, std::size_t(1), std::size_t(3)}) {
        SCOPED_TRACE(testing::Message() << "reads of " << readSize << " bytes");
        const ReadAll all = Read(c.bytes, Pieces(readSize));
        // Stops this case before the rows are compared. The streamed part runs only when the
        // assertion fails, which is just when failure holds a value to read.
        ASSERT_FALSE(all.failure.has_value()) << int(all.failure->kind);
        EXPECT_EQ(all.rows, c.rows);
        EXPECT_EQ(all.layout.delimiter, c.layout.delimiter);
        EXPECT_EQ(all.layout.lineEnd, c.layout.lineEnd);
        EXPECT_EQ(all.layout.encoding, c.layout.encoding);
    }
}

const CsvLayout kCommaLf{};
const CsvLayout kUtf16LeLf{',', CsvEncoding::Utf16Le, LineEnd::Lf};

INSTANTIATE_TEST_SUITE_P(
    Files, ReadsRows,
    testing::Values(
        ReadCase{"QuotedLineBreaksCountAsLines",
                 "Name,Mark\n\"A\nB\",1\r\n\"C\rD\",2\nE,3\n",
                 {{1, {"Name", "Mark"}}, {2, {"A\nB", "1"}}, {4, {"C\rD", "2"}}, {6, {"E", "3"}}},
                 kCommaLf},
        ReadCase{"LoneCarriageReturns",
                 "Name,Mark\rAnn,1\r\rBob,2\r",
                 {{1, {"Name", "Mark"}}, {2, {"Ann", "1"}}, {4, {"Bob", "2"}}},
                 {',', CsvEncoding::Utf8, LineEnd::Cr}},
        ReadCase{"ALoneCarriageReturnAmongCrLf",
                 "A,B\r\nx,1\ry,2\r\n\r\nz,3",
                 {{1, {"A", "B"}}, {2, {"x", "1"}}, {3, {"y", "2"}}, {5, {"z", "3"}}},
                 {',', CsvEncoding::Utf8, LineEnd::CrLf}},
        ReadCase{"BlankLinesBeforeTheHeader",
                 "\r\n\nName;Mark\r\n\r\nAnn;1\r\n",
                 {{3, {"Name", "Mark"}}, {5, {"Ann", "1"}}},
                 {';', CsvEncoding::Utf8, LineEnd::CrLf}},
        ReadCase{"OneColumn",
                 "Mark\n80\n\"\"\n\n90",
                 {{1, {"Mark"}}, {2, {"80"}}, {3, {""}}, {5, {"90"}}},
                 kCommaLf},
        ReadCase{"AHeaderWithoutLineEnd", "Name,Mark", {{1, {"Name", "Mark"}}}, kCommaLf},
        ReadCase{"EmptyFieldsAndBlanksStay",
                 ",,\n a , b \n",
                 {{1, {"", "", ""}}, {2, {" a ", " b "}}},
                 kCommaLf},
        ReadCase{"QuotesAndDelimitersInsideQuotes",
                 "\"Na,me\";\"Ma\"\"rk\"\nA;\"B;\"\"\"\n",
                 {{1, {"Na,me", "Ma\"rk"}}, {2, {"A", "B;\""}}},
                 {';', CsvEncoding::Utf8, LineEnd::Lf}},
        ReadCase{"BytesThatAreNotUtf8Pass", "A\xFF,\x80\n", {{1, {"A\xFF", "\x80"}}}, kCommaLf},
        ReadCase{"Utf8ByteOrderMark",
                 "\xEF\xBB\xBFName\tMark\nA\t1\n",
                 {{1, {"Name", "Mark"}}, {2, {"A", "1"}}},
                 {'\t', CsvEncoding::Utf8WithMark, LineEnd::Lf}},
        ReadCase{"Utf16LittleEndianAsSpreadsheetsWriteUnicodeText",
                 Utf16(u"Name\tMark\r\nZo\u00eb\t1\r\n\"\U0001F600\r\n\u20ac\"\t2\r\n", false),
                 {{1, {"Name", "Mark"}},
                  {2, {"Zo\xC3\xAB", "1"}},
                  {3, {"\xF0\x9F\x98\x80\r\n\xE2\x82\xAC", "2"}}},
                 {'\t', CsvEncoding::Utf16Le, LineEnd::CrLf}},
        ReadCase{"Utf16BigEndian",
                 Utf16(u"Name;Mark\rA\u00e9;1", true),
                 {{1, {"Name", "Mark"}}, {2, {"A\xC3\xA9", "1"}}},
                 {';', CsvEncoding::Utf16Be, LineEnd::Cr}},
        // UTF-16 is told by its mark before the first bytes are looked at.
        ReadCase{"Utf16ThatStartsAsAPdfWould",
                 Utf16(u"%PDF-1,Mark\r\n%PDF-2,3\r\n", false),
                 {{1, {"%PDF-1", "Mark"}}, {2, {"%PDF-2", "3"}}},
                 {',', CsvEncoding::Utf16Le, LineEnd::CrLf}},
        ReadCase{"Utf16BigEndianThatStartsAsAPdfWould",
                 Utf16(u"%PDF-1;Mark\n", true),
                 {{1, {"%PDF-1", "Mark"}}},
                 {';', CsvEncoding::Utf16Be, LineEnd::Lf}},
        // A noncharacter is text like any other: U+FFFE after the mark FF FE
        // makes FF FE FE FF, U+FFFF too is kept.
        ReadCase{"Utf16Noncharacters",
                 Utf16(u"\uFFFEName,Mark\n\uFFFF,\uFFFE\n", false),
                 {{1, {"\xEF\xBF\xBEName", "Mark"}}, {2, {"\xEF\xBF\xBF", "\xEF\xBF\xBE"}}},
                 kUtf16LeLf},
        ReadCase{"NothingButBlankLines", "\n\r\n\r", {}, kCommaLf},
        ReadCase{"Nothing", "", {}, kCommaLf}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// This suite runs twice: on the scanner as the build makes it and on its
// portable form; each must be the one it is meant to test.
TEST(CsvScanner, FindsItsBytesByTheFormThisSuiteTests) {
#if defined(KESTAVO_PORTABLE_CSV_SCANNER) || !defined(__SSE2__)
    EXPECT_FALSE(CsvScanner::findsBytesWithSse2());
#else
    EXPECT_TRUE(CsvScanner::findsBytesWithSse2());
#endif
}

TEST(CsvRowReader, AGivenDelimiterOverridesTheOneFound) {
    // With the semicolon given, the comma is ordinary text and stays in the cell "b,c".
    // Designators must follow the order in which CsvReadOptions declares its members, so
    // reordering those breaks this call.
    const ReadAll all = Read(
        "a;b,c\n", CsvReadOptions{.delimiter = ';', .maxRowBytes = kMaxRowBytes, .readSize = 1});
    EXPECT_EQ(all.layout.delimiter, ';');
    EXPECT_EQ(all.rows, (std::vector<ReadRow>{{1, {"a", "b,c"}}}));
}

// A field of many megabytes, quoted: the scanner gathers it in a buffer
// that grows geometrically (a buffer grown by 128 bytes at a time would
// take hours over this under AddressSanitizer).
TEST(CsvRowReader, AQuotedFieldOfManyMegabytes) {
    // 16 << 20 is 16,777,216 bytes. The run uses the default options, so their row limit must
    // leave room for this field and the rest of its row.
    const std::string note(std::size_t(16) << 20, 'x');
    const ReadAll all = Read("Name,Note\nAnn,\"" + note + "\"\nBob,1\n");
    ASSERT_FALSE(all.failure.has_value());
    ASSERT_EQ(all.rows.size(), 3u);
    EXPECT_EQ(all.rows[1].cells[1], note);
    EXPECT_EQ(all.rows[2], (ReadRow{3, {"Bob", "1"}}));
}

// A first line of megabytes that comes in small pieces, as from a pipe:
// each piece is scanned once (rescanning the line on each read takes hours).
TEST(CsvRowReader, ALongFirstLineInSmallPieces) {
    // 4 << 20 is 4,194,304 bytes, which at 16 bytes a read is 262,144 reads before the line ends
    // and the layout is known. Scanning from the start on each read would go over some 2 MiB on
    // average, about 550 billion bytes in all.
    const std::string name(std::size_t(4) << 20, 'x');
    const ReadAll all = Read("Mark;" + name + "\r\n1;2\r\n", Pieces(16));
    ASSERT_FALSE(all.failure.has_value());
    EXPECT_EQ(all.layout.delimiter, ';');
    EXPECT_EQ(all.layout.lineEnd, LineEnd::CrLf);
    EXPECT_EQ(all.rows, (std::vector<ReadRow>{{1, {"Mark", name}}, {2, {"1", "2"}}}));
}

// ---------------------------------------------------------------------------
// The delimiter of a first line, and which one wins a tie.

TEST(FoundDelimiter, MostFrequentOutsideQuotesAndTiesToTheRarerInText) {
    const std::pair<std::string_view, char> cases[] = {
        {"Name,Mark", ','},
        {"Name;Mark", ';'},
        {"Name\tMark", '\t'},
        {"Name", ','},
        {"", ','},
        {"\"A,B,C\";Mark", ';'},    // commas inside quotes do not count
        {"\"a\"\",b\";c", ';'},     // nor after a doubled quote inside quotes
        {"\"a\"\";b;c\",x", ','},   // a doubled quote leaves the field quoted
        {"Na\"me;Mark,x,y", ','},   // a stray quote opens nothing
        {"Name, given;Mark", ';'},  // a tie of "," and ";"
        {"A,B\tC", '\t'},           // of "," and tab
        {"A;B\tC", '\t'},           // of ";" and tab
        {"A,B\nC;D;E", ','},        // the first line alone
        {"\"A\nB;C;D\",E\n", ','},  // a line break inside quotes ends no line
    };
    for (const auto& [line, delimiter] : cases)
        EXPECT_EQ(FoundDelimiter(line), delimiter) << testing::PrintToString(line);
}

// ---------------------------------------------------------------------------
// Failures, each at its line.

struct FailureCase {
    // The name ends up in the test's name, under the same GoogleTest rules as for ReadCase.
    const char* name;
    std::string bytes;
    // The byte limit for this case's rows: 16 where the limit itself is tested without a large
    // input, kMaxRowBytes elsewhere.
    std::size_t maxRowBytes;
    Kind kind;
    // The line on which the failing row starts, or 0 where the file as a whole is refused as not
    // being text.
    std::size_t line;
    // Says what the file seems to be in the NotText cases, and is empty in the others.
    std::string detail;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailsAtItsLine : public testing::TestWithParam<FailureCase> {};

// The failure must be the same however the bytes arrive: kind, line and detail may not depend on
// how much the reader had in hand when it met the fault.
TEST_P(FailsAtItsLine, InPiecesOfAnySize) {
    const FailureCase& c = GetParam();
    for (const std::size_t readSize : {std::size_t(1) << 16, std::size_t(1)}) {
        SCOPED_TRACE(testing::Message() << "reads of " << readSize << " bytes");
        const ReadAll all = Read(c.bytes, Pieces(readSize, c.maxRowBytes));
        ASSERT_TRUE(all.failure.has_value());
        EXPECT_EQ(all.failure->kind, c.kind);
        EXPECT_EQ(all.failure->line, c.line);
        EXPECT_EQ(all.failure->detail, c.detail);
    }
}

// The length is given because the literal holds zero bytes: built from the pointer alone, the
// string would end after 5 bytes instead of 8.
const std::string kZip = std::string("PK\x03\x04\x14\0\0\0", 8);

INSTANTIATE_TEST_SUITE_P(
    Files, FailsAtItsLine,
    testing::Values(FailureCase{"UnterminatedQuote", "Name,Mark\n\nAnn,\"5\nBob,6\n", kMaxRowBytes,
                                Kind::UnterminatedQuote, 3, ""},
                    FailureCase{"QuoteInsideAField", "Name,Mark\n\nCid \"C\",6\n", kMaxRowBytes,
                                Kind::MisplacedQuote, 3, ""},
                    FailureCase{"StrayQuoteInTheHeader", "Na\"me,Mark\nAnn,5\n", kMaxRowBytes,
                                Kind::MisplacedQuote, 1, ""},
                    FailureCase{"RowLongerThanTheLimit", "Name,Mark\r\nAnn,0123456789012345678\r\n",
                                16, Kind::RowTooLong, 2, ""},
                    FailureCase{"RowOfManyShortFields", "A\n" + std::string(20, ','), 16,
                                Kind::RowTooLong, 2, ""},
                    FailureCase{"RowOfMoreFieldsThanTheLimit",
                                "A\n" + std::string(kMaxRowFields, ','), kMaxRowBytes,
                                Kind::RowTooLong, 2, ""},
                    FailureCase{"FirstLineLongerThanTheLimit", "\n\r\n" + std::string(40, 'x'), 16,
                                Kind::RowTooLong, 3, ""},
                    FailureCase{"QuoteNeverClosed", "Name\n\"" + std::string(40, 'x') + "\nAnn\n",
                                16, Kind::RowTooLong, 2, ""},
                    FailureCase{"HeaderQuoteNeverClosed", "\"Name\n" + std::string(40, 'x'), 16,
                                Kind::RowTooLong, 1, ""},
                    FailureCase{"Workbook", kZip + "[Content_Types].xml", kMaxRowBytes,
                                Kind::WorkbookAsCsv, 0, ""},
                    FailureCase{"OpenDocumentWorkbook",
                                kZip + "mimetypeapplication/vnd.oasis.opendocument.spreadsheet",
                                kMaxRowBytes, Kind::WorkbookAsCsv, 0, ""},
                    FailureCase{"OtherZip", kZip + "notes.txt", kMaxRowBytes, Kind::NotText, 0,
                                "a zip archive"},
                    FailureCase{"Pdf", "%PDF-1.7\n%\xE2\xE3\n", kMaxRowBytes, Kind::NotText, 0,
                                "a PDF document"},
                    FailureCase{"NulBytes", std::string("Name,Mark\nAnn,\0\0\0", 17), kMaxRowBytes,
                                Kind::NotText, 0, "binary data"},
                    FailureCase{"Utf16WithoutMark", std::string("N\0a\0m\0e\0,\0M\0", 12),
                                kMaxRowBytes, Kind::NotText, 0,
                                "text in UTF-16 without a byte-order mark"},
                    FailureCase{"Utf32", std::string("\xFF\xFE\0\0N\0\0\0", 8), kMaxRowBytes,
                                Kind::NotText, 0, "text in UTF-32"},
                    FailureCase{"Utf16LoneHighSurrogate", Utf16(u"A,B\r\nC,\xD83D!\r\n", false),
                                kMaxRowBytes, Kind::InvalidUtf16, 2, ""},
                    FailureCase{"Utf16LoneLowSurrogate", Utf16(u"A,B\nC\n\nD,\xDE00", true),
                                kMaxRowBytes, Kind::InvalidUtf16, 4, ""},
                    FailureCase{"Utf16HighSurrogateAtTheEnd", Utf16(u"A,B\rC,\xD83D", false),
                                kMaxRowBytes, Kind::InvalidUtf16, 2, ""},
                    FailureCase{"Utf16OddByteCount", Utf16(u"A,B\nC,1", false) + "\n", kMaxRowBytes,
                                Kind::InvalidUtf16, 2, ""}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The limits of a row, exactly: kMaxRowBytes, counting each field's text
// with one byte more, and kMaxRowFields fields.

struct RowShape {
    std::size_t line = 0, fields = 0, textBytes = 0;
    bool operator==(const RowShape&) const = default;
};

void PrintTo(const RowShape& row, std::ostream* out) {
    *out << "line " << row.line << ": " << row.fields << " fields, " << row.textBytes << " bytes";
}

struct Shapes {
    std::vector<RowShape> rows;
    std::optional<Failure> failure;
};

// Each row's line, fields and bytes of text: the rows are not copied.
Shapes ShapesOf(std::string_view bytes, std::size_t readSize) {
    const MemoryFile file(bytes);
    CsvRowReader reader(file.fd(), Pieces(readSize));
    Shapes shapes;
    for (;;) {
        const auto row = reader.next();
        if (!row) {
            shapes.failure = row.error();
            return shapes;
        }
        if (*row == nullptr) return shapes;
        std::size_t text = 0;
        for (const Cell& cell : (*row)->cells) text += cell.text.size();
        shapes.rows.push_back({(*row)->line, (*row)->cells.size(), text});
    }
}

struct LimitCase {
    const char* name;
    std::string (*row)();           // made when the case runs: a row of the limit is large
    std::size_t fields, textBytes;  // of the row read; 0 fields: refused
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr std::size_t kHalf = kMaxRowBytes / 2;

std::string Xs(std::size_t count) {
    return std::string(count, 'x');
}

std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (const std::string_view part : parts) joined += part;
    return joined;
}

class RowLimits : public testing::TestWithParam<LimitCase> {};

// After a header longer than the first look at the file takes, a read as
// large as the file brings the row whole into the buffer, where the rows
// found at once see it; reads of 64 KiB give it to the scanner in pieces.
TEST_P(RowLimits, TheRowAtTheLimitIsReadAndOnePastIsRefused) {
    const LimitCase& c = GetParam();
    const std::string header(kFirstBlockSize + 1, 'N');
    const std::string file = Joined({header, "\n", c.row(), "\nlast\n"});
    for (const std::size_t readSize : {file.size(), std::size_t(1) << 16}) {
        SCOPED_TRACE(testing::Message() << "reads of " << readSize << " bytes");
        const Shapes shapes = ShapesOf(file, readSize);
        if (c.fields == 0) {
            ASSERT_TRUE(shapes.failure.has_value());
            EXPECT_EQ(shapes.failure->kind, Kind::RowTooLong);
            EXPECT_EQ(shapes.failure->line, 2u);
            EXPECT_EQ(shapes.rows, (std::vector<RowShape>{{1, 1, header.size()}}));
        } else {
            ASSERT_FALSE(shapes.failure.has_value()) << int(shapes.failure->kind);
            EXPECT_EQ(shapes.rows,
                      (std::vector<RowShape>{
                          {1, 1, header.size()}, {2, c.fields, c.textBytes}, {3, 1, 4}}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowLimits,
    testing::Values(LimitCase{"OneFieldAtTheBytesLimit", [] { return Xs(kMaxRowBytes - 1); }, 1,
                              kMaxRowBytes - 1},
                    LimitCase{"OneFieldAByteLonger", [] { return Xs(kMaxRowBytes); }, 0, 0},
                    // Quotes count for nothing.
                    LimitCase{"QuotedAtTheBytesLimit",
                              [] {
                                  return Joined({"\"", Xs(kMaxRowBytes - 1), "\""});
                              },
                              1, kMaxRowBytes - 1},
                    LimitCase{"QuotedAByteLonger",
                              [] {
                                  return Joined({"\"", Xs(kMaxRowBytes), "\""});
                              },
                              0, 0},
                    // The delimiter counts as the byte more of the field before it.
                    LimitCase{"TwoFieldsAtTheBytesLimit",
                              [] {
                                  return Joined({Xs(kHalf - 1), ",", Xs(kHalf - 1)});
                              },
                              2, kMaxRowBytes - 2},
                    LimitCase{"TwoFieldsAByteLonger",
                              [] {
                                  return Joined({Xs(kHalf - 1), ",", Xs(kHalf)});
                              },
                              0, 0},
                    // A doubled quote counts once, as it is read.
                    LimitCase{"DoubledQuoteAtTheBytesLimit",
                              [] {
                                  return Joined({"\"", Xs(kMaxRowBytes - 2), "\"\"\""});
                              },
                              1, kMaxRowBytes - 1},
                    LimitCase{"DoubledQuoteAByteLonger",
                              [] {
                                  return Joined({"\"", Xs(kMaxRowBytes - 1), "\"\"\""});
                              },
                              0, 0},
                    LimitCase{"AtTheFieldsLimit",
                              [] { return std::string(kMaxRowFields - 1, ','); }, kMaxRowFields, 0},
                    LimitCase{"AFieldMore", [] { return std::string(kMaxRowFields, ','); }, 0, 0}),
    [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// The quote in the third row stands inside an unquoted field. The two rows already handed out
// remain good, so a caller that works row by row has dealt with them by the time it learns of the
// failure.
TEST(CsvRowReader, HandsOutTheRowsBeforeAFailure) {
    const ReadAll all = Read("Name,Mark\nAnn,1\nB\"ob,2\n");
    EXPECT_EQ(all.rows, (std::vector<ReadRow>{{1, {"Name", "Mark"}}, {2, {"Ann", "1"}}}));
    ASSERT_TRUE(all.failure.has_value());
    EXPECT_EQ(all.failure->kind, Kind::MisplacedQuote);
}

// A row's own bytes come with it exactly where writing its cells would give
// them back: each field quoted where, and only where, it must be.
TEST(CsvRowReader, ARowsOwnBytesWhereItsQuotingStands) {
    const std::string file =
        "Name,Mark\r\n"
        "\"Okafor, Chinedu\",23.4\r\n"
        "\"Ann\",12\r\n"
        "\"Say \"\"hi\"\"\",1\r\n"
        "\"Two\r\nlines\",2\r\n"
        ",\r\n"
        "Bob,\"\"\r\n"
        "Eve,4";
    const std::vector<std::string> expected = {"Name,Mark",
                                               "\"Okafor, Chinedu\",23.4",
                                               "",
                                               "\"Say \"\"hi\"\"\",1",
                                               "\"Two\r\nlines\",2",
                                               ",",
                                               "",
                                               "Eve,4"};
    for (const std::size_t readSize : {std::size_t(1) << 16, std::size_t(1), std::size_t(5)}) {
        SCOPED_TRACE(testing::Message() << "reads of " << readSize << " bytes");
        const MemoryFile input(file);
        CsvRowReader reader(input.fd(), Pieces(readSize));
        std::vector<std::string> verbatim;
        for (auto row = reader.next(); row && *row != nullptr; row = reader.next())
            verbatim.emplace_back(OwnBytes(**row));
        EXPECT_EQ(verbatim, expected);
    }
}

// ---------------------------------------------------------------------------
// The writer: each field back as it came, the added names, the results.

Results Graded(std::string_view percentage, std::string_view grade, std::string_view cgpa) {
    // Comment and class are the same for any grade, even an F. The writer passes these texts
    // through and does not check that they fit together.
    Results results;
    results.state = Results::State::Graded;
    results.percentageText = percentage;
    results.grade = grade;
    results.cgpaText = cgpa;
    results.comment = "Very Good";
    results.classText = "First Class";
    return results;
}

// The empty last member means that the row brings no bytes of its own, so the writer has to build
// the line from the cells and decide on the quotes itself.
Row RowOf(const std::vector<Cell>& cells) {
    return Row{cells, 1, {}};
}

// Sets the text alone and leaves the other members at their defaults. A cell made this way still
// gets quotes where its text needs them, as the writer tests show.
std::vector<Cell> Cells(std::initializer_list<std::string_view> texts) {
    std::vector<Cell> cells;
    for (const std::string_view text : texts) cells.push_back(Cell{text});
    return cells;
}

// A header "Name,Mark" with the five names, and the rows given.
std::string Written(const CsvLayout& layout, CsvWriteOptions options,
                    const std::vector<std::pair<std::vector<Cell>, std::vector<Results>>>& rows) {
    FakeSink sink;
    CsvRowWriter writer(sink, layout, options);
    const std::vector<std::string> names = {"Percentage", "Grade", "CGPA", "Comment", "Class"};
    writer.header(RowOf(Cells({"Name", "Mark"})), names);
    for (const auto& [cells, results] : rows) writer.row(RowOf(cells), results);
    EXPECT_TRUE(writer.finish().has_value());
    return sink.bytes();
}

TEST(CsvRowWriter, EachFieldBackQuotedOnlyWhereItMustBe) {
    // Three states are covered. A graded row gets all five texts, NotGraded its percentage text
    // and four empty fields, and noMark, left in the default state, five empty fields although its
    // percentage text is set.
    Results notGraded;
    notGraded.state = Results::State::NotGraded;
    notGraded.percentageText = "50 %";
    Results noMark;
    noMark.percentageText = "ignored";
    const std::string written =
        Written({}, {},
                {{Cells({"Smith, \"Jo\"", "87.5"}), {Graded("87.5 %", "A-", "3.70")}},
                 {Cells({"\r", "\n"}), {notGraded}},
                 {Cells({"Short"}), {noMark}},
                 {Cells({"", "", ""}), {}},
                 {Cells({""}), {}},
                 {Cells({" blanks ", "\xFF"}), {}}});
    // Short has one cell under a header of two, so it gets an empty mark and then five empty
    // results: six commas. A row without results gets no fields added. A single empty field is
    // written as "" because an empty line would be skipped as blank when read again. The byte 0xFF
    // passes unchanged.
    EXPECT_EQ(written,
              "Name,Mark,Percentage,Grade,CGPA,Comment,Class\n"
              "\"Smith, \"\"Jo\"\"\",87.5,87.5 %,A-,3.70,Very Good,First Class\n"
              "\"\r\",\"\n\",50 %,,,,\n"
              "Short,,,,,,\n"
              ",,\n"
              "\"\"\n"
              " blanks ,\xFF\n");
}

// A row's own bytes stand for its cells; a shorter row's empty fields
// follow them, and a longer row is written field by field, its extra fields
// after the results.
TEST(CsvRowWriter, ARowsOwnBytesWithItsResults) {
    FakeSink file;
    CsvRowWriter writer(file, {});
    writer.header(RowOf(Cells({"Name", "Mark", "Note"})),
                  std::vector<std::string>{"Percentage", "Grade", "CGPA", "Comment", "Class"});
    // The own bytes with the padding a reader leaves after them.
    const std::string padded = "\"Smith, Jo\",1" + std::string(RowSource::kPadding, '\0') +
                               "A,2,n,\"x,y\"" + std::string(RowSource::kPadding, '\0');
    const RowSource shorterBytes{std::string_view(padded).substr(0, 13)};
    const RowSource longerBytes{std::string_view(padded).substr(13 + RowSource::kPadding, 11)};
    const std::vector<Cell> shorter = Cells({"Smith, Jo", "1"});
    writer.row(Row{shorter, 2, &shorterBytes}, std::vector{Graded("1 %", "F", "0.00")});
    const std::vector<Cell> longer = Cells({"A", "2", "n", "x,y"});
    writer.row(Row{longer, 3, &longerBytes}, std::vector{Graded("2 %", "F", "0.00")});
    ASSERT_TRUE(writer.finish().has_value());
    EXPECT_EQ(file.bytes(),
              "Name,Mark,Note,Percentage,Grade,CGPA,Comment,Class\n"
              "\"Smith, Jo\",1,,1 %,F,0.00,Very Good,First Class\n"
              "A,2,n,2 %,F,0.00,Very Good,First Class,\"x,y\"\n");
}

// A list without a header whose first row is one empty field: that row
// still sets the width under which the results stand.
TEST(CsvRowWriter, AFirstRowOfOneEmptyFieldSetsTheWidth) {
    FakeSink file;
    CsvRowWriter writer(file, {});
    writer.row(RowOf(Cells({""})), {});
    writer.row(RowOf(Cells({"Ann", "x"})), std::vector{Graded("87.5 %", "A-", "3.70")});
    ASSERT_TRUE(writer.finish().has_value());
    EXPECT_EQ(file.bytes(), "\"\"\nAnn,87.5 %,A-,3.70,Very Good,First Class,x\n");
}

TEST(CsvRowWriter, DecimalCommasInThePercentageAndTheCgpa) {
    const CsvLayout semicolons{';', CsvEncoding::Utf8, LineEnd::Lf};
    // Only the percentage and the CGPA change their point to a comma. The mark 34,8 is a cell of
    // the input and is written as it came, and A- holds no point.
    EXPECT_EQ(Written(semicolons, {.decimalComma = true},
                      {{Cells({"Ann", "34,8"}), {Graded("87.5 %", "A-", "3.70")}}}),
              "Name;Mark;Percentage;Grade;CGPA;Comment;Class\n"
              "Ann;34,8;87,5 %;A-;3,70;Very Good;First Class\n");
    // With a comma as the delimiter as well, 87,5 % and 3,70 need quotes. Whether to quote must
    // therefore be decided after the point has been replaced, or the row would have two fields too
    // many.
    EXPECT_EQ(Written({}, {.decimalComma = true},
                      {{Cells({"Ann", "1"}), {Graded("87.5 %", "A-", "3.70")}}}),
              "Name,Mark,Percentage,Grade,CGPA,Comment,Class\n"
              "Ann,1,\"87,5 %\",A-,\"3,70\",Very Good,First Class\n");
}

TEST(CsvRowWriter, EveryMarkColumnGetsItsFiveResults) {
    // The results are written one set after another, so the row has 2 + 2 * 5 = 12 fields. The
    // helper passes the five names once, which leaves the header at seven.
    EXPECT_EQ(Written({}, {},
                      {{Cells({"Ann", "1"}),
                        {Graded("10 %", "F", "0.00"), Graded("90 %", "A", "3.90")}}}),
              "Name,Mark,Percentage,Grade,CGPA,Comment,Class\n"
              "Ann,1,10 %,F,0.00,Very Good,First Class,90 %,A,3.90,Very Good,First Class\n");
}

TEST(CsvRowWriter, TheRowEndsAndTheEncodingOfTheInput) {
    // Cells hold UTF-8 whatever the output is. U+1F600 takes four bytes here and has to become the
    // surrogate pair D83D DE00 in UTF-16.
    const std::vector<std::pair<std::vector<Cell>, std::vector<Results>>> rows = {
        {Cells({"Zo\xC3\xAB", "\xF0\x9F\x98\x80"}), {}}};
    const std::string header = "Name,Mark,Percentage,Grade,CGPA,Comment,Class";
    EXPECT_EQ(Written({',', CsvEncoding::Utf8, LineEnd::CrLf}, {}, rows),
              header + "\r\nZo\xC3\xAB,\xF0\x9F\x98\x80\r\n");
    EXPECT_EQ(Written({',', CsvEncoding::Utf8, LineEnd::Cr}, {}, rows),
              header + "\rZo\xC3\xAB,\xF0\x9F\x98\x80\r");
    EXPECT_EQ(Written({',', CsvEncoding::Utf8WithMark, LineEnd::Lf}, {}, rows),
              "\xEF\xBB\xBF" + header + "\nZo\xC3\xAB,\xF0\x9F\x98\x80\n");
    // The expected text, to which Utf16 adds the mark. The mark stands once, before the header,
    // and not before the later row.
    const std::u16string text =
        u"Name,Mark,Percentage,Grade,CGPA,Comment,Class\r\nZo\u00eb,\U0001F600\r\n";
    EXPECT_EQ(Written({',', CsvEncoding::Utf16Le, LineEnd::CrLf}, {}, rows), Utf16(text, false));
    EXPECT_EQ(Written({',', CsvEncoding::Utf16Be, LineEnd::CrLf}, {}, rows), Utf16(text, true));
}

// The writer's cells are UTF-8, whatever the file's encoding: in UTF-16 the
// noncharacters U+FFFE and U+FFFF are characters to keep, not bytes to
// replace.
TEST(CsvRowWriter, NoncharactersAreKeptInUtf16) {
    const std::vector<std::pair<std::vector<Cell>, std::vector<Results>>> rows = {
        {Cells({"\xEF\xBF\xBE", "a\xEF\xBF\xBF"}), {}}};
    const std::u16string text = u"Name,Mark,Percentage,Grade,CGPA,Comment,Class\n\uFFFE,a\uFFFF\n";
    EXPECT_EQ(Written({',', CsvEncoding::Utf16Le, LineEnd::Lf}, {}, rows), Utf16(text, false));
    EXPECT_EQ(Written({',', CsvEncoding::Utf16Be, LineEnd::Lf}, {}, rows), Utf16(text, true));
}

TEST(CsvRowWriter, BytesThatAreNotUtf8BecomeReplacementCharactersInUtf16) {
    EXPECT_EQ(
        Written({',', CsvEncoding::Utf16Le, LineEnd::Lf}, {}, {{Cells({"a\xFF", "\xC3"}), {}}}),
        Utf16(u"Name,Mark,Percentage,Grade,CGPA,Comment,Class\na\uFFFD,\uFFFD\n", false));
}

// A full disk halfway: the rows before it are written whole, the failure is
// the sink's own, and finish() says it.
TEST(CsvRowWriter, AFailedWriteFailsTheFinish) {
    FakeSink sink;
    sink.failAt(3, ENOSPC);
    CsvRowWriter writer(sink, {});
    writer.header(RowOf(Cells({"Name"})), {});
    const auto finished = writer.finish();
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error().kind, Kind::CannotWrite);
    EXPECT_EQ(finished.error().error, ENOSPC);
    EXPECT_EQ(finished.error().detail, "fake");
}

// The run stops at the first failed write: the writer tells it as soon as
// the rows it holds are written, long before finish(), and writes nothing
// after it.
TEST(CsvRowWriter, AFailedWriteIsToldBeforeTheFinish) {
    FakeSink full, good;
    full.failAt(0);
    CsvRowWriter failing(full, {}), writing(good, {});
    const std::string text(100, 'x');
    const std::vector<Cell> cells = Cells({text});
    for (int row = 0; row < 2000 && !failing.failed(); ++row) {
        failing.row(RowOf(cells), {});
        writing.row(RowOf(cells), {});
    }
    EXPECT_TRUE(failing.failed());
    EXPECT_FALSE(writing.failed());
    const std::size_t tried = full.writes();
    for (int row = 0; row < 2000; ++row) failing.row(RowOf(cells), {});
    EXPECT_FALSE(failing.finish().has_value());
    EXPECT_EQ(full.writes(), tried);
}

// What the reader reads, the writer writes back byte for byte, in every
// layout a spreadsheet writes.
TEST(CsvRows, ReadAndWrittenBackUnchanged) {
    const std::string files[] = {
        "Name,Mark\r\n\"A\r\nB\",\"x,\"\"y\"\"\"\r\n",
        "Name;Mark\rA;1\r",
        "\xEF\xBB\xBFName\tMark\nA\t\n",
        Utf16(u"Name\tMark\r\nZo\u00eb\t\U0001F600\r\n", false),
        Utf16(u"Name\tMark\nA\t1\n", true),
        "\"\xFF\xFEName\",Mark\n",  // not a byte-order mark: quoted, it stays so
        "\"\xEF\xBB\xBF\",Mark\n",
        "\"%PDF-1.7\";Mark\n",
        // Unquoted, U+0000 after the mark FF FE would make the mark of UTF-32.
        Utf16(std::u16string_view(u"\"\0A\",Mark\n", 10), false),
        // Unquoted: in UTF-16 these bytes start no other kind of file.
        Utf16(u"%PDF-1,Mark\n", false),
        Utf16(u"%PDF-1,Mark\n", true),
        // Noncharacters pass as they are, in every encoding.
        "\xEF\xBF\xBEName,Mark\n\xEF\xBF\xBF,\xEF\xBF\xBE\n",
        "\xEF\xBB\xBF\xEF\xBF\xBEName,Mark\n",
        Utf16(u"\uFFFEName,Mark\n\uFFFF,\uFFFE\n", false),
        Utf16(u"\uFFFEName,Mark\n\uFFFF,\uFFFE\n", true),
    };
    for (const std::string& bytes : files) {
        const MemoryFile in(bytes);
        FakeSink out;
        CsvRowReader reader(in.fd());
        const auto layout = reader.layout();
        ASSERT_TRUE(layout.has_value());
        CsvRowWriter writer(out, *layout);
        for (auto row = reader.next(); row && *row != nullptr; row = reader.next())
            writer.row(**row, {});
        ASSERT_TRUE(writer.finish().has_value());
        EXPECT_EQ(out.bytes(), bytes);
    }
}

}  // namespace
}  // namespace classlist
