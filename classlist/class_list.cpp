#include "classlist/class_list.h"

#include "classlist/csv/csv_reader.h"
#include "classlist/csv/csv_writer.h"
#include "classlist/output_file.h"
#include "classlist/summary_counter.h"
#include "grading/grading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <span>

namespace classlist {
namespace {

using grading::GradingInput;
using grading::GradingOutcome;
using grading::kPassingGradeCount;

constexpr std::size_t kNoColumn = std::size_t(-1);

Failure UsageFailure(std::string detail) {
    return Failure::Of(Failure::Kind::Usage, std::move(detail));
}

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Header names compare without case (ASCII letters) and surrounding blanks.
bool SameName(std::string_view header, std::string_view wanted) {
    header = TrimBlanks(header);
    wanted = TrimBlanks(wanted);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return header.size() == wanted.size() &&
           std::equal(header.begin(), header.end(), wanted.begin(),
                      [&lower](char a, char b) { return lower(a) == lower(b); });
}

// A column given by its 1-based number: digits only.
std::optional<std::size_t> ColumnNumber(std::string_view text) {
    text = TrimBlanks(text);
    std::size_t number = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size() ||
        number == 0)
        return std::nullopt;
    return number - 1;
}

// The index of a column, by a header's name first, else by its number.
std::expected<std::size_t, Failure> FindColumn(std::string_view wanted,
                                               std::span<const std::string> header) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (SameName(header[i], wanted)) return i;
    const std::optional<std::size_t> number = ColumnNumber(wanted);
    if (number && *number < header.size()) return *number;
    return std::unexpected(
        Failure::Of(Failure::Kind::UnknownColumn, std::string(wanted)).atLine(1));
}

// "7,5" read with a decimal comma is "7.5".
void ReadCommaAsPoint(std::string& text) {
    std::replace(text.begin(), text.end(), ',', '.');
}

// Whether a comma ends the number of a text where --decimal-comma would
// read on, so that the two readings differ.
bool CommaStopsNumber(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    std::string asPoint(text);
    asPoint[comma] = '.';
    const auto plain = grading::ParseLeadingNumber(text);
    const auto read = grading::ParseLeadingNumber(asPoint);
    return plain.has_value() != read.has_value() || (plain && *plain != *read);
}

