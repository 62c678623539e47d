// kestavo-grade: grades a class list with the window's rules. This file
// turns the command line into a request of the class-list library and says
// on the terminal what came of it.
#include "classlist/class_list.h"
#include "classlist/grouping_points.h"
#include "classlist/mapped_input.h"
#include "classlist/messages.h"
#include "classlist/request.h"
#include "classlist/row_format.h"
#include "classlist/scale.h"
#include "classlist/signal_cleanup.h"
#include "classlist/standard_descriptors.h"
#ifdef _WIN32
#include "classlist/console_windows.h"
#include "classlist/wide_text.h"
#endif
#include "grading/grading.h"
#include "grading/presets.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = classlist::kProgramName;
constexpr int kAllGraded = 0, kSomeNotGraded = 1, kUsageOrInputError = 2;

using classlist::Failure;
using classlist::Padded;
using classlist::Wrapped;

// Standard error's text: a Windows console is given its characters, any
// other standard error the UTF-8 bytes.
void PutError(const std::string& text) {
#ifdef _WIN32
    if (classlist::WriteErrorConsole(text)) return;
#endif
    std::fputs(text.c_str(), stderr);
}

void Say(const std::string& message) {
    PutError(std::string(kProgram) + ": " + message + "\n");
}

// What came of the run, one line for each kind of note; --quiet leaves out
// those that do not change the exit status.
void TellOutcome(const classlist::Outcome& outcome, bool quiet, bool header) {
    for (const classlist::OutcomeNote& note : classlist::OutcomeNotes(outcome, header))
        if (!quiet || note.mayBeWrong) Say(note.text);
}

// ---------------------------------------------------------------------------
// The command line

struct HelpEntry {
    const char* option;
    const char* text;
};

constexpr HelpEntry kHelp[] = {
    {"-o, --output FILE",
     "write the graded list to FILE, replaced only once it is whole (default: standard output)"},
    {"--mark COLUMN",
     "the column of the marks, by header or 1-based number (default: Mark); give it again to "
     "grade more columns, each with its own five results"},
    {"--full-mark NUMBER",
     "the full mark of every row: once, or once for each --mark (default: the numbers of a row "
     "\"Out of\" or \"Points Possible\" under the header)"},
    {"--full-mark-column COLUMN",
     "the column of each row's full mark: once, or once for each --mark"},
    {"--weight COLUMN=W",
     "grade a course total instead of each column: the weighted mean of the columns' marks, each "
     "out of its full mark, with the weight W (a number, such as 30); give it once per column"},
    {"--drop-lowest PATTERN=N",
     "leave out of each row's total the N lowest percentages of the columns whose headers match "
     "PATTERN (* and ? as in file names), weights and all; at least one stays"},
    {"--missing-as-excused",
     "leave a column without a mark (empty, \"absent\") out of the total, as an excused one "
     "(EX, Excused) is, instead of counting it as 0"},
    {"--total-name NAME", "the name of the total's column (default: Total)"},
    {"--force", "replace the output file even where it is write-protected"},
    {"--missing-as-zero",
     "grade a mark cell that holds no number (empty, \"absent\") as 0, as the window does, "
     "instead of leaving its results empty"},
    {"--thresholds LIST",
     "the 11 lowest marks of A+ down to D, in percent, separated by commas, or by semicolons "
     "with decimal commas"},
    {"--scale NAME|FILE",
     "a preset scale by its name (--list-scales), or a CSV file of grades with the header "
     "\"Grade,Lowest mark\" and perhaps \"Points\", \"Comment\" and \"Class\""},
    {"--rounding RULE",
     "exact (the window's, the default), half-up:N, half-even:N or down:N (N places, 0 to 6): "
     "the percentage rounded so is shown and graded; over the scale's own"},
    {"--print-scale",
     "write the scale in use in the form --scale reads to standard output, and end"},
    {"--list-scales", "list the preset scales, each with what it is and its source, and end"},
    {"-d, --delimiter CHAR", "the field separator, or \"tab\" (default: found in the first line)"},
    {"--decimal-comma",
     "read \"7,5\" as 7.5, and \"1.234,5\" as 1234.5; the default where \";\" separates the "
     "fields"},
    {"--decimal-point", "read \"7,5\" as 7, even where \";\" separates the fields"},
    {"--no-header", "the first line is data; give columns by number"},
    {"--header-row LINE",
     "the header's line; the rows above it are written back as they are (default: the first of "
     "the first 50 rows that holds the first mark column's name)"},
    {"--summary", "after the notes, a table of the grades and classes on standard error"},
    {"--summary-csv FILE", "the same figures as CSV in FILE, replaced only once it is whole"},
    {"--notes-csv FILE",
     "every row that a note names, one line for each note, as CSV in FILE (Line,Kind,Column,Text), "
     "replaced only once it is whole"},
    {"--sheet NAME",
     "the sheet of a workbook to grade, by its name, or without case where none is the same "
     "(default: the first sheet that is not hidden)"},
    {"--to FORMAT",
     "xlsx, ods or csv: the output's format (default: xlsx for an output named *.xlsx, ods for "
     "*.ods, else CSV)"},
    {"-q, --quiet", "leave out the notes that do not change the exit status"},
    {"-h, --help", "show this help, and end"},
    {"--version", "show the version, and end"},
};

