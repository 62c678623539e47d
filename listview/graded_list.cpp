/*
 * Runs the class-list grading over a table in memory and keeps one 32-bit word for each mark
 * column of each row after the header, which results() turns back into texts. Grade() hands
 * GradeRows one Recorder as both writer and notes, so a row's notes gather first and join its
 * results when the row is written. The texts are rebuilt from the grade scale, so a result is
 * packed only where that gives back the same texts; otherwise they go into aside_. Row numbers
 * come from counting the rows written, so they must arrive in table order.
 */
#include "listview/graded_list.h"

#include "classlist/columns.h"
#include "classlist/row_notes.h"
#include "grading/grade_scale.h"
#include "grading/number_text.h"

#include <algorithm>
#include <cmath>

namespace listview {
namespace {

using classlist::Results;

// One mark column's results for one row in 32 bits:
//   0-1    the state: 0 none (a blank row, the row of full marks), else State + 1
//   2-5    the grade's row in the scale, A+ 0 to F 11 (its class is the one
//          the run gave that row: classOfGrade_)
//   6-10   the set of the notes' kinds, in noteSets_; kAside: all kept aside
//   11     there is a percentage
//   12-31  the percentage in hundredths, 0 to 10485.75 %: what the window
//          shows is the shortest text of the hundredths' number, with " %"
struct Packing {
    static constexpr unsigned kGrade = 2, kNotes = 6, kHasPercent = 11, kPercent = 12;
    // The highest value of the five bits, so it can never be an index: noteSet() stops at 31 sets,
    // numbered 0 to 30.
    static constexpr std::uint32_t kAside = 31;
    static constexpr std::int64_t kMostHundredths = (std::int64_t(1) << 20) - 1;
};

// Nothing is masked here: a value wider than its field would spill into the next one, so callers
// check the range first.
std::uint32_t Bits(std::uint32_t value, unsigned at) {
    return value << at;
}

// The width must stay under 32, as a shift by the type's full width is undefined.
std::uint32_t Field(std::uint32_t packed, unsigned at, unsigned width) {
    return (packed >> at) & ((std::uint32_t(1) << width) - 1);
}

// Both the test before packing and the rebuilding in results() go through this, so the text that
// was tested is the text shown.
std::string ShownPercentage(double value) {
    return grading::FormatGeneral(value) + " %";
}

// The passing rows keep their index and the failing row comes after them, the numbering that
// ScaleRow reads back. A letter the scale lacks gives none, which sends the result aside.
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

// Having no class is a band of its own, kClassBandCount; none means that the scale does not know
// the text.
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
    // The negated comparison also turns away NaN, which compares false with everything. The upper
    // bound keeps the number within its 20 bits.
    if (!(results.percentage >= 0) || results.percentage > double(Packing::kMostHundredths) / 100)
        return std::nullopt;
    const std::int64_t hundredths = std::llround(results.percentage * 100);
    // 66.67 rounds to 6667 and divides back to the same double, so it packs. Two thirds of 100
    // also rounds to 6667, but 66.67 is another number, so it is kept aside.
    if (hundredths > Packing::kMostHundredths || double(hundredths) / 100 != results.percentage ||
        ShownPercentage(double(hundredths) / 100) != *results.percentageText)
        return std::nullopt;
    return hundredths;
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
        // Each mark column adds one full group of result columns, so the division gives the number
        // of mark columns.
        list_.markColumns_ = added.size() / classlist::kResultColumns.size();
        const std::size_t after = rows_ - *list_.header_ - 1;
        list_.packed_.reserve(after * list_.markColumns_);
        list_.blank_.reserve(after);
        pending_.assign(list_.markColumns_, {});
    }
    void fullMarks(const classlist::Row& row, std::span<const Results>) override {
        // Set before take() counts the row, since record() compares it with the row's number to
        // keep this row, which has no results, from being marked blank.
        list_.fullMarks_ = list_.recorded_;
        take(row, {});
    }
    void row(const classlist::Row& row, std::span<const Results> results) override {
        take(row, results);
    }
    std::expected<void, classlist::Failure> finish() override { return {}; }