std::expected<std::array<std::string, kPassingGradeCount>, Failure> ThresholdTexts(
    const Options& options) {
    std::array<std::string, kPassingGradeCount> texts;
    if (!options.thresholds) {
        const grading::GradeScale& scale = grading::GetGradeScale();
        for (std::size_t row = 0; row < kPassingGradeCount; ++row)
            texts[row] = scale.passingRows[row].defaultLowestMark;
        return texts;
    }
    const char separator = options.decimalComma ? ';' : ',';
    std::string_view rest = *options.thresholds;
    std::size_t count = 0;
    for (;;) {
        const std::size_t end = rest.find(separator);
        if (count < kPassingGradeCount) texts[count] = rest.substr(0, end);
        ++count;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (count != kPassingGradeCount)
        return std::unexpected(Failure::Of(Failure::Kind::ThresholdCount).withCount(count));
    if (options.decimalComma)
        for (std::string& text : texts) ReadCommaAsPoint(text);
    return texts;
}

std::expected<std::optional<char>, Failure> Delimiter(const Options& options) {
    if (!options.delimiter) return std::nullopt;
    const std::string& text = *options.delimiter;
    if (text == "tab" || text == "\\t") return '\t';
    if (text.size() != 1 || text[0] == '"' || text[0] == '\r' || text[0] == '\n')
        return std::unexpected(Failure::Of(Failure::Kind::Delimiter, text));
    return text[0];
}

// Why a request gave no grade, from the texts it read.
Ungraded WhyNotGraded(const GradingInput& input, const GradingOutcome& outcome) {
    if (outcome.percentageDisplay) return Ungraded::ThresholdOutOfRange;
    const auto fullMark = grading::ParseLeadingNumber(input.fullMarkText);
    if (!fullMark) return Ungraded::FullMarkOutOfRange;
    if (*fullMark == 0.0) return Ungraded::FullMarkReadsZero;
    if (!grading::ParseLeadingNumber(input.markText)) return Ungraded::MarkOutOfRange;
    return Ungraded::PercentageOutOfRange;
}

// A column given by its number, where there is no header to name it.
std::expected<std::size_t, Failure> NumberedColumn(std::string_view wanted) {
    const std::optional<std::size_t> number = ColumnNumber(wanted);
    if (!number)
        return std::unexpected(Failure::Of(Failure::Kind::NoHeaderColumnName, std::string(wanted)));
    return *number;
}

// The grading of rows as they come: the header first where there is one.
class ClassGrader final : public RowSink {
  public:
    ClassGrader(const Options& options,
                const std::array<std::string, kPassingGradeCount>& thresholds, CsvWriter& writer,
                Reporter& reporter)
        : options_(options), writer_(writer), reporter_(reporter) {
        input_.thresholdTexts = thresholds;
        if (options.summary) summary_.emplace();
        if (options.fullMark) input_.fullMarkText = ReadAsTyped(*options.fullMark);
        if (options.fullMark && !options.decimalComma && CommaStopsNumber(*options.fullMark))
            warnOfComma({CommaPlace::In::FullMarkOption});
    }

    // Columns by number, where there is no header.
    std::optional<Failure> numberColumns() { return takeColumns(NumberedColumn); }

    std::optional<Failure> row(const CsvRow& row) override {
        if (width_ == 0) width_ = row.fields.size();
        if (options_.header && !headerDone_) {
            if (auto failure = header(row)) return failure;
        } else {
            gradeRow(row);
        }
        // The first failed write ends the run: nothing after it would reach the output.
        if (writer_.failed()) return writer_.flush().error();
        return std::nullopt;
    }

    Outcome outcome() {
        Outcome outcome{.rows = rows_, .notGraded = notGraded_, .summary = std::nullopt};
        if (summary_) outcome.summary = summary_->finish(notGraded_);
        return outcome;
    }

  private:
    std::string ReadAsTyped(std::string_view text) const {
        std::string read(text);
        if (options_.decimalComma) ReadCommaAsPoint(read);
        return read;
    }

    // The mark's column, and the full mark's where a column holds it, as
    // `find` finds them.
    template <class Find>
    std::optional<Failure> takeColumns(Find find) {
        const auto mark = find(options_.markColumn);
        if (!mark) return mark.error();
        markColumn_ = *mark;
        if (options_.fullMarkColumn) {
            const auto fullMark = find(*options_.fullMarkColumn);
            if (!fullMark) return fullMark.error();
            fullMarkColumn_ = *fullMark;
        }
        return std::nullopt;
    }

    std::optional<Failure> header(const CsvRow& row) {
        headerDone_ = true;
        const auto named = [&row](std::string_view wanted) {
            return FindColumn(wanted, row.fields);
        };
        if (auto failure = takeColumns(named)) return failure;
        writeFields(row);
        for (const char* name : kResultColumns) writer_.field(name);
        writer_.endRow();
        return std::nullopt;
    }

    // The row's fields, and empty ones up to the width of the first line,
    // so that the results stand under their headers.
    void writeFields(const CsvRow& row) {
        for (const std::string& field : row.fields) writer_.field(field);
        for (std::size_t i = row.fields.size(); i < width_; ++i) writer_.field({});
    }

    void warnOfComma(const CommaPlace& where) {
        if (warnedOfComma_) return;
        warnedOfComma_ = true;
        reporter_.commaStoppedANumber(where);
    }

    void notGraded(std::size_t line, Ungraded why) {
        ++notGraded_;
        reporter_.notGraded(line, why);
    }

    void gradeRow(const CsvRow& row) {
        ++rows_;
        writeFields(row);
        const std::size_t needed =
            std::max(markColumn_, fullMarkColumn_ == kNoColumn ? 0 : fullMarkColumn_);
        if (needed >= row.fields.size()) {
            for (std::size_t i = 0; i < kResultColumns.size(); ++i) writer_.field({});
            writer_.endRow();
            notGraded(row.line, Ungraded::RowTooShort);
            return;
        }
        readTexts(row);
        const GradingOutcome outcome = grading::EvaluateGrading(input_);
        writeResults(outcome);
        if (!outcome.grade) notGraded(row.line, WhyNotGraded(input_, outcome));
        if (summary_) summary_->add(input_, outcome);
    }

    void readTexts(const CsvRow& row) {
        const bool fullMarkInRow = fullMarkColumn_ != kNoColumn;
        input_.markText.assign(row.fields[markColumn_]);
        if (fullMarkInRow) input_.fullMarkText.assign(row.fields[fullMarkColumn_]);
        if (options_.decimalComma) {
            ReadCommaAsPoint(input_.markText);
            if (fullMarkInRow) ReadCommaAsPoint(input_.fullMarkText);
        } else if (!warnedOfComma_ && (CommaStopsNumber(input_.markText) ||
                                       (fullMarkInRow && CommaStopsNumber(input_.fullMarkText)))) {
            warnOfComma({CommaPlace::In::Row, row.line});
        }
    }

    void writeResults(const GradingOutcome& outcome) {
        writer_.field(outcome.percentageDisplay ? *outcome.percentageDisplay : std::string_view());
        if (outcome.grade) {
            writer_.field(outcome.grade->gradeLetter);
            writer_.field(outcome.grade->cgpaText);
            writer_.field(outcome.grade->comment);
            writer_.field(outcome.grade->classText);
        } else {
            for (int i = 0; i < 4; ++i) writer_.field({});
        }
        writer_.endRow();
    }

    const Options& options_;
    CsvWriter& writer_;
    Reporter& reporter_;
    GradingInput input_;  // the thresholds, and --full-mark as read, stay from row to row
    std::optional<SummaryCounter> summary_;
    std::size_t markColumn_ = kNoColumn;
    std::size_t fullMarkColumn_ = kNoColumn;
    std::size_t width_ = 0;
    std::size_t rows_ = 0;
    std::size_t notGraded_ = 0;
    bool headerDone_ = false;
    bool warnedOfComma_ = false;
};

// The options that must hold before anything is read.
std::optional<Failure> CheckOptions(const Options& options) {
    if (options.fullMark && options.fullMarkColumn)
        return UsageFailure("give either --full-mark or --full-mark-column, not both");
    if (!options.fullMark && !options.fullMarkColumn)
        return UsageFailure("give the full mark: --full-mark TEXT or --full-mark-column COLUMN");
    return std::nullopt;
}

// The input's descriptor; standard input for "-".
std::expected<int, Failure> OpenInput(const std::string& path) {
    if (path == "-") return STDIN_FILENO;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(Failure::Of(Failure::Kind::CannotRead, path).withError(errno));
    struct stat seen {};
    if (::fstat(fd, &seen) == 0 && S_ISDIR(seen.st_mode)) {
        ::close(fd);
        return std::unexpected(Failure::Of(Failure::Kind::CannotRead, path).withError(EISDIR));
    }
    return fd;
}

// Whether the output path names the input, by any path: the same file.
bool OutputIsInput(int input, const std::optional<std::string>& output) {
    return output && IsSameFile(input, *output);
}

// A failed write names the output file.
Failure NamingOutput(Failure failure, const Options& options) {
    if (failure.kind == Failure::Kind::CannotWrite && failure.detail.empty() && options.output)
        failure.detail = *options.output;
    return failure;
}

struct InputFile {
    int fd;
    ~InputFile() {
        if (fd != STDIN_FILENO) ::close(fd);
    }
};

std::expected<Outcome, Failure> Run(const Options& options, Reporter& reporter,
                                    const std::array<std::string, kPassingGradeCount>& thresholds,
                                    std::optional<char> delimiter, int input) {
    if (OutputIsInput(input, options.output))
        return std::unexpected(Failure::Of(Failure::Kind::OutputIsInput, *options.output));
    auto output = OutputFile::Open(options.output, options.force);
    if (!output) return std::unexpected(output.error());

    CsvReader reader(input);
    const auto layout = reader.start(delimiter);
    if (!layout) return std::unexpected(layout.error());
    CsvWriter writer((*output)->fd(), layout->delimiter, layout->crlf);
    if (layout->byteOrderMark) writer.bytes("\xEF\xBB\xBF");
    ClassGrader grader(options, thresholds, writer, reporter);
    if (!options.header)
        if (auto failure = grader.numberColumns()) return std::unexpected(*failure);
    if (auto read = reader.readRows(grader); !read)
        return std::unexpected(NamingOutput(read.error(), options));
    if (auto flushed = writer.flush(); !flushed)
        return std::unexpected(NamingOutput(flushed.error(), options));
    if (auto committed = (*output)->commit(); !committed) return std::unexpected(committed.error());
    return grader.outcome();
}

}  // namespace

std::expected<Outcome, Failure> GradeClassList(const Options& options, Reporter& reporter) {
    if (auto failure = CheckOptions(options)) return std::unexpected(*failure);
    const auto thresholds = ThresholdTexts(options);
    if (!thresholds) return std::unexpected(thresholds.error());
    const auto delimiter = Delimiter(options);
    if (!delimiter) return std::unexpected(delimiter.error());
    const auto input = OpenInput(options.input);
    if (!input) return std::unexpected(input.error());
    const InputFile keep{*input};
    return Run(options, reporter, *thresholds, *delimiter, *input);
}

}  // namespace classlist
