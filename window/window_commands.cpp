/*
 * Turns button presses into calls on a WindowView: grading gathers the boxes' texts, passes them
 * to the engine and writes the outcome into the labels. Marks and thresholds travel as text, so no
 * number is parsed here. The commands keep nothing between presses, so each grading reads the
 * boxes afresh.
 */
#include "window/window_commands.h"

#include "grading/grading.h"
#include "window/results.h"
#include "window/window_texts.h"

#include <cstddef>

namespace kestavo {
namespace {

grading::GradingInput GatherInput(const WindowView& view) {
    grading::GradingInput input;
    input.markText = view.boxText(kMarkBox);
    input.fullMarkText = view.boxText(kFullMarkBox);
    // kThresholdBoxes is built from the scale's passing rows in order, so the index is also the
    // grade's row: 0 takes the A+ box.
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        input.thresholdTexts[row] = view.boxText(kThresholdBoxes[row]);
    return input;
}

// The outcome into the result labels in reading order, a result it does
// not give as an empty text; then the status.
void ShowOutcome(WindowView& view, const grading::GradingOutcome& outcome) {
    const auto texts = ResultTexts(outcome);
    // One index pairs text and label; an absent result is written as empty, which wipes what an
    // earlier grading left.
    for (std::size_t row = 0; row < kResultCount; ++row)
        view.setText(kResultRows[row].label, texts[row].value_or(""));
    view.setText(kStatusLabel, outcome.grade ? "" : kNotGradedStatus);
}

}  // namespace

void WriteDefaultThresholds(WindowView& view) {
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        view.setText(kThresholdBoxes[row], grading::kGradeScale.passingRows[row].defaultLowestMark);
}

void WindowCommands::grade() {
    const grading::GradingOutcome outcome = grading::EvaluateGrading(GatherInput(view_));
    ShowOutcome(view_, outcome);
    if (!outcome.grade) view_.beep();
    view_.announce(GradingAnnouncement(outcome));
}

void WindowCommands::clear() {
    // The threshold boxes are left alone, so the next marks are graded against the same limits.
    view_.setText(kMarkBox, "");
    view_.setText(kFullMarkBox, "");
    for (const ResultRow& result : kResultRows) view_.setText(result.label, "");
    view_.setText(kStatusLabel, "");
    view_.announce(kClearedAnnouncement);
}

void WindowCommands::reset() {
    WriteDefaultThresholds(view_);
    view_.announce(kResetAnnouncement);
}

void WindowCommands::out() {
    view_.end();
}

void WindowCommands::studioInformation() {
    const InformationBox box = StudioInformation();
    view_.showInformation(box.title, box.text);
}

void WindowCommands::programmerInformation() {
    const InformationBox box = ProgrammerInformation();
    view_.showInformation(box.title, box.text);
}

}  // namespace kestavo