    // Notes arrive before the row they belong to is written. The first note of another line clears
    // what was gathered; a note on the whole row is set in every mark column, any other only in
    // its own.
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
        // A row without notes of its own must not inherit those gathered for another line.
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

// A linear search is enough for at most 31 sets. The empty set is put in first and so has index 0,
// which makes the word of a blank row without notes plain 0.
std::optional<std::uint32_t> GradedList::noteSet(const NoteKinds& notes) {
    if (noteSets_.empty()) noteSets_.emplace_back();
    const auto found = std::find(noteSets_.begin(), noteSets_.end(), notes);
    if (found != noteSets_.end()) return std::uint32_t(found - noteSets_.begin());
    if (noteSets_.size() >= Packing::kAside) return std::nullopt;
    noteSets_.push_back(notes);
    return std::uint32_t(noteSets_.size() - 1);
}

// The packed results, or none where they must be kept aside.
std::optional<std::uint32_t> GradedList::pack(const Results& results, const NoteKinds& notes) {
    const auto set = noteSet(notes);
    if (!set) return std::nullopt;
    // Without a grade the field holds 15, outside the scale's rows 0 to 11.
    std::uint32_t packed = (std::uint32_t(results.state) + 1) | Bits(0xF, Packing::kGrade) |
                           Bits(*set, Packing::kNotes);
    if (results.percentageText) {
        const auto hundredths = Hundredths(results);
        if (!hundredths) return std::nullopt;
        packed |=
            Bits(1, Packing::kHasPercent) | Bits(std::uint32_t(*hundredths), Packing::kPercent);
    }
    if (results.state != Results::State::Graded) return packed;
    const auto row = GradeRowOf(results.grade);
    const auto band = ClassBandOf(results.classText);
    // Only the row number is stored, so the CGPA and comment must be exactly what the scale has
    // for that row.
    if (!row || !band || ScaleRow(*row).cgpaText != results.cgpaText ||
        ScaleRow(*row).comment != results.comment)
        return std::nullopt;
    // The first graded result that gets this far settles the class of its grade's row. If row 3
    // was first given band 1, a later result of row 3 with band 2 is kept aside, as the word has
    // no room for a class.
    std::uint8_t& known = classOfGrade_[*row];
    if (known == 0xFF) known = std::uint8_t(*band);
    if (known != *band) return std::nullopt;
    return (packed & ~Bits(0xF, Packing::kGrade)) | Bits(std::uint32_t(*row), Packing::kGrade);
}

// Exactly one word is added for each mark column, packed or not, because results() finds a word by
// its position alone.
void GradedList::record(std::size_t row, std::span<const Results> results,
                        const std::vector<NoteKinds>& notes) {
    blank_.push_back(results.empty() && fullMarks_ != row);
    for (std::size_t column = 0; column < markColumns_; ++column) {
        const Results none;
        const Results& given = results.empty() ? none : results[column];
        if (results.empty()) {
            if (const auto set = noteSet(notes[column])) {
                packed_.push_back(Bits(*set, Packing::kNotes));
                continue;
            }
        } else if (const auto packed = pack(given, notes[column])) {
            packed_.push_back(*packed);
            continue;
        }
        // The state stays in the word even here; the note field set to kAside sends results() to
        // the entry under this word's index.
        packed_.push_back((results.empty() ? 0 : std::uint32_t(given.state) + 1) |
                          Bits(Packing::kAside, Packing::kNotes));
        aside_[packed_.size() - 1] = Aside{std::string(given.percentageText.value_or("")),
                                           std::string(given.grade),
                                           std::string(given.cgpaText),
                                           std::string(given.comment),
                                           std::string(given.classText),
                                           notes[column]};
    }
}

GradedList GradedList::Grade(const ListTable& table, const classlist::Request& request,
                             bool decimalComma) {
    GradedList list;
    Recorder recorder(list, table.size());
    TableRows rows(table);
    // The recorder writes into the list during the run, so after a failure the list still has what
    // was recorded up to then.
    auto outcome = classlist::GradeRows(request, decimalComma, rows, recorder, &recorder);
    if (outcome)
        list.outcome_ = std::move(*outcome);
    else
        list.failure_ = std::move(outcome.error());
    return list;
}

RowRole GradedList::role(std::size_t row) const {
    // After a failure no row past the header counts as read, even if its results were recorded.
    if (row >= recorded_ || (failure_ && header_ && row > *header_)) return RowRole::Unread;
    if (!header_ || row < *header_) return RowRole::AboveHeader;
    if (row == *header_) return RowRole::Header;
    // A row of full marks that the run graded like the others falls through to Data, as record()
    // did not mark it blank.
    if (row == fullMarks_ &&
        (!outcome_ || outcome_->fullMarkRow.use != classlist::FullMarkRow::Use::Graded))
        return RowRole::FullMarks;
    return blank_[row - *header_ - 1] ? RowRole::Blank : RowRole::Data;
}

// The grade, CGPA, comment and class are views into the scale or aside_, so they must not outlive
// this list. A row or column without a word gives the default, NoMark with empty texts.
RowResults GradedList::results(std::size_t row, std::size_t column) const {
    RowResults results;
    if (!header_ || row <= *header_ || column >= markColumns_) return results;
    // With the header in row 1 and three mark columns, row 4, column 2 is word (4 - 1 - 1) * 3 + 2
    // = 8.
    const std::size_t at = (row - *header_ - 1) * markColumns_ + column;
    if (at >= packed_.size()) return results;
    const std::uint32_t packed = packed_[at];
    const std::uint32_t state = Field(packed, 0, 2);
    if (state != 0) results.state = Results::State(state - 1);
    const std::uint32_t set = Field(packed, Packing::kNotes, 5);
    if (set == Packing::kAside) {
        const Aside& kept = aside_.at(at);
        results.notes = kept.notes;
        results.percentage = kept.percentage;
        results.grade = kept.grade;
        results.cgpa = kept.cgpa;
        results.comment = kept.comment;
        results.classText = kept.classText;
        return results;
    }
    results.notes = noteSets_[set];
    if (state == 0) return results;
    // The flag is needed because 0 % has the same percentage bits as no percentage.
    if (Field(packed, Packing::kHasPercent, 1) != 0)
        results.percentage = ShownPercentage(double(packed >> Packing::kPercent) / 100);
    if (results.state != Results::State::Graded) return results;
    const std::size_t grade = Field(packed, Packing::kGrade, 4);
    results.grade = ScaleRow(grade).letter;
    results.cgpa = ScaleRow(grade).cgpaText;
    results.comment = ScaleRow(grade).comment;
    // pack() filled this entry before it made any graded word with this row, so it is never still
    // 0xFF here.
    results.classText = ClassText(classOfGrade_[grade]);
    return results;
}

}  // namespace listview
