#include "listview/graded_list.h"

#include "classlist/columns.h"
#include "classlist/row_notes.h"
#include "grading/grade_scale.h"
#include "grading/number_text.h"

#include <cmath>

namespace listview {
namespace {

using classlist::Results;

// One mark column's results for one row in 64 bits:
//   0-1   the state: 0 none (a blank row, the row of full marks), else State + 1
//   2-5   the grade's row in the scale, A+ 0 to F 11
//   6-8   the class's band, kClassBandCount for the class of none
//   9-19  the notes' kinds
//   20    the texts are kept aside
//   21    there is a percentage
//   22-63 the percentage in hundredths, zigzag: what the window shows is its
//         shortest text of the hundredths' number, with " %"
struct Packing {
    static constexpr unsigned kGrade = 2, kClass = 6, kNotes = 9, kAside = 20, kHasPercent = 21,
                              kPercent = 22;
    static constexpr std::int64_t kMostHundredths = std::int64_t(1) << 40;
};

std::uint64_t Bits(std::uint64_t value, unsigned at) {
    return value << at;
}

std::uint64_t Field(std::uint64_t packed, unsigned at, unsigned width) {
    return (packed >> at) & ((std::uint64_t(1) << width) - 1);
}

std::string ShownPercentage(double value) {
    return grading::FormatGeneral(value) + " %";
}

std::optional<std::size_t> GradeRowOf(std::string_view letter) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        if (scale.passingRows[row].letter == letter) return row;
    if (scale.failingRow.letter == letter) return grading::kPassingGradeCount;
    return std::nullopt;
}

const grading::GradeRow& ScaleRow(std::size_t row) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    return row < grading::kPassingGradeCount ? scale.passingRows[row] : scale.failingRow;
}

std::optional<std::size_t> ClassBandOf(std::string_view text) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t band = 0; band < grading::kClassBandCount; ++band)
        if (scale.classBands[band].classText == text) return band;
    if (scale.noClassText == text) return grading::kClassBandCount;
    return std::nullopt;
}

std::string_view ClassText(std::size_t band) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    return band < grading::kClassBandCount ? scale.classBands[band].classText : scale.noClassText;
}

// The percentage as hundredths that give back the window's very text; none
// where they do not.
std::optional<std::int64_t> Hundredths(const Results& results) {
    if (!std::isfinite(results.percentage) ||
        std::fabs(results.percentage) >= double(Packing::kMostHundredths) / 100)
        return std::nullopt;
    const std::int64_t hundredths = std::llround(results.percentage * 100);
    if (double(hundredths) / 100 != results.percentage ||
        ShownPercentage(double(hundredths) / 100) != *results.percentageText)
        return std::nullopt;
    return hundredths;
}

// The packed results, or none where they must be kept aside.
std::optional<std::uint64_t> Pack(const Results& results) {
    std::uint64_t packed = std::uint64_t(results.state) + 1;
    packed |= Bits(0xF, Packing::kGrade) | Bits(0x7, Packing::kClass);
    if (results.percentageText) {
        const auto hundredths = Hundredths(results);
        if (!hundredths) return std::nullopt;
        const std::uint64_t zigzag =
            (std::uint64_t(*hundredths) << 1) ^ std::uint64_t(*hundredths >> 63);
        packed |= Bits(1, Packing::kHasPercent) | Bits(zigzag, Packing::kPercent);
    }
    if (results.state != Results::State::Graded) return packed;
    const auto row = GradeRowOf(results.grade);
    const auto band = ClassBandOf(results.classText);
    if (!row || !band || ScaleRow(*row).cgpaText != results.cgpaText ||
        ScaleRow(*row).comment != results.comment)
        return std::nullopt;
    packed &= ~(Bits(0xF, Packing::kGrade) | Bits(0x7, Packing::kClass));
    return packed | Bits(*row, Packing::kGrade) | Bits(*band, Packing::kClass);
}

}  // namespace

// The run's writer and notes, which keep what each row was given.
class Recorder final : public classlist::RowWriter, public classlist::RowNotes {
  public:
    Recorder(GradedList& list, std::size_t rows) : list_(list), rows_(rows) {}

    void aboveHeader(const classlist::Row&) override { ++list_.recorded_; }
    void header(const classlist::Row&, std::span<const std::string> added) override {
        list_.header_ = list_.recorded_++;
        list_.added_.assign(added.begin(), added.end());
        list_.markColumns_ = added.size() / classlist::kResultColumns.size();
        const std::size_t after = rows_ - *list_.header_ - 1;
        list_.packed_.reserve(after * list_.markColumns_);
        list_.blank_.reserve(after);
        pending_.assign(list_.markColumns_, {});
    }
    void fullMarks(const classlist::Row& row, std::span<const Results>) override {
        list_.fullMarks_ = list_.recorded_;
        take(row, {});
    }
    void row(const classlist::Row& row, std::span<const Results> results) override {
        take(row, results);
    }
    std::expected<void, classlist::Failure> finish() override { return {}; }

