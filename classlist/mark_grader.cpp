#include "classlist/mark_grader.h"

#include "grading/number_text.h"

#include <algorithm>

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

}  // namespace

MarkGrader::MarkGrader(const MarkColumn& column, const MarkPlaces& places, const Scale& scale,
                       bool decimalComma, bool missingAsZero, std::size_t cacheSets)
    : places_(places),
      decimalComma_(decimalComma),
      missingAsZero_(missingAsZero),
      scale_(scale.lowestMarks),
      cache_(cacheSets) {
    if (!column.fullMark) return;
    input_.fullMarkText = *column.fullMark;
    if (decimalComma)
        ReadCommaAsPoint(input_.fullMarkText);
    else
        fullMarkCommaCut_ = CommaStopsNumber(input_.fullMarkText);
}

// The cells' texts into the request; whether a comma cut one short.
bool MarkGrader::readTexts(const Cell& mark, const Cell* fullMark) {
    input_.markText.assign(mark.text);
    if (fullMark != nullptr) input_.fullMarkText.assign(fullMark->text);
    if (decimalComma_) {
        ReadCommaAsPoint(input_.markText);
        if (fullMark != nullptr) ReadCommaAsPoint(input_.fullMarkText);
        return false;
    }
    return CommaStopsNumber(input_.markText) ||
           (fullMark != nullptr && CommaStopsNumber(input_.fullMarkText));
}

MarkGrade MarkGrader::grade(const Row& row) {
    // A row that ends before its mark cell has no mark; one that ends
    // before its full mark cell is too short to grade.
    static constexpr Cell kNoCell{.text = {}, .kind = CellKind::Empty};
    const Cell& mark = places_.mark < row.cells.size() ? row.cells[places_.mark] : kNoCell;
    if (!missingAsZero_ && HoldsNoNumber(mark, decimalComma_)) return MarkGrade{};
    if (places_.fullMark && *places_.fullMark >= row.cells.size()) {
        MarkGrade tooShort;
        tooShort.results.state = Results::State::NotGraded;
        tooShort.ungraded = Ungraded::RowTooShort;
        return tooShort;
    }
    const Cell* fullMark = places_.fullMark ? &row.cells[*places_.fullMark] : nullptr;
    // The grade is a function of the two texts alone: the same bytes grade
    // the same, and a request is graded once.
    GradeCache::Entry& entry =
        cache_.find(mark.text, fullMark ? std::optional(fullMark->text) : std::nullopt);
    if (!entry.filled) {
        entry.commaCut = readTexts(mark, fullMark);
        entry.outcome = scale_.evaluate(input_.markText, input_.fullMarkText);
        entry.filled = true;
    }
    return fromOutcome(entry);
}

MarkGrade MarkGrader::fromOutcome(const GradeCache::Entry& entry) {
    outcome_ = &entry.outcome;
    const grading::GradingOutcome& outcome = *outcome_;
    MarkGrade graded;
    graded.commaCut = entry.commaCut;
    Results& results = graded.results;
    results.key = entry.filling;
    if (outcome.percentageDisplay) results.percentageText = *outcome.percentageDisplay;
    results.percentage = outcome.shownPercentage;
    if (!outcome.grade) {
        results.state = Results::State::NotGraded;
        graded.ungraded =
            UngradedOf(outcome.noGrade.value_or(grading::NoGrade::PercentageOutOfRange));
        return graded;
    }
    results.state = Results::State::Graded;
    results.grade = outcome.grade->gradeLetter;
    results.cgpaText = outcome.grade->cgpaText;
    results.comment = outcome.grade->comment;
    results.classText = outcome.grade->classText;
    results.cgpa = outcome.cgpa;
    graded.outside = *outcome.percentage < 0 || *outcome.percentage > 100;
    return graded;
}

}  // namespace classlist
