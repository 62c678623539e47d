// kestavo-grade: grades a class list from CSV with the window's rules. This
// file turns the command line into a call of the class-list library and
// says on the terminal what came of it.
#include "classlist/class_list.h"
#include "grading/grading.h"

#include <CLI/CLI.hpp>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kProgram[] = "kestavo-grade";
constexpr int kAllGraded = 0, kSomeNotGraded = 1, kUsageOrInputError = 2;

std::string Number(std::size_t value) {
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Percent(double value) {
    return grading::FormatGeneral(value) + " %";
}

void Say(const std::string& message) {
    std::fputs((std::string(kProgram) + ": " + message + "\n").c_str(), stderr);
}

std::string AtLine(std::size_t line) {
    return "line " + Number(line) + ": ";
}

const char* Why(classlist::Ungraded why) {
    using classlist::Ungraded;
    switch (why) {
        case Ungraded::FullMarkReadsZero:
            return "the full mark reads 0";
        case Ungraded::FullMarkOutOfRange:
            return "the full mark is beyond the range of numbers";
        case Ungraded::MarkOutOfRange:
            return "the mark is beyond the range of numbers";
        case Ungraded::PercentageOutOfRange:
            return "the percentage is beyond the range of numbers";
        case Ungraded::ThresholdOutOfRange:
            return "a lowest mark of the grades that it reaches is beyond the range of numbers";
        case Ungraded::RowTooShort:
            return "the row is too short to hold the mark and the full mark";
    }
    return "";
}

class TerminalReporter final : public classlist::Reporter {
  public:
    void notGraded(std::size_t line, classlist::Ungraded why) override {
        Say(AtLine(line) + "not graded: " + Why(why));
    }
    void commaStoppedANumber(const classlist::CommaPlace& where) override {
        const std::string place = where.in == classlist::CommaPlace::In::Row
                                      ? AtLine(where.line)
                                      : std::string("--full-mark: ");
        Say("warning: " + place +
            "a comma stopped a number, which is read up to the comma; "
            "--decimal-comma reads a comma as the decimal point");
    }
};

std::string Describe(const classlist::Failure& failure, const std::string& input) {
    using Kind = classlist::Failure::Kind;
    const std::string reason = failure.error != 0 ? std::strerror(failure.error) : "";
    const std::string path = failure.detail.empty() ? "the output" : failure.detail;
    switch (failure.kind) {
        case Kind::Usage:
            return failure.detail;
        case Kind::ThresholdCount:
            return "--thresholds takes the 11 lowest marks of A+ down to D, not " +
                   Number(failure.count);
        case Kind::Delimiter:
            return "--delimiter takes one character that can separate fields, or \"tab\", not \"" +
                   failure.detail + "\"";
        case Kind::NoHeaderColumnName:
            return "with --no-header, give columns by number, not \"" + failure.detail + "\"";
        case Kind::UnknownColumn:
            return AtLine(failure.line) + "no column \"" + failure.detail + "\"";
        case Kind::OutputIsInput:
            return "the output \"" + failure.detail + "\" is the input itself";
        case Kind::CannotRead:
            return "cannot read " + (failure.detail.empty() ? "the input" : failure.detail) + ": " +
                   reason;
        case Kind::CannotWrite:
            return "cannot write " + path + ": " + reason;
        case Kind::UnterminatedQuote:
            return AtLine(failure.line) + "a quoted field has no closing quote";
        case Kind::MisplacedQuote:
            return AtLine(failure.line) +
                   "a quote stands inside a field that is not quoted, or after a closing quote";
        case Kind::EmptyList:
            return "the class list is empty: no header";
        case Kind::RowTooLong:
            return AtLine(failure.line) + "the row is longer than " + Number(failure.count >> 20) +
                   " MiB or a million fields, the most a row may hold (a quote never closed, or no "
                   "line ends?)";
        case Kind::NotText:
            return (input == "-" ? std::string("standard input") : input) + " is " +
                   failure.detail + ", not CSV text; save the class list as CSV";
        case Kind::InvalidUtf16:
            return AtLine(failure.line) +
                   "the text is not valid UTF-16 (half a character, or an unpaired surrogate)";
    }
    return "";
}

void PrintSummary(const classlist::Summary& summary) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    std::string grades = "grades:";
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        grades += " " + std::string(scale.passingRows[row].letter) + " " +
                  Number(summary.grades[row]) + ",";
    grades += " " + std::string(scale.failingRow.letter) + " " +
              Number(summary.grades[grading::kPassingGradeCount]) + "; not graded " +
              Number(summary.notGraded);
    std::string classes = "classes:";
    for (std::size_t band = 0; band < grading::kClassBandCount; ++band)
        classes += " " + std::string(scale.classBands[band].classText) + " " +
                   Number(summary.classes[band]) + ",";
    classes += " " + std::string(scale.noClassText) + " " +
               Number(summary.classes[grading::kClassBandCount]);
    const std::string percentages = summary.percentages == 0
                                        ? std::string("percentage: none")
                                        : "percentage: lowest " + Percent(summary.lowest) +
                                              ", highest " + Percent(summary.highest) + ", mean " +
                                              Percent(summary.mean) + ", median " +
                                              Percent(summary.median);
    for (const std::string& line : {grades, classes, percentages})
        std::fputs(("summary: " + line + "\n").c_str(), stderr);
}

void DefineOptions(CLI::App& app, classlist::Options& options) {
    app.add_option("FILE", options.input, "the class list, CSV; - or none: standard input");
    app.add_option("-o,--output", options.output,
                   "write the graded list there, whole, instead of standard output");
    app.add_option("--mark", options.markColumn,
                   "the column of the mark obtained, by header name or 1-based number "
                   "(default: Mark)");
    auto* fullMark = app.add_option("--full-mark", options.fullMark, "one full mark for every row");
    auto* fullMarkColumn = app.add_option("--full-mark-column", options.fullMarkColumn,
                                          "the column that holds each row's full mark");
    fullMark->excludes(fullMarkColumn);
    app.add_option("--thresholds", options.thresholds,
                   "the lowest marks of A+ down to D, eleven, separated by commas "
                   "(semicolons with --decimal-comma); default 97,90,87,83,80,77,73,70,67,63,60");
    app.add_option("--delimiter", options.delimiter,
                   "the field separator: one character, or \"tab\" (default: found from the "
                   "first line)");
    app.add_flag("--decimal-comma", options.decimalComma,
                 "read a comma in marks, full marks and thresholds as the decimal point");
    app.add_flag(
        "--no-header", [&options](std::int64_t) { options.header = false; },
        "the first line is data; give columns by number");
    app.add_flag("--summary", options.summary,
                 "after the rows, counts and percentages on standard error");
    app.set_version_flag("--version", std::string(kProgram) + " 1.0");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(
        "Grades a class list with Kestavo's rules: adds the percentage, grade, CGPA, "
        "comment and class to each row of a CSV file.",
        kProgram);
    classlist::Options options;
    DefineOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {  // --help, --version
        return app.exit(done);
    } catch (const CLI::ParseError& error) {
        app.exit(error);
        return kUsageOrInputError;
    }

    TerminalReporter reporter;
    const auto outcome = classlist::GradeClassList(options, reporter);
    if (!outcome) {
        Say(Describe(outcome.error(), options.input));
        if (outcome.error().kind == classlist::Failure::Kind::Usage)
            Say("run with --help for the options");
        return kUsageOrInputError;
    }
    if (outcome->summary) PrintSummary(*outcome->summary);
    return outcome->notGraded == 0 ? kAllGraded : kSomeNotGraded;
}
