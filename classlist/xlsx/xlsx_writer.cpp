#include "classlist/xlsx/xlsx_writer.h"

#include "classlist/workbook/written_cells.h"
#include "classlist/xlsx/written_check.h"
#include "grading/grading.h"

#include <xlsxwriter.h>
#if !defined(KESTAVO_XLSXWRITER_LINKED_IN)
#include <dlfcn.h>
#endif
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

// libxlsxwriter deflates each part it zips through minizip at zlib's
// default level (6), which is half the time of writing a sheet. Its call
// of minizip is wrapped to ask for level 4 instead: a sheet of 10^5 graded
// rows deflates in under half the time, into 8 % more bytes (level 3: 13 %
// more). Every platform builds the same zlib, so the bytes are the same
// everywhere. Where libxlsxwriter is linked in (Windows, the page), the
// linker's --wrap sends its call here; where it is the system's shared
// library, this definition comes before minizip's, and calls it.
extern "C" {
using ZipOpenNewFile = int (*)(void* file, const char* filename, const void* zipfi,
                               const void* extraLocal, unsigned sizeExtraLocal,
                               const void* extraGlobal, unsigned sizeExtraGlobal,
                               const char* comment, int method, int level, int raw, int windowBits,
                               int memLevel, int strategy, const char* password,
                               unsigned long crcForCrypting, unsigned long versionMadeBy,
                               unsigned long flagBase, int zip64);
#if defined(KESTAVO_XLSXWRITER_LINKED_IN)
int __real_zipOpenNewFileInZip4_64(void*, const char*, const void*, const void*, unsigned,
                                   const void*, unsigned, const char*, int, int, int, int, int, int,
                                   const char*, unsigned long, unsigned long, unsigned long, int);
#define KESTAVO_ZIP_OPEN_NEW_FILE __wrap_zipOpenNewFileInZip4_64
#else
#define KESTAVO_ZIP_OPEN_NEW_FILE zipOpenNewFileInZip4_64
#endif
[[gnu::visibility("default")]] int KESTAVO_ZIP_OPEN_NEW_FILE(
    void* file, const char* filename, const void* zipfi, const void* extraLocal,
    unsigned sizeExtraLocal, const void* extraGlobal, unsigned sizeExtraGlobal, const char* comment,
    int method, int level, int raw, int windowBits, int memLevel, int strategy,
    const char* password, unsigned long crcForCrypting, unsigned long versionMadeBy,
    unsigned long flagBase, int zip64);
}

namespace classlist::xlsx {
namespace {

constexpr int kDeflated = 8;       // zlib's Z_DEFLATED
constexpr int kDefaultLevel = -1;  // zlib's Z_DEFAULT_COMPRESSION
constexpr int kPartDeflateLevel = 4;

// minizip's own, or none where it cannot be found (its error, then).
ZipOpenNewFile MinizipsOpenNewFile() {
#if defined(KESTAVO_XLSXWRITER_LINKED_IN)
    return __real_zipOpenNewFileInZip4_64;
#else
    static const auto real =
        reinterpret_cast<ZipOpenNewFile>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    return real;
#endif
}

}  // namespace
}  // namespace classlist::xlsx

int KESTAVO_ZIP_OPEN_NEW_FILE(void* file, const char* filename, const void* zipfi,
                              const void* extraLocal, unsigned sizeExtraLocal,
                              const void* extraGlobal, unsigned sizeExtraGlobal,
                              const char* comment, int method, int level, int raw, int windowBits,
                              int memLevel, int strategy, const char* password,
                              unsigned long crcForCrypting, unsigned long versionMadeBy,
                              unsigned long flagBase, int zip64) {
    using namespace classlist::xlsx;
    const ZipOpenNewFile real = MinizipsOpenNewFile();
    constexpr int kInternalError = -104;  // minizip's ZIP_INTERNALERROR
    if (real == nullptr) return kInternalError;
    if (method == kDeflated && level == kDefaultLevel) level = kPartDeflateLevel;
    return real(file, filename, zipfi, extraLocal, sizeExtraLocal, extraGlobal, sizeExtraGlobal,
                comment, method, level, raw, windowBits, memLevel, strategy, password,
                crcForCrypting, versionMadeBy, flagBase, zip64);
}

