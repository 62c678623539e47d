// The page's module: the window's commands and the engine, behind a view
// that the page's script provides. The script presses a button by its
// index in kCommandBindings; the commands reach the page only through the
// functions imported here.
#include "window/window_commands.h"
#include "window/window_view.h"

#include <cstddef>
#include <string>
#include <string_view>

#define PAGE_IMPORT(name) __attribute__((import_module("view"), import_name(#name)))

extern "C" {
// The UTF-8 length of a box's text; the script keeps the text for
// PageCopyText, which writes it at `into`.
PAGE_IMPORT(boxTextLength) std::size_t PageBoxTextLength(const char* name, std::size_t length);
PAGE_IMPORT(copyText) void PageCopyText(char* into);
PAGE_IMPORT(setText)
void PageSetText(const char* name, std::size_t nameLength, const char* text,
                 std::size_t textLength);
PAGE_IMPORT(beep) void PageBeep();
PAGE_IMPORT(announce) void PageAnnounce(const char* text, std::size_t length);
PAGE_IMPORT(showInformation)
void PageShowInformation(const char* title, std::size_t titleLength, const char* text,
                         std::size_t textLength);
PAGE_IMPORT(end) void PageEnd();
}

namespace kestavo {
namespace {

class PageView : public WindowView {
  public:
    std::string boxText(BoxName box) const override {
        const std::string_view name = box.view();
        std::string text(PageBoxTextLength(name.data(), name.size()), '\0');
        PageCopyText(text.data());
        return text;
    }
    void setText(ControlName control, std::string_view text) override {
        const std::string_view name = control.view();
        PageSetText(name.data(), name.size(), text.data(), text.size());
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
