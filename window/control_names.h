#pragma once

// Names of the window's controls that the compiler checks against the
// layout: a name that the tables do not have, or that names a control of
// another kind, does not compile. Views look controls up by these names.

#include "grading/grade_scale.h"
#include "window/layout.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace kestavo {

namespace name_check {
// Not constexpr on purpose: reaching one of these while a name is checked
// stops the compilation, and the compiler names the function it could not
// call.
void NotAControlOfTheLayout();
void NotATextBox();
void NotAButton();
void ShowsNoText();
}  // namespace name_check

// A name of the layout's tables, with the row it names.
class LaidOutName {
  public:
    constexpr std::string_view view() const { return name_; }
    constexpr const ControlRow& row() const { return *FindRow(name_); }
    friend constexpr bool operator==(const LaidOutName&, const LaidOutName&) = default;

  protected:
    constexpr explicit LaidOutName(std::string_view name) : name_(name) {}

    static consteval ControlKind CheckedKind(std::string_view name) {
        const std::optional<ControlKind> kind = KindOf(name);
        if (!kind) name_check::NotAControlOfTheLayout();
        return *kind;
    }

  private:
    std::string_view name_;
};

// A control that shows a text, which a command may set: a label, a text
// box or a button with a caption.
class ControlName : public LaidOutName {
  public:
    consteval ControlName(std::string_view name) : LaidOutName(name) {
        const ControlKind kind = CheckedKind(name);
        if (kind == ControlKind::Panel || kind == ControlKind::PictureButton)
            name_check::ShowsNoText();
    }
    consteval ControlName(const char* name) : ControlName(std::string_view(name)) {}

  protected:
    struct Checked {};
    constexpr ControlName(std::string_view name, Checked) : LaidOutName(name) {}
};

// A text box, whose text a command may also read.
class BoxName : public ControlName {
  public:
    consteval BoxName(std::string_view name) : ControlName(name, Checked{}) {
        if (CheckedKind(name) != ControlKind::TextBox) name_check::NotATextBox();
    }
    consteval BoxName(const char* name) : BoxName(std::string_view(name)) {}
};

// A button of any kind, whose press runs a command.
class ButtonName : public LaidOutName {
  public:
    consteval ButtonName(std::string_view name) : LaidOutName(name) {
        const ControlKind kind = CheckedKind(name);
        if (kind != ControlKind::Button && kind != ControlKind::GraphicalButton &&
            kind != ControlKind::PictureButton)
            name_check::NotAButton();
    }
    consteval ButtonName(const char* name) : ButtonName(std::string_view(name)) {}
};

namespace name_check {
template <std::size_t... Row>
consteval std::array<BoxName, sizeof...(Row)> ThresholdBoxes(std::index_sequence<Row...>) {
    return {BoxName(grading::kGradeScale.passingRows[Row].thresholdBox)...};
}
}  // namespace name_check

// The threshold boxes in the grade scale's cascade order, A+ first: the
// engine's `thresholdBox` names, each checked to be a text box of the
// layout when this is compiled.
inline constexpr std::array<BoxName, grading::kPassingGradeCount> kThresholdBoxes =
    name_check::ThresholdBoxes(std::make_index_sequence<grading::kPassingGradeCount>{});

inline constexpr BoxName kMarkBox = "txtNum1";
inline constexpr BoxName kFullMarkBox = "txtNum2";

}  // namespace kestavo