    void note(std::size_t line, classlist::NoteKind kind, std::size_t column, std::string_view,
              std::string_view) override {
        if (line != pendingLine_) {
            for (NoteKinds& kinds : pending_) kinds.reset();
            pendingLine_ = line;
        }
        for (std::size_t i = 0; i < pending_.size(); ++i)
            if (column == classlist::kWholeRow || column == i) pending_[i].set(std::size_t(kind));
    }

  private:
    void take(const classlist::Row& row, std::span<const Results> results) {
        if (row.line != pendingLine_)
            for (NoteKinds& kinds : pending_) kinds.reset();
        list_.record(list_.recorded_++, results, pending_);
        pendingLine_ = 0;
    }

    GradedList& list_;
    std::size_t rows_;
    std::size_t pendingLine_ = 0;
    std::vector<NoteKinds> pending_;
};

void GradedList::record(std::size_t row, std::span<const Results> results,
                        const std::vector<NoteKinds>& notes) {
    blank_.push_back(results.empty() && fullMarks_ != row);
    for (std::size_t column = 0; column < markColumns_; ++column) {
        const std::uint64_t noted = notes[column].to_ulong() << Packing::kNotes;
        if (results.empty()) {
            packed_.push_back(noted);
            continue;
        }
        const Results& given = results[column];
        if (const auto packed = Pack(given)) {
            packed_.push_back(*packed | noted);
            continue;
        }
        packed_.push_back((std::uint64_t(given.state) + 1) | Bits(1, Packing::kAside) | noted);
        aside_[packed_.size() - 1] = Texts{
            std::string(given.percentageText.value_or("")), std::string(given.grade),
            std::string(given.cgpaText), std::string(given.comment), std::string(given.classText)};
    }
}

GradedList GradedList::Grade(const ListTable& table, const classlist::Request& request,
                             bool decimalComma) {
    GradedList list;
    Recorder recorder(list, table.size());
    TableRows rows(table);
    auto outcome = classlist::GradeRows(request, decimalComma, rows, recorder, &recorder);
    if (outcome)
        list.outcome_ = std::move(*outcome);
    else
        list.failure_ = std::move(outcome.error());
    return list;
}

RowRole GradedList::role(std::size_t row) const {
    if (row >= recorded_ || (failure_ && header_ && row > *header_)) return RowRole::Unread;
    if (!header_ || row < *header_) return RowRole::AboveHeader;
    if (row == *header_) return RowRole::Header;
    if (row == fullMarks_ &&
        (!outcome_ || outcome_->fullMarkRow.use != classlist::FullMarkRow::Use::Graded))
        return RowRole::FullMarks;
    return blank_[row - *header_ - 1] ? RowRole::Blank : RowRole::Data;
}

RowResults GradedList::results(std::size_t row, std::size_t column) const {
    RowResults results;
    if (!header_ || row <= *header_ || column >= markColumns_) return results;
    const std::size_t at = (row - *header_ - 1) * markColumns_ + column;
    if (at >= packed_.size()) return results;
    const std::uint64_t packed = packed_[at];
    results.notes = NoteKinds(Field(packed, Packing::kNotes, unsigned(results.notes.size())));
    const std::uint64_t state = Field(packed, 0, 2);
    if (state == 0) return results;
    results.state = Results::State(state - 1);
    if (Field(packed, Packing::kAside, 1) != 0) {
        const Texts& texts = aside_.at(at);
        results.percentage = texts.percentage;
        results.grade = texts.grade;
        results.cgpa = texts.cgpa;
        results.comment = texts.comment;
        results.classText = texts.classText;
        return results;
    }
    if (Field(packed, Packing::kHasPercent, 1) != 0) {
        const std::uint64_t zigzag = packed >> Packing::kPercent;
        const auto hundredths = std::int64_t(zigzag >> 1) ^ -std::int64_t(zigzag & 1);
        results.percentage = ShownPercentage(double(hundredths) / 100);
    }
    if (results.state != Results::State::Graded) return results;
    const std::size_t grade = Field(packed, Packing::kGrade, 4);
    results.grade = ScaleRow(grade).letter;
    results.cgpa = ScaleRow(grade).cgpaText;
    results.comment = ScaleRow(grade).comment;
    results.classText = ClassText(Field(packed, Packing::kClass, 3));
    return results;
}

}  // namespace listview