// The letters and marks come from the grading tables, so the help follows when the usual scale is
// changed there. It is the default scale, whatever --thresholds or --scale say.
std::string UsualScaleText() {
    const grading::GradeScale& scale = grading::GetGradeScale();
    std::string text = "The usual scale, the lowest mark of each grade in percent:";
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        text += " " + std::string(scale.passingRows[row].letter) + " " +
                std::string(scale.passingRows[row].defaultLowestMark) +
                (row + 1 == grading::kPassingGradeCount ? ";" : ",");
    return text + " below D is " + std::string(scale.failingRow.letter) + ".";
}

std::string HelpText() {
    constexpr std::size_t kTextColumn = 28;
    std::string help = "Usage: kestavo-grade [OPTIONS] [FILE]\n\n";
    help += Wrapped(std::string("Grades a class list with Kestavo's rules: adds the percentage, "
                                "grade, CGPA, comment and class of each mark to its row. ") +
                        (classlist::ReadsWorkbooks()
                             ? "FILE is CSV, or a workbook (.xlsx or .ods, told by what it holds); "
                               "without it, or with -, the list is read from standard input. A "
                               "workbook's other sheets and its formatting are not carried over."
                             : "FILE is CSV; without it, or with -, the list is read from standard "
                               "input. This build reads and writes CSV only, not workbooks."),
                    0, 0) +
            "\n\nOptions:\n";
    for (const HelpEntry& entry : kHelp) {
        std::string option = std::string("  ") + entry.option;
        // At least two blanks must separate an option from its text. "  --full-mark-column COLUMN"
        // takes 27 columns, and 29 is more than 28, so its text starts on the next line; "  -d,
        // --delimiter CHAR" takes 22 and is filled up to 28.
        if (option.size() + 2 > kTextColumn)
            option += "\n" + std::string(kTextColumn, ' ');
        else
            option = Padded(option, kTextColumn);
        help += option + Wrapped(entry.text, kTextColumn, kTextColumn) + "\n";
    }
    help += "\n" + Wrapped(UsualScaleText(), 0, 0) + "\n\n";
    help += Wrapped(
                "Exit status: 0 when every row with a mark is graded, 1 when some rows are not "
                "graded or may be graded wrong (they are written all the same, and named), 2 for "
                "a usage or input error.",
                0, 0) +
            "\n\nExamples:\n"
            "  kestavo-grade --full-mark 40 -o graded.csv class.csv\n"
            "  kestavo-grade --mark \"Test 1\" --mark \"Test 2\" --full-mark-column \"Out of\" \\\n"
            "      --summary -o graded.csv class.csv\n";
    return help;
}