namespace classlist::xlsx {
namespace {

using workbook::CharacterLength;
using workbook::Fraction;
using workbook::PercentDecimals;
using workbook::PlainNumber;

constexpr char kGradedSheet[] = "Graded";
constexpr char kSummarySheet[] = "Summary";
// Where libxlsxwriter puts the first sheet's cells.
constexpr std::string_view kGradedSheetPart = "xl/worksheets/sheet1.xml";
constexpr std::size_t kMaxCellCharacters = 32767;
constexpr double kWidestColumn = 60;  // characters; longer texts wrap out of sight
constexpr double kNarrowestColumn = 6;
// Calibri 11, the workbook's font: its size in points and in pixels at
// 96 per inch, and a column's unit, the width of its digits in pixels.
constexpr double kFontPoints = 11;
constexpr double kFontPixels = kFontPoints * 96 / 72;
constexpr double kColumnUnitPixels = 7;
// Beside a text, in column units: its cell's padding, and a header's
// filter button.
constexpr double kCellPadding = 1.5;
constexpr double kFilterButton = 2.5;

// A column's width in units for a text of `ems`.
double ColumnUnits(double ems) {
    return ems * kFontPixels / kColumnUnitPixels + kCellPadding;
}

// A column of `units` as printed at full size, in points, by the program
// that draws it widest: a unit is the width of a digit of the font that
// draws Calibri, and where LibreOffice has neither Calibri nor Carlito,
// that is DejaVu Sans, whose digits are a third wider (0.636 em).
double PrintedPoints(double units) {
    constexpr double kWidestUnitPixels = 0.636 * kFontPixels;
    return (units * kWidestUnitPixels + 5) * 72 / 96;
}

// Whether `text` starts with what a workbook reads as an escaped
// character, "_x" four hexadecimal digits and "_".
bool StartsWithEscape(std::string_view text) {
    const auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    return text.size() >= 7 && text.starts_with("_x") && text[6] == '_' && hex(text[2]) &&
           hex(text[3]) && hex(text[4]) && hex(text[5]);
}

// The text as a workbook can hold it: each byte that is no character of
// UTF-8 becomes U+FFFD, the replacement character, and an underscore that
// would start an escape is itself escaped ("_x005F_"), so that "_x0041_"
// reads back as those seven characters, not as "A". (libxlsxwriter
// escapes control characters, but not this.)
std::string CellText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        if (StartsWithEscape(text)) out += "_x005F";
        const std::size_t length = CharacterLength(text);
        out.append(length == 0 ? std::string_view("\xEF\xBF\xBD") : text.substr(0, length));
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return out;
}

// The decimals that a percentage cell's text shows: "97.3%" 1; none for an exponent.
std::optional<std::size_t> ShownDecimals(std::string_view text) {
    if (text.find('e') != std::string_view::npos) return std::nullopt;
    const std::size_t point = text.find('.');
    return point == std::string_view::npos ? 0 : text.size() - point - 2;  // less the "%"
}

// libxlsxwriter says what fails on standard error in its own words
// (fprintf to stderr); the run says it in its own. While one lives,
// standard error leads nowhere. The run is on one thread, and nothing else
// writes meanwhile.
#if defined(__GLIBC__)
// The stream stderr is another one, of no descriptor, so that it is there
// when no descriptor can be opened, which is when it is needed.
class QuietStandardError {
  public:
    QuietStandardError() : saved_(stderr) {
        if (FILE* nowhere = Nowhere()) stderr = nowhere;
    }
    ~QuietStandardError() { stderr = saved_; }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    static ssize_t Discard(void*, const char*, std::size_t size) { return ssize_t(size); }
    static FILE* Nowhere() {
        static FILE* const stream =
            ::fopencookie(nullptr, "w", {nullptr, Discard, nullptr, nullptr});
        return stream;
    }
    FILE* saved_;
};
#elif defined(_WIN32)
// The CRT's stderr cannot be another stream: its descriptor 2 leads to NUL
// instead, opened once, while the console's is kept aside. Where standard
// error is not open (a program without a console), there is nothing to quiet.
class QuietStandardError {
  public:
    QuietStandardError() {
        static const int nowhere = ::_open("NUL", _O_WRONLY | _O_BINARY);
        if (nowhere < 0 || (saved_ = ::_dup(2)) < 0) return;
        std::fflush(stderr);
        if (::_dup2(nowhere, 2) != 0) {
            ::_close(saved_);
            saved_ = -1;
        }
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::_dup2(saved_, 2);
        ::_close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};
#else
// WASI's C library lets neither stderr nor its descriptor be replaced: the
// page shows what libxlsxwriter says in the browser's console.
class QuietStandardError {
  public:
    QuietStandardError() {}   // NOLINT: user-provided, as a guard's
    ~QuietStandardError() {}  // NOLINT
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};
#endif

// Whether a stream has failed, without its lock where the C library has
// such a call: the run is on one thread.
bool StreamFailed(FILE* stream) {
#if defined(__GLIBC__)
    return ::ferror_unlocked(stream) != 0;
#else
    return std::ferror(stream) != 0;
#endif
}

// When the workbook says it was made: now, or SOURCE_DATE_EPOCH's time
// where it is set (seconds since 1970, as reproducible builds give it), so
// that a list written twice, or on two systems, can be the same bytes.
std::time_t CreationTime() {
    const char* given = std::getenv("SOURCE_DATE_EPOCH");
    long long seconds = 0;
    if (given != nullptr && *given != '\0') {
        const char* end = given + std::strlen(given);
        const auto [stop, error] = std::from_chars(given, end, seconds);
        if (error == std::errc() && stop == end && seconds > 0) return std::time_t(seconds);
    }
    return std::time(nullptr);
}

Failure WriteFailure(int error) {
    return Failure::Of(Failure::Kind::CannotWrite).withError(error != 0 ? error : EIO);
}

// Printed, or made a PDF, a sheet is as wide as a landscape page: no
// column, and no chart, cut apart.
void PrintOnePageWide(lxw_worksheet* sheet) {
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
}

// The graded sheet printed landscape, its first column on every page
// (the header row too, where there is one): fitted to the page's width
// only while its text stays at 8 pt or more, else at that size, the
// columns running onto more pages.
void PrintLegibly(lxw_worksheet* sheet, double printedWidth) {
    worksheet_set_landscape(sheet);
    worksheet_repeat_columns(sheet, 0, 0);
    const workbook::PrintFit fit = workbook::PrintFitOf(printedWidth, kFontPoints);
    if (fit.fitToWidth)
        worksheet_fit_to_pages(sheet, 1, 0);
    else if (fit.scalePercent != 100)
        worksheet_set_print_scale(sheet, std::uint16_t(fit.scalePercent));
}

}  // namespace

std::expected<std::unique_ptr<XlsxRowWriter>, Failure> XlsxRowWriter::Create(
    ByteSink& sink, XlsxWriteOptions options) {
    auto scratch = sink.namedScratch();
    if (!scratch) return std::unexpected(scratch.error());
    std::unique_ptr<XlsxRowWriter> writer(new XlsxRowWriter(sink, std::move(*scratch), options));
    if (writer->book_ == nullptr || writer->sheet_ == nullptr)
        return std::unexpected(WriteFailure(errno));
    return writer;
}

XlsxRowWriter::XlsxRowWriter(ByteSink& sink, NamedScratchFile scratch, XlsxWriteOptions writing)
    : sink_(sink), scratch_(std::move(scratch)), options_(writing) {
    const QuietStandardError quiet;
    // The rows' temporary file, and those of the other parts, beside the
    // destination where it has a directory (libxlsxwriter keeps the text).
    temporaryDirectory_ = NarrowDirectory(sink.scratchDirectory());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = temporaryDirectory_ ? temporaryDirectory_->data() : nullptr;
    book_ = workbook_new_opt(scratch_.name().c_str(), &options);
    if (book_ == nullptr) return;
    lxw_doc_properties properties{};
    properties.created = CreationTime();
    workbook_set_properties(book_, &properties);
    sheet_ = workbook_add_worksheet(book_, kGradedSheet);
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
    const char* percentCodes[] = {"0 %", "0.0 %", "0.00 %"};
    for (std::size_t i = 0; i < percent_.size(); ++i) {
        percent_[i] = workbook_add_format(book_);
        format_set_num_format(percent_[i], percentCodes[i]);
    }
    cgpa_ = workbook_add_format(book_);
    format_set_num_format(cgpa_, "0.00");
}

XlsxRowWriter::~XlsxRowWriter() {
    // A workbook never finished is never written: its temporary files go.
    if (book_ != nullptr) lxw_workbook_free(book_);
}

void XlsxRowWriter::check(int error) {
    if (error == LXW_NO_ERROR || failure_) return;
    Failure failure = WriteFailure(error == LXW_ERROR_CREATING_TMPFILE ? errno : EIO);
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE) {
        const bool rows = row_ >= LXW_ROW_MAX;
        failure = Failure::Of(Failure::Kind::WorkbookLimit, rows ? "rows" : "columns")
                      .withCount(rows ? LXW_ROW_MAX : LXW_COL_MAX);
    } else if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        failure =
            Failure::Of(Failure::Kind::WorkbookLimit, "characters").withCount(kMaxCellCharacters);
    }
    failure_ = failure.atLine(line_);
    setFailed();  // nothing after it would reach the workbook
}

