// The engine and the class-list rules behind the extension's C interface.
// Nothing here throws past the interface: a request that cannot be graded
// is a result, and only a shortage of memory is a failure.

#include "postgresql/engine_bridge.h"

#include "classlist/mark_grader.h"
#include "classlist/messages.h"
#include "classlist/scale_text.h"
#include "classlist/summary.h"
#include "grading/course.h"
#include "grading/grading.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

// A scale read once, and what grading and summing by it need.
struct KestavoScale {
    explicit KestavoScale(const std::array<std::string, grading::kPassingGradeCount>& texts)
        : scale(classlist::WindowFormScale(texts)), prepared(texts) {}
    // `read` is moved from by the time `prepared` is built, so that one takes its grades from the
    // member. This works because `scale` is declared before `prepared`, and members are
    // initialised in the order of their declaration.
    explicit KestavoScale(classlist::Scale read) : scale(std::move(read)), prepared(scale.grades) {}
    classlist::Scale scale;
    grading::PreparedScale prepared;
};

namespace {

using Thresholds = std::array<std::string, grading::kPassingGradeCount>;

// A null pointer stands for the scale's default lowest marks; otherwise `texts` must hold
// kPassingGradeCount entries. Each text is copied, so the caller's bytes may go once this returns.
Thresholds ThresholdsOf(const KestavoText* texts) {
    Thresholds thresholds;
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        thresholds[row] = texts != nullptr ? std::string(texts[row].data, texts[row].size)
                                           : std::string(scale.passingRows[row].defaultLowestMark);
    return thresholds;
}

// Borrows the characters: whatever `text` views must outlive the result.
KestavoText TextOf(std::string_view text) {
    return KestavoText{text.data(), text.size()};
}

// A size of 0 gives an empty view whatever the pointer is, so a caller may pass a null pointer for
// no text.
std::string_view ViewOf(KestavoText text) {
    return text.size == 0 ? std::string_view() : std::string_view(text.data, text.size);
}

// A number's text into a fixed buffer; the engine's texts are far shorter.
std::size_t CopyNumberText(std::string_view text, char (&buffer)[KESTAVO_NUMBER_TEXT]) {
    // No terminator is written, and a text of the buffer's full size leaves no room for one: the
    // reader must go by the returned size.
    const std::size_t size = std::min(text.size(), sizeof buffer);
    std::memcpy(buffer, text.data(), size);
    return size;
}

// The grade's texts from the scale: its points in the CGPA's place, and
// none for a column the scale lacks.
void Fill(const grading::Scale& scale, const grading::GradingOutcome& outcome,
          KestavoResult& result) {
    // Sets every size to 0 and `graded` to false, so that the early return below leaves a complete
    // result without a grade.
    result = KestavoResult{};
    // Comes before the test of the grade, because an outcome may have a percentage and no grade.
    if (outcome.percentageDisplay)
        result.percentageSize = CopyNumberText(*outcome.percentageDisplay, result.percentage);
    if (!outcome.grade) return;
    result.graded = true;
    // The row is looked up only once a grade is known to exist. The texts set from it are not
    // copied, so the result has to be used before the scale is freed.
    const grading::ScaleGrade& grade = scale.grades[outcome.gradeRow];
    result.grade = TextOf(grade.label);
    if (scale.hasPoints) result.cgpa = TextOf(grade.points);
    if (scale.hasComment) result.comment = TextOf(grade.comment);
    if (scale.hasClass) result.klass = TextOf(grade.classText);
}

void CopyMessage(std::string_view text, char* message) {
    // One byte is kept for the terminator: at most KESTAVO_MESSAGE - 1, or 1023, bytes of the text
    // are copied.
    const std::size_t size = std::min<std::size_t>(text.size(), KESTAVO_MESSAGE - 1);
    std::memcpy(message, text.data(), size);
    message[size] = '\0';
}

}  // namespace