struct CommandLine {
    classlist::Options options;
    bool printScale = false;
    bool listScales = false;
    bool quiet = false;
    bool noHeader = false;      // a flag that takes a value too: --no-header=false keeps the header
    bool outputClosed = false;  // standard output was closed when the program started
};

void DefineOptions(CLI::App& app, CommandLine& line) {
    classlist::Options& options = line.options;
    app.add_option("FILE", options.input)->type_name("FILE");
    app.add_option("-o,--output", options.output)->type_name("FILE");
    app.add_option("--mark", options.marks)->type_name("COLUMN")->allow_extra_args(false);
    app.add_option("--full-mark", options.fullMarks)->type_name("NUMBER")->allow_extra_args(false);
    app.add_option("--full-mark-column", options.fullMarkColumns)
        ->type_name("COLUMN")
        ->allow_extra_args(false);
    app.add_option("--weight", options.weights)->type_name("COLUMN=W")->allow_extra_args(false);
    app.add_option("--drop-lowest", options.dropLowest)
        ->type_name("PATTERN=N")
        ->allow_extra_args(false);
    app.add_flag("--missing-as-excused", options.missingAsExcused);
    app.add_option("--total-name", options.totalName)->type_name("NAME");
    app.add_flag("--force", options.force);
    app.add_flag("--missing-as-zero", options.missingAsZero);
    app.add_option("--thresholds", options.thresholds)->type_name("LIST");
    app.add_option("--scale", options.scaleFile)->type_name("NAME|FILE");
    app.add_option("--rounding", options.rounding)->type_name("RULE");
    app.add_flag("--print-scale", line.printScale);
    app.add_flag("--list-scales", line.listScales);
    app.add_option("-d,--delimiter", options.delimiter)->type_name("CHAR");
    app.add_flag("--decimal-comma", options.decimalComma);
    app.add_flag("--decimal-point", options.decimalPoint);
    app.add_flag("--no-header", line.noHeader);
    app.add_option("--header-row", options.headerRow)->type_name("LINE");
    app.add_flag("--summary", options.summary);
    app.add_option("--summary-csv", options.summaryCsv)->type_name("FILE");
    app.add_option("--notes-csv", options.notesCsv)->type_name("FILE");
    app.add_option("--sheet", options.sheet)->type_name("NAME");
    app.add_option("--to", options.to)->type_name("FORMAT");
    app.add_flag("-q,--quiet", line.quiet);
    app.set_version_flag("--version", std::string(kProgram) + " " + KESTAVO_VERSION);
}

// Parses the command line; an exit status where the run ends here.
std::optional<int> Parse(CLI::App& app, int argc, char** argv) {
    // The order of the handlers matters: CallForHelp is a kind of Success, and Success a kind of
    // ParseError. With the general one first, asking for help would be told as an error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(HelpText().c_str(), stdout);
        return kAllGraded;
    } catch (const CLI::Success& done) {  // --version
        // The parser prints the version itself and gives back the status of a success.
        return app.exit(done);
    } catch (const CLI::ParseError& error) {
        Say(error.what());
        Say("run with --help for the options");
        return kUsageOrInputError;
    }
    return std::nullopt;
}

int Fail(const Failure& failure, const std::string& input) {
    Say(classlist::FailureMessage(failure, input));
    if (failure.kind == Failure::Kind::Usage ||
        (failure.kind == Failure::Kind::NoFullMark && failure.line == 0))
        Say("run with --help for the options");
    return kUsageOrInputError;
}

// The graded list or the scale would go to a closed standard output, which
// OpenStandardDescriptors puts on /dev/null: nowhere, and the run would
// seem to succeed.
bool GoesNowhere(const CommandLine& line) {
    if (!line.outputClosed || (line.options.output && !line.printScale && !line.listScales))
        return false;
    Say("standard output is closed");
    return true;
}