// The rows go to libxlsxwriter's temporary file as the next one starts, and
// a write that fails there is kept by the file, not told: asked after each
// row, so that a full disk stops the run where it happens.
void XlsxRowWriter::checkRowsFile() {
    FILE* const rows = sheet_->optimize_tmpfile;
    if (rows == nullptr || failure_ || !StreamFailed(rows)) return;
    const int error = std::fflush(rows) != 0 ? errno : EIO;
    failure_ = WriteFailure(error).atLine(line_);
    setFailed();
}

void XlsxRowWriter::text(std::size_t column, std::string_view text, lxw_format* format) {
    if (!text.empty()) {
        const std::string copy = CellText(text);  // libxlsxwriter takes a C string
        check(worksheet_write_string(sheet_, lxw_row_t(row_),
                                     lxw_col_t(std::min<std::size_t>(column, LXW_COL_MAX)),
                                     copy.c_str(), format));
        rowHasCells_ = true;
    }
    widen(column, text, format == bold_);
}

void XlsxRowWriter::widen(std::size_t column, std::string_view shown, bool header) {
    if (column >= widths_.size()) widths_.resize(column + 1, 0);
    const double units =
        ColumnUnits(workbook::TextWidth(shown, header)) + (header ? kFilterButton : 0);
    widths_[column] = std::max(widths_[column], units);
}

