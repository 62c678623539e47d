/*
 * Turns paths, row counts, row results and a run's summary into the words of the class-list
 * window. Nothing here keeps state: each function builds its text anew from its arguments, and
 * GradedAnnouncement also reads the grade scale for its letters and class names. A path goes
 * through FileName and a row count through Count or Rows, so that a file and a number look alike
 * from one message to the next. The words for notes and for the percentage figures come from
 * classlist.
 */
#include "listview/list_texts.h"

#include "classlist/messages.h"
#include "classlist/note_kind.h"
#include "grading/grade_scale.h"
#include "grading/number_text.h"
#include "window/window_texts.h"

namespace listview {
namespace {

using classlist::NoteKind;

// A file as a title or a status names it: its name without its folders,
// which Windows' paths part with either slash.
std::string_view FileName(std::string_view path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    // The result is a view into `path` and lives no longer than its characters. "lists/class.csv"
    // has its slash at 5, so the name starts at 6; a path without a slash is a name already.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The kinds that say why a row has no results, in the order a row shows
// the first it has.
constexpr NoteKind kWhyEmpty[] = {NoteKind::Excused, NoteKind::Date, NoteKind::NoResult,
                                  NoteKind::NotGraded, NoteKind::NoMark};

// 12,345: a count as the window writes numbers.
std::string Count(std::size_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: in 12345 that is at i = 2, with 3 left. Without i > 0, 123456 would start with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string Rows(std::size_t count) {
    return Count(count) + (count == 1 ? " row" : " rows");
}

}  // namespace

std::string ListWindowTitle(std::string_view path) {
    return std::string(FileName(path)) + " - " + kListWindowTitle;
}

std::string StateText(RowRole role, const RowResults& results) {
    switch (role) {
        case RowRole::FullMarks:
            return "full marks";
        case RowRole::Blank:
            return "blank";
        case RowRole::Unread:
        case RowRole::AboveHeader:
        case RowRole::Header:
            return "not read";
        case RowRole::Data:
            break;
    }
    std::string text;
    // Stays empty for a graded row. An empty optional is unequal to every kind, so the last loop
    // then adds all the row's notes after "graded".
    std::optional<NoteKind> first;
    if (results.state == classlist::Results::State::Graded) {
        text = "graded";
    } else {
        // The order of kWhyEmpty decides, not that of the bits: a row noted both Excused and
        // NoMark opens with the word for Excused.
        for (const NoteKind kind : kWhyEmpty)
            if (results.notes.test(std::size_t(kind))) {
                first = kind;
                break;
            }
        // No note gives the reason, so the state itself does; every row that is not graded thus
        // has an opening word.
        if (!first)
            first = results.state == classlist::Results::State::NotGraded ? NoteKind::NotGraded
                                                                          : NoteKind::NoMark;
        text = std::string(classlist::NameOf(*first));
    }
    // Bit numbers are NoteKind values. The kind that opened the text is passed over so that it
    // isn't said twice.
    for (std::size_t kind = 0; kind < results.notes.size(); ++kind)
        if (results.notes.test(kind) && NoteKind(kind) != first)
            text += ", " + std::string(classlist::NameOf(NoteKind(kind)));
    return text;
}

std::string StateColumnName(std::string_view markColumn, std::size_t markColumns) {
    return markColumns > 1 ? "State (" + std::string(markColumn) + ")" : std::string("State");
}

std::string ReadingStatus(std::string_view path, std::optional<double> progress, std::size_t rows) {
    const std::string reading = "Reading " + std::string(FileName(path)) + ": ";
    // The cast cuts and doesn't round: a progress of 0.999 shows as 99 %.
    if (progress) return reading + std::to_string(int(*progress * 100)) + " %";
    return reading + Rows(rows) + " so far";
}

std::string ListingSheetsStatus(std::string_view path) {
    return "Finding the sheets of " + std::string(FileName(path));
}

std::string ReadingStopped(std::string_view path) {
    return "The reading of " + std::string(FileName(path)) + " was stopped.";
}

std::string ListRead(std::string_view path, std::size_t rows) {
    return std::string(FileName(path)) + ": " + Rows(rows) + " read.";
}

std::string GradedAnnouncement(std::string_view markColumn, const classlist::Summary& summary) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    std::string text = "Graded " + std::string(markColumn) + ": " + Count(summary.graded) +
                       " graded, " + Count(summary.noMark) + " no mark, " + Count(summary.excused) +
                       " excused, " + Count(summary.notGraded) + " not graded.";
    std::string grades;
    // The index after the last passing row stands for the failing grade, whose letter the scale
    // holds apart from the passing rows; hence <= here and the choice below.
    for (std::size_t row = 0; row <= grading::kPassingGradeCount; ++row) {
        if (summary.grades[row] == 0) continue;
        const std::string_view letter = row < grading::kPassingGradeCount
                                            ? scale.passingRows[row].letter
                                            : scale.failingRow.letter;
        // "A: 3": espeak-ng reads a lone "A" before a word or a number as "a".
        grades += (grades.empty() ? "" : ", ") + kestavo::SpokenText(letter) + ": " +
                  Count(summary.grades[row]);
    }
    // Grades with a count of 0 were left out, so with no grade counted the whole sentence goes.
    if (!grades.empty()) text += " Grades: " + grades + ".";
    std::string classes;
    // As with the grades: the index after the last band counts the rows without a class.
    for (std::size_t band = 0; band <= grading::kClassBandCount; ++band) {
        if (summary.classes[band] == 0) continue;
        const std::string_view name =
            band < grading::kClassBandCount ? scale.classBands[band].classText : scale.noClassText;
        classes +=
            (classes.empty() ? "" : ", ") + std::string(name) + ": " + Count(summary.classes[band]);
    }
    if (!classes.empty()) text += " Classes: " + classes + ".";
    return text + " Percentage: " + classlist::PercentageFigures(summary) + ".";
}

std::string ChangedSinceOpened(std::string_view path) {
    return std::string(FileName(path)) +
           " has changed since it was opened: open it again to see what would be saved; "
           "nothing is written.";
}

std::string SavedMessage(std::string_view path, bool mayBeWrong) {
    std::string text = "Saved " + std::string(FileName(path)) + ".";
    if (mayBeWrong)
        text += " Some rows may be graded wrong, or could not be graded: the notes say which.";
    return text;
}

std::string BarDescription(std::string_view name, std::size_t count, std::size_t graded) {
    // With no graded row the share is 0 instead of a division by zero. 3 rows of 30 give 100.0 * 3
    // / 30 = 10.
    const double share =
        graded == 0 ? 0 : grading::RoundHalfEven(100.0 * double(count) / double(graded), 1);
    return kestavo::SpokenText(name) + ": " + Rows(count) + ", " + classlist::PercentText(share);
}

}  // namespace listview
