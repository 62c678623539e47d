#include "classlist/mark_grader.h"

#include "classlist/columns.h"
#include "classlist/grouping_points.h"
#include "classlist/mark_text.h"
#include "grading/course.h"
#include "grading/number_text.h"

#include <algorithm>
#include <optional>
#include <string>

namespace classlist {
namespace {

void ReadCommaAsPoint(std::string& text) {
    std::replace(text.begin(), text.end(), ',', '.');
}

// Whether a comma ends the number of a text where a decimal comma would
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

// With decimal commas, ",5" holds a number too.
bool HoldsNoNumber(const Cell& cell, bool decimalComma) {
    if (cell.kind == CellKind::Empty || cell.kind == CellKind::NoValue) return true;
    if (cell.kind != CellKind::Text || grading::StartsWithNumber(cell.text)) return false;
    if (!decimalComma || cell.text.find(',') == std::string_view::npos) return true;
    std::string asPoint(cell.text);
    ReadCommaAsPoint(asPoint);
    return !grading::StartsWithNumber(asPoint);
}

// "EX", "EXC" or "Excused": a student let off the test, not one whose mark
// is missing.
bool SaysExcused(const Cell& cell) {
    return cell.kind == CellKind::Text &&
           (SameName(cell.text, "EX") || SameName(cell.text, "EXC") ||
            SameName(cell.text, "Excused"));
}

// Whether a text cell's text, as read into the request, goes on after the
// number it starts with; a workbook's number never does.
bool ReadsOn(const Cell& cell, std::string_view read) {
    return cell.kind == CellKind::Text && GoesOnAfterNumber(read) &&
           grading::StartsWithNumber(read);
}

// A workbook's date or time, or a text that reads as one. A date's text
// goes on after its first number: only such a text is looked at.
bool HoldsDate(const Cell& cell, bool readsOn) {
    return cell.kind == CellKind::Date || (readsOn && ReadsAsDateOrTime(cell.text));
}

// Whether a text that goes on after its number may be graded wrong: with
// the decimal point, not where either reading of its comma gives the same
// number ("7,0").
bool MayReadWrong(std::string_view read, bool decimalComma) {
    return decimalComma || !CommaReadsTheSame(read);
}

// Digits grouped in threes by the separator that is not the decimal one:
// points with decimal commas ("1.234,5"), commas with the point ("1,234.5").
bool DropGrouping(std::string& text, bool decimalComma) {
    return decimalComma ? DropGroupingPoints(text) : DropGroupingCommas(text);
}

// Why a row whose full-mark cell cannot be read is not graded.
std::optional<Ungraded> FullMarkUnread(const Cell* fullMark, bool readsOn, bool rowTooShort) {
    if (rowTooShort) return Ungraded::RowTooShort;
    if (fullMark == nullptr) return std::nullopt;
    if (fullMark->kind == CellKind::NoResult) return Ungraded::FullMarkNoResult;
    if (HoldsDate(*fullMark, readsOn)) return Ungraded::FullMarkIsDate;
    return std::nullopt;
}

Ungraded UngradedOf(grading::NoGrade why) {
    switch (why) {
        case grading::NoGrade::FullMarkReadsZero:
            return Ungraded::FullMarkReadsZero;
        case grading::NoGrade::FullMarkOutOfRange:
            return Ungraded::FullMarkOutOfRange;
        case grading::NoGrade::MarkOutOfRange:
            return Ungraded::MarkOutOfRange;
        case grading::NoGrade::PercentageOutOfRange:
            return Ungraded::PercentageOutOfRange;
        case grading::NoGrade::ThresholdOutOfRange:
            return Ungraded::ThresholdOutOfRange;
    }
    return Ungraded::PercentageOutOfRange;
}

// The Results::gradeTexts of a grade row, whose texts the outcome's are;
// 0 beyond what it holds.
std::uint16_t GradeTextsOf(std::size_t row) {
    return row < 0xFFFF ? std::uint16_t(row + 1) : 0;
}

}  // namespace

std::uint8_t ResultColumnsOf(const grading::Scale& scale) {
    return std::uint8_t((scale.hasPoints ? Results::kPoints : 0) |
                        (scale.hasComment ? Results::kComment : 0) |
                        (scale.hasClass ? Results::kClass : 0));
}

MarkGrader::MarkGrader(const MarkColumn& column, const MarkPlaces& places, const Scale& scale,
                       bool decimalComma, bool missingAsZero, std::size_t cacheSets)
    : places_(places),
      decimalComma_(decimalComma),
      missingAsZero_(missingAsZero),
      scale_(scale.grades),
      resultColumns_(ResultColumnsOf(scale.grades)),
      plainPath_(!decimalComma && scale.grades.rounding.kind == grading::RoundingRule::Kind::Exact),
      own_(std::make_unique<GradeCache>(cacheSets)),
      cache_(own_.get()) {
    readFullMark(column);
}

MarkGrader::MarkGrader(const MarkColumn& column, const MarkPlaces& places, const Scale& scale,
                       bool decimalComma, bool missingAsZero, GradeCache& shared)
    : places_(places),
      decimalComma_(decimalComma),
      missingAsZero_(missingAsZero),
      scale_(scale.grades),
      resultColumns_(ResultColumnsOf(scale.grades)),
      plainPath_(!decimalComma && scale.grades.rounding.kind == grading::RoundingRule::Kind::Exact),
      cache_(&shared) {
    readFullMark(column);
    keyFullMark_ = fullMarkText_;
}

// The --full-mark text as the engine reads it.
void MarkGrader::readFullMark(const MarkColumn& column) {
    if (!column.fullMark) return;
    fullMarkText_ = *column.fullMark;
    fullMarkGrouped_ = DropGrouping(fullMarkText_, decimalComma_);
    if (decimalComma_) {
        ReadCommaAsPoint(fullMarkText_);
    } else {
        // "1,0000" reads 1 either way but may mean ten thousand: cut short all the same.
        fullMarkCommaCut_ =
            CommaStopsNumber(fullMarkText_) ||
            (fullMarkText_.find(',') != std::string::npos && GoesOnAfterNumber(fullMarkText_) &&
             MayReadWrong(fullMarkText_, false));
    }
}

// The cells' texts into the request; whether a comma cut one short.
// `grouped` counts the texts read with grouping separators.
bool MarkGrader::readTexts(const Cell& mark, const Cell* fullMark, std::size_t& grouped) {
    markText_.assign(mark.text);
    if (fullMark != nullptr) fullMarkText_.assign(fullMark->text);
    // A workbook's number is a number already: its text has the decimal point and no groups.
    grouped += mark.kind == CellKind::Text && DropGrouping(markText_, decimalComma_) ? 1 : 0;
    if (fullMark != nullptr)
        grouped +=
            fullMark->kind == CellKind::Text && DropGrouping(fullMarkText_, decimalComma_) ? 1 : 0;
    if (decimalComma_) {
        ReadCommaAsPoint(markText_);
        if (fullMark != nullptr) ReadCommaAsPoint(fullMarkText_);
        return false;
    }
    return CommaStopsNumber(markText_) || (fullMark != nullptr && CommaStopsNumber(fullMarkText_));
}

const MarkGrade& MarkGrader::grade(const Row& row) {
    // A row that ends before its mark cell has no mark; one that ends
    // before its full mark cell is too short to grade.
    static constexpr Cell kNoCell{.text = {}, .kind = CellKind::Empty};
    const Cell& mark = places_.mark < row.cells.size() ? row.cells[places_.mark] : kNoCell;
    const bool tooShort = places_.fullMark && *places_.fullMark >= row.cells.size();
    const Cell* fullMark = places_.fullMark && !tooShort ? &row.cells[*places_.fullMark] : nullptr;
    // What a row grades to is a function of the two texts alone: the same
    // bytes grade the same, and are graded once. A workbook's number reads
    // otherwise than a text of the same bytes, so it is graded afresh.
    const bool texts = !tooShort && mark.kind == CellKind::Text &&
                       (fullMark == nullptr || fullMark->kind == CellKind::Text);
    GradeCache::Entry& entry =
        texts ? cache_->find(mark.text,
                             fullMark != nullptr ? fullMark->text : std::string_view(keyFullMark_),
                             fullMark != nullptr, fresh_)
              : fresh_;
    if (!texts || !entry.filled()) gradeInto(entry, mark, fullMark, tooShort);
    last_ = &entry;
    return entry.graded;
}

void MarkGrader::gradeInto(GradeCache::Entry& entry, const Cell& mark, const Cell* fullMark,
                           bool rowTooShort) {
    fill(entry, mark, fullMark, rowTooShort);
    const MarkGrade& graded = entry.graded;
    entry.noted = graded.ungraded || graded.commaCut || graded.outside || graded.goesOn ||
                  graded.roundedUp || graded.groupedTexts > 0 || graded.noResult ||
                  graded.results.state == Results::State::NoMark;
}

void MarkGrader::fill(GradeCache::Entry& entry, const Cell& mark, const Cell* fullMark,
                      bool rowTooShort) {
    MarkGrade& graded = entry.graded;
    graded = MarkGrade{};
    graded.results.key = entry.filling;
    graded.results.columns = resultColumns_;
    entry.markFilled();
    if (plainPath_ && !rowTooShort && gradePlain(entry, mark, fullMark)) return;
    // A date is no mark, whatever --missing-as-zero says: its serial or year is no mark either;
    // nor is a formula that was never computed, nor an excused student's mark 0.
    graded.date = mark.kind == CellKind::Date;
    graded.noResult = mark.kind == CellKind::NoResult;
    graded.excused = SaysExcused(mark);
    if (graded.date || graded.noResult || graded.excused ||
        (!missingAsZero_ && HoldsNoNumber(mark, decimalComma_)))
        return;
    std::size_t grouped = 0;
    const bool commaCut = readTexts(mark, fullMark, grouped);
    const bool markReadsOn = ReadsOn(mark, markText_);
    graded.date = HoldsDate(mark, markReadsOn);
    if (graded.date) return;
    const bool fullMarkReadsOn = fullMark != nullptr && ReadsOn(*fullMark, fullMarkText_);
    if (const auto unread = FullMarkUnread(fullMark, fullMarkReadsOn, rowTooShort)) {
        graded.results.state = Results::State::NotGraded;
        graded.ungraded = unread;
        return;
    }
    graded.commaCut = commaCut;
    graded.groupedTexts = grouped;
    // A comma that cut a text short has a note of its own.
    graded.goesOn = !commaCut && ((markReadsOn && MayReadWrong(markText_, decimalComma_)) ||
                                  (fullMarkReadsOn && MayReadWrong(fullMarkText_, decimalComma_)));
    entry.outcome = grading::EvaluateWithRule(scale_, markText_, fullMarkText_);
    fromOutcome(entry.outcome, graded);
}

// Texts of digits with at most one point, read with the decimal point:
// none of the steps of fill() changes or notes them (no grouping, no comma,
// nothing after the number, no date, no word), so that the engine's
// integer path alone grades them where it decides. false where it does not.
bool MarkGrader::gradePlain(GradeCache::Entry& entry, const Cell& mark, const Cell* fullMark) {
    if (mark.kind != CellKind::Text || (fullMark != nullptr && fullMark->kind != CellKind::Text))
        return false;
    const std::optional<grading::PlainGrade> plain = scale_.evaluatePlain(
        mark.text, fullMark != nullptr ? fullMark->text : std::string_view(fullMarkText_));
    if (!plain) return false;
    grading::GradingOutcome& outcome = entry.outcome;
    outcome.percentageDisplay.reset();
    outcome.grade.reset();
    outcome.noGrade.reset();
    outcome.percentage = plain->percentage;
    outcome.shownPercentage = plain->shown;
    outcome.gradeRow = plain->gradeRow;
    outcome.classBand = plain->classBand;
    outcome.cgpa = plain->cgpa;
    outcome.mark = plain->mark;
    outcome.fullMark = plain->fullMark;
    std::copy_n(plain->display, plain->displaySize, entry.display);

    const grading::ScaleGrade& grade = scale_.scale().grades[plain->gradeRow];
    MarkGrade& graded = entry.graded;
    Results& results = graded.results;
    results.state = Results::State::Graded;
    results.percentageText = std::string_view(entry.display, plain->displaySize);
    results.percentage = plain->shown;
    results.grade = grade.label;
    results.cgpaText = grade.points;
    results.comment = grade.comment;
    results.classText = grade.classText;
    results.cgpa = plain->cgpa;
    results.gradeTexts = GradeTextsOf(plain->gradeRow);
    graded.outside = plain->percentage < 0 || plain->percentage > 100;
    graded.roundedUp = roundsUp(outcome);
    return true;
}

// Whether the grade above the one given has a lowest mark that the shown
// percentage reaches and the exact one does not. Those above it are
// higher still, and the cascade read each of them. A rounding rule grades
// the shown percentage itself.
bool MarkGrader::roundsUp(const grading::GradingOutcome& outcome) const {
    if (outcome.gradeRow == 0 || scale_.scale().rounding.kind != grading::RoundingRule::Kind::Exact)
        return false;
    const std::optional<double> above = scale_.lowestMark(outcome.gradeRow - 1);
    return above && *outcome.percentage < *above && !(*above > outcome.shownPercentage);
}

void MarkGrader::fromOutcome(const grading::GradingOutcome& outcome, MarkGrade& graded) const {
    Results& results = graded.results;
    if (outcome.percentageDisplay) results.percentageText = *outcome.percentageDisplay;
    results.percentage = outcome.shownPercentage;
    if (!outcome.grade) {
        results.state = Results::State::NotGraded;
        graded.ungraded =
            UngradedOf(outcome.noGrade.value_or(grading::NoGrade::PercentageOutOfRange));
        return;
    }
    results.state = Results::State::Graded;
    results.grade = outcome.grade->gradeLetter;
    results.cgpaText = outcome.grade->cgpaText;
    results.comment = outcome.grade->comment;
    results.classText = outcome.grade->classText;
    results.cgpa = outcome.cgpa;
    results.gradeTexts = GradeTextsOf(outcome.gradeRow);
    graded.outside = *outcome.percentage < 0 || *outcome.percentage > 100;
    graded.roundedUp = roundsUp(outcome);
}

}  // namespace classlist