void XlsxRowWriter::number(std::size_t column, double value, std::string_view shown,
                           lxw_format* format) {
    check(worksheet_write_number(sheet_, lxw_row_t(row_),
                                 lxw_col_t(std::min<std::size_t>(column, LXW_COL_MAX)), value,
                                 format));
    rowHasCells_ = true;
    widen(column, shown, format == bold_);
}

void XlsxRowWriter::percentCell(std::size_t column, const Cell& cell) {
    const std::optional<std::size_t> decimals = ShownDecimals(cell.text);
    if (!decimals) {
        if (scientificPercent_ == nullptr) {
            scientificPercent_ = workbook_add_format(book_);
            format_set_num_format(scientificPercent_, "0.00E+00%");
        }
        return number(column, cell.number, cell.text, scientificPercent_);
    }
    // As many decimals as a spreadsheet shows at most.
    const std::size_t shown = std::min<std::size_t>(*decimals, 30);
    if (markPercent_.size() <= shown) markPercent_.resize(shown + 1, nullptr);
    if (markPercent_[shown] == nullptr) {
        markPercent_[shown] = workbook_add_format(book_);
        const std::string code = shown == 0 ? "0%" : "0." + std::string(shown, '0') + "%";
        format_set_num_format(markPercent_[shown], code.c_str());
    }
    number(column, cell.number, cell.text, markPercent_[shown]);
}

