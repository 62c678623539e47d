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
std::expected<std::size_t, Failure> FindColumn(std::string_view wanted, const Row& header) {
    for (std::size_t i = 0; i < header.cells.size(); ++i)
        if (SameName(header.cells[i].text, wanted)) return i;
    const std::optional<std::size_t> number = ColumnNumber(wanted);
    if (number && *number < header.cells.size()) return *number;
    return std::unexpected(
        Failure::Of(Failure::Kind::UnknownColumn, std::string(wanted)).atLine(header.line));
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
class ClassGrader final {
  public:
    ClassGrader(const Options& options,
                const std::array<std::string, kPassingGradeCount>& thresholds, RowWriter& writer,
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

    std::optional<Failure> row(const Row& row) {
        if (options_.header && !headerDone_) return header(row);
        gradeRow(row);
        return std::nullopt;
    }

    // After the last row: a list without even a header is no class list.
    std::optional<Failure> finish() const {
        if (options_.header && !headerDone_) return Failure::Of(Failure::Kind::EmptyList);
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

    std::optional<Failure> header(const Row& row) {
        headerDone_ = true;
        const auto named = [&row](std::string_view wanted) { return FindColumn(wanted, row); };
        if (auto failure = takeColumns(named)) return failure;
        const std::array<std::string, kResultColumns.size()> names = {
            kResultColumns[0], kResultColumns[1], kResultColumns[2], kResultColumns[3],
            kResultColumns[4]};
        writer_.header(row, names);
        return std::nullopt;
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

    void gradeRow(const Row& row) {
        ++rows_;
        const std::size_t needed =
            std::max(markColumn_, fullMarkColumn_ == kNoColumn ? 0 : fullMarkColumn_);
        if (needed >= row.cells.size()) {
            Results none;
            none.state = Results::State::NotGraded;
            writer_.row(row, std::span(&none, 1));
            notGraded(row.line, Ungraded::RowTooShort);
            return;
        }
        readTexts(row);
        const GradingOutcome outcome = grading::EvaluateGrading(input_);
        writeResults(row, outcome);
        if (!outcome.grade) notGraded(row.line, WhyNotGraded(input_, outcome));
        if (summary_) summary_->add(input_, outcome);
    }

    void readTexts(const Row& row) {
        const bool fullMarkInRow = fullMarkColumn_ != kNoColumn;
        input_.markText.assign(row.cells[markColumn_].text);
        if (fullMarkInRow) input_.fullMarkText.assign(row.cells[fullMarkColumn_].text);
        if (options_.decimalComma) {
            ReadCommaAsPoint(input_.markText);
            if (fullMarkInRow) ReadCommaAsPoint(input_.fullMarkText);
        } else if (!warnedOfComma_ && (CommaStopsNumber(input_.markText) ||
                                       (fullMarkInRow && CommaStopsNumber(input_.fullMarkText)))) {
            warnOfComma({CommaPlace::In::Row, row.line});
        }
    }

    void writeResults(const Row& row, const GradingOutcome& outcome) {
        Results results;
        results.state = outcome.grade ? Results::State::Graded : Results::State::NotGraded;
        if (outcome.percentageDisplay) results.percentageText = *outcome.percentageDisplay;
        if (outcome.grade) {
            results.grade = outcome.grade->gradeLetter;
            results.cgpaText = outcome.grade->cgpaText;
            results.comment = outcome.grade->comment;
            results.classText = outcome.grade->classText;
        }
        writer_.row(row, std::span(&results, 1));
    }

    const Options& options_;
    RowWriter& writer_;
    Reporter& reporter_;
    GradingInput input_;  // the thresholds, and --full-mark as read, stay from row to row
    std::optional<SummaryCounter> summary_;
    std::size_t markColumn_ = kNoColumn;
    std::size_t fullMarkColumn_ = kNoColumn;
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
    struct stat in {
    }, out{};
    if (!output || ::fstat(input, &in) != 0 || ::stat(output->c_str(), &out) != 0) return false;
    return S_ISREG(in.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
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
    auto output = OutputFile::Open(options.output);
    if (!output) return std::unexpected(output.error());

    CsvRowReader reader(input, {.delimiter = delimiter});
    const auto layout = reader.layout();
    if (!layout) return std::unexpected(layout.error());
    CsvRowWriter writer((*output)->fd(), *layout);
    ClassGrader grader(options, thresholds, writer, reporter);
    if (!options.header)
        if (auto failure = grader.numberColumns()) return std::unexpected(*failure);
    for (;;) {
        const auto row = reader.next();
        if (!row) return std::unexpected(row.error());
        if (*row == nullptr) break;
        if (auto failure = grader.row(**row)) return std::unexpected(*failure);
    }
    if (auto failure = grader.finish()) return std::unexpected(*failure);
    if (auto finished = writer.finish(); !finished) return std::unexpected(finished.error());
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