extern "C" {

KestavoScale* kestavo_scale_new(const KestavoText thresholds[KESTAVO_THRESHOLDS]) {
    try {
        return new KestavoScale(ThresholdsOf(thresholds));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void kestavo_scale_free(KestavoScale* scale) {
    // Deleting null does nothing, so a call site that has read no scale yet may call this too.
    delete scale;
}

const KestavoScale* kestavo_usual_scale(void) {
    // Made once and shared by all callers from then on, so none of them may free it.
    static const KestavoScale* const usual = kestavo_scale_new(nullptr);
    return usual;
}

bool kestavo_grade(const KestavoScale* scale, KestavoText mark, KestavoText fullMark,
                   KestavoResult* result) {
    if (scale == nullptr) scale = kestavo_usual_scale();
    // Null here means that the usual scale could not be made either.
    if (scale == nullptr) return false;
    try {
        // gradeRow counts the rows of the prepared scale, so the texts are taken from that same
        // scale. A mark that can't be graded still returns true, with `graded` false.
        Fill(scale->prepared.scale(),
             grading::EvaluateWithRule(scale->prepared, ViewOf(mark), ViewOf(fullMark)), *result);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

KestavoRead kestavo_scale_read(KestavoText scale, const KestavoText* rounding, KestavoScale** read,
                               char message[KESTAVO_MESSAGE]) {
    *read = nullptr;
    try {
        // Stays empty where no rule is given. A rule of size 0 is still a given rule and is handed
        // on as an empty text.
        std::optional<std::string_view> rule;
        if (rounding != nullptr) rule = ViewOf(*rounding);
        auto given = classlist::ScaleOfText(ViewOf(scale), rule);
        if (!given) {
            CopyMessage(classlist::FailureMessage(given.error(), "", classlist::LineBreaks::None),
                        message);
            return KESTAVO_READ_FAILED;
        }
        *read = new KestavoScale(std::move(*given));
        return KESTAVO_READ_DONE;
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so it must be caught first; otherwise a shortage
        // of memory would be reported as a scale that failed to read. No message is written here.
        return KESTAVO_READ_NO_MEMORY;
    } catch (const std::exception& failure) {
        CopyMessage(failure.what(), message);
        return KESTAVO_READ_FAILED;
    }
}

KestavoText kestavo_grade_letter(int row) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    // Each row from kPassingGradeCount on gives the failing letter: 0 to 10 are passing rows, 11
    // is F. A row must not be negative, as the cast would make it a huge index.
    return TextOf(row < int(grading::kPassingGradeCount)
                      ? scale.passingRows[std::size_t(row)].letter
                      : scale.failingRow.letter);
}

KestavoText kestavo_class_name(int band) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    return TextOf(band < int(grading::kClassBandCount)
                      ? scale.classBands[std::size_t(band)].classText
                      : scale.noClassText);
}

}  // extern "C"

// One mark column of kestavo-grade: each row's cells graded by the
// class-list rules, counted as its summary counts them.
struct KestavoSummary {
    // The places 0 and 1 are those of the cells that kestavo_summary_add builds for each row;
    // change both together.
    explicit KestavoSummary(const classlist::Scale& scale)
        : grader(Column(), classlist::MarkPlaces{.mark = 0, .fullMark = 1}, scale, false, false,
                 // Groups of an aggregate can be many: no table of grades for each.
                 0),
          counter(grader.scale()) {}

    // Static because the constructor calls it before any member exists.
    static classlist::MarkColumn Column() {
        classlist::MarkColumn column;
        column.mark = "mark";
        return column;
    }

    // Must stay declared before `counter`, which is built from this grader's scale.
    classlist::MarkGrader grader;
    classlist::SummaryCounter counter;
    // The figures handed out last, whose labels they point into.
    mutable classlist::Summary last;
};

namespace {

classlist::Cell CellOf(KestavoCell kind, KestavoText text) {
    switch (kind) {
        case KESTAVO_CELL_TEXT:
            return {.text = ViewOf(text), .kind = classlist::CellKind::Text};
        case KESTAVO_CELL_NUMBER:
            return {.text = ViewOf(text), .kind = classlist::CellKind::Number};
        case KESTAVO_CELL_EMPTY:
            break;
    }
    // An empty cell drops whatever text came with it.
    return {.text = {}, .kind = classlist::CellKind::Empty};
}

std::size_t PercentageText(const std::optional<double>& value,
                           char (&buffer)[KESTAVO_NUMBER_TEXT]) {
    // Without a value the buffer is left untouched and the size of 0 says there is none.
    return value ? CopyNumberText(grading::FormatGeneral(*value), buffer) : 0;
}

}  // namespace

extern "C" {

KestavoSummary* kestavo_summary_new(const KestavoText thresholds[KESTAVO_THRESHOLDS]) {
    try {
        return new KestavoSummary(classlist::WindowFormScale(ThresholdsOf(thresholds)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Unlike kestavo_grade, this takes no null scale. The caller in kestavo.c frees the scale straight
// after this call, so the summary must keep nothing that points into it.
KestavoSummary* kestavo_summary_of_scale(const KestavoScale* scale) {
    try {
        return new KestavoSummary(scale->scale);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void kestavo_summary_free(KestavoSummary* summary) {
    delete summary;
}

bool kestavo_summary_add(KestavoSummary* summary, KestavoCell markKind, KestavoText mark,
                         KestavoCell fullMarkKind, KestavoText fullMark) {
    try {
        // The mark comes first and the full mark second, as the grader's MarkPlaces expect. The
        // cells only view the caller's texts, for the length of this call.
        const classlist::Cell cells[] = {CellOf(markKind, mark), CellOf(fullMarkKind, fullMark)};
        const classlist::MarkGrade& graded = summary->grader.grade(classlist::Row{.cells = cells});
        switch (graded.results.state) {
            case classlist::Results::State::Graded:
                // The outcome is asked of the grader right after the row is graded, before another
                // row can take its place.
                summary->counter.graded(summary->grader.outcome());
                break;
            case classlist::Results::State::NotGraded:
                summary->counter.notGraded();
                break;
            case classlist::Results::State::NoMark:
                // An excused row has the state NoMark too and is told apart only by its flag; it
                // is counted as excused and not as without a mark, so each row counts once.
                graded.excused ? summary->counter.excused() : summary->counter.noMark();
                break;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool kestavo_summary_figures(const KestavoSummary* summary, KestavoFigures* figures) try {
    // Kept in the summary, not in a local, because the labels set below point into it and are read
    // after this returns.
    summary->last = summary->counter.finish();
    const classlist::Summary& s = summary->last;
    *figures = KestavoFigures{};
    // The arrays of the C struct have a fixed size, so a scale's first KESTAVO_MOST_GRADES grades
    // are handed out: 12 stay 12, 45 would become 40.
    figures->gradeCount = int(std::min<std::size_t>(s.grades.size(), KESTAVO_MOST_GRADES));
    for (int row = 0; row < figures->gradeCount; ++row) {
        figures->grades[row] = static_cast<long long>(s.grades[std::size_t(row)]);
        figures->gradeLabels[row] = TextOf(s.gradeLabels[std::size_t(row)]);
    }
    figures->classCount = int(std::min<std::size_t>(s.classes.size(), KESTAVO_MOST_GRADES));
    for (int band = 0; band < figures->classCount; ++band) {
        figures->classes[band] = static_cast<long long>(s.classes[std::size_t(band)]);
        figures->classLabels[band] = TextOf(s.classTexts[std::size_t(band)]);
    }
    figures->graded = static_cast<long long>(s.graded);
    figures->noMark = static_cast<long long>(s.noMark);
    figures->excused = static_cast<long long>(s.excused);
    figures->notGraded = static_cast<long long>(s.notGraded);
    figures->lowestSize = PercentageText(s.lowest, figures->lowest);
    figures->highestSize = PercentageText(s.highest, figures->highest);
    figures->meanSize = PercentageText(s.mean, figures->mean);
    figures->medianSize = PercentageText(s.median, figures->median);
    return true;
} catch (const std::bad_alloc&) {
    // The figures may be untouched or filled in part by now, so a caller must not read them after
    // false.
    return false;
}

}  // extern "C"