void XlsxRowWriter::cells(const Row& row, lxw_format* format, std::size_t resultColumns) {
    for (std::size_t at = 0; at < row.cells.size(); ++at) {
        const Cell& cell = row.cells[at];
        // A row longer than the header: its extra cells follow the results.
        const std::size_t i = at < resultsAt_ ? at : at + resultColumns;
        const std::optional<double> plain = cell.kind == CellKind::Text
                                                ? PlainNumber(cell.text, options_.decimalComma)
                                                : std::nullopt;
        if (cell.kind == CellKind::Number)
            number(i, cell.number, cell.text, format);
        else if (cell.kind == CellKind::Percent && format == nullptr)
            percentCell(i, cell);
        else if (plain && format == nullptr)  // a CSV list's numbers; a header stays text
            number(i, *plain, cell.text, format);
        else
            text(i, cell.text, format);
    }
}

void XlsxRowWriter::nextRow() {
    if (row_ >= LXW_ROW_MAX) check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
}

void XlsxRowWriter::endRow() {
    if (rowHasCells_) ++rowsWithCells_;
    rowHasCells_ = false;
    ++row_;
    checkRowsFile();
}

void XlsxRowWriter::header(const Row& row, std::span<const std::string> addedNames) {
    line_ = row.line;
    nextRow();
    resultsAt_ = row.cells.size();
    cells(row, bold_, 0);
    headerSeen_ = true;
    headerRow_ = row_;
    for (std::size_t i = 0; i < addedNames.size(); ++i) text(resultsAt_ + i, addedNames[i], bold_);
    columns_ = resultsAt_ + addedNames.size();
    endRow();
}

void XlsxRowWriter::percentage(std::size_t column, std::string_view shown, double percent) {
    const std::optional<std::size_t> decimals =
        PercentDecimals(shown, grading::kMostRoundingPlaces);
    if (!decimals) return text(column, shown);
    number(column, Fraction(percent), shown, percentFormat(*decimals));
}

lxw_format* XlsxRowWriter::percentFormat(std::size_t decimals) {
    if (decimals < percent_.size()) return percent_[decimals];
    if (morePercent_.size() <= decimals) morePercent_.resize(decimals + 1, nullptr);
    if (morePercent_[decimals] == nullptr) {
        morePercent_[decimals] = workbook_add_format(book_);
        const std::string code = "0." + std::string(decimals, '0') + " %";
        format_set_num_format(morePercent_[decimals], code.c_str());
    }
    return morePercent_[decimals];
}

void XlsxRowWriter::results(const Results& results) {
    if (results.state != Results::State::NoMark && results.percentageText)
        percentage(column_, *results.percentageText, results.percentage);
    std::size_t at = column_ + 1;
    if (results.state == Results::State::Graded) {
        text(at++, results.grade);
        if (results.columns & Results::kPoints)
            number(at++, results.cgpa, results.cgpaText, pointsFormat(results.cgpaText));
        if (results.columns & Results::kComment) text(at++, results.comment);
        if (results.columns & Results::kClass) text(at++, results.classText);
    }
    column_ += results.columnCount();
}

// The points' number format: as many decimals as their text shows, the
// CGPA's two by the format made first.
lxw_format* XlsxRowWriter::pointsFormat(std::string_view shown) {
    const std::size_t point = shown.find('.');
    const std::size_t decimals =
        std::min<std::size_t>(point == std::string_view::npos ? 0 : shown.size() - point - 1, 15);
    if (decimals == 2) return cgpa_;
    if (pointsFormats_.size() <= decimals) pointsFormats_.resize(decimals + 1, nullptr);
    if (pointsFormats_[decimals] == nullptr) {
        pointsFormats_[decimals] = workbook_add_format(book_);
        const std::string code = decimals == 0 ? "0" : "0." + std::string(decimals, '0');
        format_set_num_format(pointsFormats_[decimals], code.c_str());
    }
    return pointsFormats_[decimals];
}