// Takes the scale from the options alone and reads no class list, so it works without an input.
int PrintScale(const classlist::Options& options) {
    const auto scale = classlist::ScaleOf(options);
    if (!scale) return Fail(scale.error(), options.input);
    std::fputs(classlist::ScaleText(*scale).c_str(), stdout);
    // The text may still be in the buffer, and a full disk can show itself only when it is
    // flushed. Without this test such a run would end with 0.
    return std::fflush(stdout) == 0 ? kAllGraded : kUsageOrInputError;
}

// One line for each preset: its name, what it is, its source.
int ListScales() {
    std::string list;
    for (const grading::Preset& preset : grading::Presets())
        list += std::string(preset.name) + ": " + std::string(preset.description) +
                "; source: " + std::string(preset.source) + "\n";
    std::fputs(list.c_str(), stdout);
    return std::fflush(stdout) == 0 ? kAllGraded : kUsageOrInputError;
}

int Grade(const CommandLine& line) {
    const auto request = classlist::MakeRequest(line.options);
    if (!request) return Fail(request.error(), line.options.input);
    const auto outcome = classlist::GradeClassList(*request);
    if (!outcome) return Fail(outcome.error(), line.options.input);
    if (request->scale.groupingPoints && !line.quiet)
        Say("the scale's lowest marks are read with grouping points, as \"1.000\" is 1000");
    TellOutcome(*outcome, line.quiet, request->header);
    if (request->summary)
        for (const classlist::ColumnOutcome& column : outcome->columns)
            if (column.summary) PutError(classlist::SummaryText(column.name, *column.summary));
    return outcome->mayBeWrong() ? kSomeNotGraded : kAllGraded;
}

int Run(int argc, char** argv) {
    // Before anything opens a file: a closed standard descriptor would be
    // taken by it, and messages would go into the output.
    const bool outputClosed = classlist::StandardOutputClosed();
    if (!classlist::OpenStandardDescriptors()) return kUsageOrInputError;
    // A run that a signal ends leaves no half-written output behind.
    const classlist::SignalCleanup cleanup;
    // A large list is mapped, not copied in; a file shortened meanwhile
    // fails the run rather than ending it with SIGBUS.
    const classlist::MappedInputGuard mappedInput;
    CLI::App app("", kProgram);
    app.set_help_flag("-h,--help");
    // "/data/class.csv" is a file, not an option, on Windows too.
    app.allow_windows_style_options(false);
    CommandLine line;
    line.outputClosed = outputClosed;
    DefineOptions(app, line);
    if (const std::optional<int> ended = Parse(app, argc, argv)) return *ended;
    line.options.header = !line.noHeader;
    if (GoesNowhere(line)) return kUsageOrInputError;
    if (line.listScales) return ListScales();
    return line.printScale ? PrintScale(line.options) : Grade(line);
}

// Out of memory anywhere is told, not an abort: the unwinding removes the
// output file being written, as any other failure does. The message takes
// no memory of its own.
int RunWithinMemory(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs(
            "kestavo-grade: not enough memory to finish grading; the run stopped (an output "
            "file is replaced only once the whole list is written)\n",
            stderr);
        return kUsageOrInputError;
    }
}

}  // namespace

#ifdef _WIN32
// Windows gives the arguments in UTF-16 here, and in the ANSI code page to
// main(), which cannot hold most names: the program's text is UTF-8 from here on.
int wmain(int argc, wchar_t** wideArgv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(classlist::Narrow(wideArgv[i]));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // What it says in UTF-8 shows right in a console too, which is put back as it was.
    const classlist::Utf8Console console;
    return RunWithinMemory(argc, argv.data());
}
#else
int main(int argc, char** argv) {
    return RunWithinMemory(argc, argv);
}
#endif
