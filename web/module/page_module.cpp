// The page's module: the window's commands and the engine, behind a view
// that the page's script provides. The script presses a button by its
// index in kCommandBindings and asks for the results' lines for a copy;
// the module reaches the page only through the functions imported here.
#include "window/results.h"
#include "window/window_commands.h"
#include "window/window_texts.h"
#include "window/window_view.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#define PAGE_IMPORT(name) __attribute__((import_module("view"), import_name(#name)))

extern "C" {
// The UTF-8 length of a control's text (a box's or a label's); the script
// keeps the text for PageCopyText, which writes it at `into`.
PAGE_IMPORT(textLength) std::size_t PageTextLength(const char* name, std::size_t length);
PAGE_IMPORT(copyText) void PageCopyText(char* into);
// A control's new text, and the name a screen reader is handed for it.
PAGE_IMPORT(setText)
void PageSetText(const char* name, std::size_t nameLength, const char* text, std::size_t textLength,
                 const char* spoken, std::size_t spokenLength);
// What a copy puts on the clipboard.
PAGE_IMPORT(copied) void PageCopied(const char* text, std::size_t length);
PAGE_IMPORT(beep) void PageBeep();
PAGE_IMPORT(announce) void PageAnnounce(const char* text, std::size_t length);
PAGE_IMPORT(showInformation)
void PageShowInformation(const char* title, std::size_t titleLength, const char* text,
                         std::size_t textLength);
PAGE_IMPORT(end) void PageEnd();
}

namespace kestavo {
namespace {

std::string TextOf(ControlName control) {
    const std::string_view name = control.view();
    std::string text(PageTextLength(name.data(), name.size()), '\0');
    PageCopyText(text.data());
    return text;
}

class PageView : public WindowView {
  public:
    std::string boxText(BoxName box) const override { return TextOf(box); }
    void setText(ControlName control, std::string_view text) override {
        const std::string_view name = control.view();
        const std::string spoken = SpokenText(text);
        PageSetText(name.data(), name.size(), text.data(), text.size(), spoken.data(),
                    spoken.size());
    }
    void beep() override { PageBeep(); }
    void announce(std::string_view text) override { PageAnnounce(text.data(), text.size()); }
    void showInformation(std::string_view title, std::string_view text) override {
        PageShowInformation(title.data(), title.size(), text.data(), text.size());
    }
    void end() override { PageEnd(); }
};

PageView view;
WindowCommands commands(view);

}  // namespace
}  // namespace kestavo

// Runs the command bound to the button of that index; other indices do nothing.
extern "C" __attribute__((export_name("press"))) void Press(std::size_t command) {
    using namespace kestavo;
    if (command < kCommandBindings.size()) (commands.*kCommandBindings[command].command)();
}

// The results the labels show, as the lines a copy puts on the clipboard
// (PageCopied, with nothing where there are no results), and what the
// window says of it.
extern "C" __attribute__((export_name("copyResults"))) void CopyResults() {
    using namespace kestavo;
    std::array<std::string, kResultCount> shown;
    for (std::size_t row = 0; row < kResultCount; ++row)
        shown[row] = TextOf(kResultRows[row].label);
    const std::string lines = ResultLines(shown, "\n");
    if (!lines.empty()) PageCopied(lines.data(), lines.size());
    const std::string_view said = lines.empty() ? kNothingToCopyAnnouncement : kCopiedAnnouncement;
    PageAnnounce(said.data(), said.size());
}