void XlsxRowWriter::row(const Row& row, std::span<const Results> each) {
    line_ = row.line;
    nextRow();
    if (!headerSeen_ && row_ == 0) resultsAt_ = row.cells.size();
    std::size_t resultColumns = 0;
    for (const Results& results : each) resultColumns += results.columnCount();
    cells(row, nullptr, resultColumns);
    column_ = resultsAt_;
    for (const Results& results : each) this->results(results);
    endRow();
}

// The Summary sheet: for each mark column a block of figures, its grades
// beside a column chart of them.
class SummarySheet {
  public:
    // Each block on a page of its own; after the last one, where the list ends.
    void endPages() {
        if (breaks_.empty() || sheet_ == nullptr) return;
        breaks_.push_back(0);
        keep(worksheet_set_h_pagebreaks(sheet_, breaks_.data()));
    }

    SummarySheet(lxw_workbook* book, lxw_format* bold, const std::array<lxw_format*, 3>& percent)
        : book_(book),
          sheet_(workbook_add_worksheet(book, kSummarySheet)),
          bold_(bold),
          boldRight_(workbook_add_format(book)),
          percent_(percent) {
        if (sheet_ == nullptr) return;
        format_set_bold(boldRight_);
        format_set_align(boldRight_, LXW_ALIGN_RIGHT);
        worksheet_set_column(sheet_, 0, 0, 16, nullptr);
        worksheet_set_column(sheet_, 1, 2, 10, nullptr);
        PrintOnePageWide(sheet_);
    }

    void block(const ColumnSummary& column) {
        const auto& figures = column.figures;
        // Each mark column's block on a page of its own, its chart whole.
        if (row_ > 0) breaks_.push_back(lxw_row_t(row_));
        put(0, "Mark column", bold_);
        put(1, column.markColumn, bold_);
        ++row_;
        heading("Grade", "Count", "Share");
        const std::size_t gradesFrom = row_;
        for (std::size_t i = 0; i < figures.grades.size(); ++i)
            counted(figures.gradeLabels[i], figures.grades[i], figures.graded);
        chart(column.markColumn, gradesFrom, row_ - 1);
        ++row_;
        if (!figures.classes.empty()) {
            heading("Class", "Count", "Share");
            for (std::size_t i = 0; i < figures.classes.size(); ++i)
                counted(figures.classTexts[i], figures.classes[i], figures.graded);
            ++row_;
        }
        heading("Rows", "Count", {});
        counted("graded", figures.graded, 0);
        counted("no mark", figures.noMark, 0);
        counted("excused", figures.excused, 0);
        counted("not graded", figures.notGraded, 0);
        ++row_;
        heading("Percentage", {}, {});
        const std::pair<const char*, std::optional<double>> figuresOf[] = {
            {"lowest", figures.lowest},
            {"highest", figures.highest},
            {"mean", figures.mean},
            {"median", figures.median}};
        for (const auto& [name, value] : figuresOf) {
            put(0, name);
            if (value) percentage(1, *value);
            ++row_;
        }
        row_ += 2;
    }

    // The first failure of the sheet's writes, LXW_NO_ERROR where none failed.
    lxw_error error() const { return sheet_ == nullptr ? LXW_ERROR_CREATING_TMPFILE : error_; }

  private:
    void keep(lxw_error error) {
        if (error_ == LXW_NO_ERROR) error_ = error;
    }
    void put(std::size_t column, std::string_view text, lxw_format* format = nullptr) {
        const std::string copy = CellText(text);
        keep(worksheet_write_string(sheet_, lxw_row_t(row_), lxw_col_t(column), copy.c_str(),
                                    format));
    }
    void heading(std::string_view a, std::string_view b, std::string_view c) {
        for (const auto& [column, text] : {std::pair{0, a}, std::pair{1, b}, std::pair{2, c}})
            if (!text.empty()) put(std::size_t(column), text, column == 0 ? bold_ : boldRight_);
        ++row_;
    }
    // A percentage as the window shows it: rounded to two places, no
    // trailing zeros.
    void percentage(std::size_t column, double percent) {
        const double shown = grading::RoundHalfEven(percent, 2);
        const std::optional<std::size_t> decimals = PercentDecimals(grading::FormatGeneral(shown));
        keep(worksheet_write_number(sheet_, lxw_row_t(row_), lxw_col_t(column), Fraction(shown),
                                    percent_[decimals.value_or(2)]));
    }
    void counted(std::string_view name, std::size_t count, std::size_t of) {
        put(0, name);
        keep(worksheet_write_number(sheet_, lxw_row_t(row_), 1, double(count), nullptr));
        if (of > 0) percentage(2, 100.0 * double(count) / double(of));
        ++row_;
    }
    void chart(const std::string& markColumn, std::size_t first, std::size_t last) {
        lxw_chart* chart = workbook_add_chart(book_, LXW_CHART_COLUMN);
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        chart_series_set_categories(series, kSummarySheet, lxw_row_t(first), 0, lxw_row_t(last), 0);
        chart_series_set_values(series, kSummarySheet, lxw_row_t(first), 1, lxw_row_t(last), 1);
        chart_series_set_name(series, "Count");
        const std::string title = "Grades: " + markColumn;
        chart_title_set_name(chart, title.c_str());
        chart_axis_set_name(chart->x_axis, "Grade");
        chart_axis_set_name(chart->y_axis, "Students");
        chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
        keep(worksheet_insert_chart(sheet_, lxw_row_t(first - 1), 4, chart));
    }

    lxw_workbook* book_;
    lxw_worksheet* sheet_;
    lxw_format* bold_;
    lxw_format* boldRight_;
    std::array<lxw_format*, 3> percent_;
    std::size_t row_ = 0;
    std::vector<lxw_row_t> breaks_;
    lxw_error error_ = LXW_NO_ERROR;
};

void XlsxRowWriter::summary(std::span<const ColumnSummary> columns) {
    if (summarised_ || book_ == nullptr || failure_) return;
    summarised_ = true;
    const QuietStandardError quiet;
    errno = 0;
    SummarySheet sheet(book_, bold_, percent_);
    if (sheet.error() == LXW_NO_ERROR) {
        for (const ColumnSummary& column : columns) sheet.block(column);
        sheet.endPages();
    }
    check(sheet.error());
}

std::expected<void, Failure> XlsxRowWriter::finish() {
    if (failure_) return std::unexpected(*failure_);
    double printed = 0;
    for (std::size_t i = 0; i < widths_.size() && i <= LXW_COL_MAX; ++i) {
        // Tenths of a unit, so that the printed width is the one estimated.
        const double units =
            std::ceil(std::clamp(widths_[i], kNarrowestColumn, kWidestColumn) * 10) / 10;
        worksheet_set_column(sheet_, lxw_col_t(i), lxw_col_t(i), units, nullptr);
        printed += PrintedPoints(units);
    }
    worksheet_gridlines(sheet_, LXW_SHOW_ALL_GRIDLINES);  // printed too: no text runs into the next
    PrintLegibly(sheet_, printed);
    if (headerSeen_) {  // a list without a header has no row to hold still or filter by
        const auto header = lxw_row_t(headerRow_);
        worksheet_freeze_panes(sheet_, header + 1, 0);
        worksheet_repeat_rows(sheet_, header, header);
        if (columns_ > 0)
            worksheet_autofilter(sheet_, header, 0, lxw_row_t(row_ - 1), lxw_col_t(columns_ - 1));
    }
    return close();
}

// The workbook made whole in the scratch file, checked, then written into
// the sink.
std::expected<void, Failure> XlsxRowWriter::close() {
    lxw_workbook* book = std::exchange(book_, nullptr);
    errno = 0;
    lxw_error closed = LXW_NO_ERROR;
    {
        const QuietStandardError quiet;
        closed = workbook_close(book);
    }
    if (closed != LXW_NO_ERROR) return std::unexpected(WriteFailure(errno));
    const auto written = scratch_.written();
    if (!written) return std::unexpected(written.error());
    if (auto whole = CheckWrittenWorkbook(*written, kGradedSheetPart, rowsWithCells_); !whole)
        return whole;
    return WriteFileInto(*written, sink_);
}

}  // namespace classlist::xlsx
