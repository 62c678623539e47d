// Writes the page's HTML from the window's own tables: every control's
// geometry, texts, colours, fonts, tab index, accessible name and command
// come from the layout, the grade scale and the command bindings, so that
// nothing the desktop window shows is typed again for the page. The pictures,
// fonts, style sheet, script and module are placed in it afterwards, where
// it names them as @@...@@.
#include "window/layout.h"
#include "window/window_commands.h"
#include "window/window_texts.h"
#include "window/window_view.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

namespace kestavo {
namespace {

std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string Pixels(int twips) {
    return std::to_string(PixelsFromTwips(twips)) + "px";
}

std::string Hex(RgbColour colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

// The desktop theme's roles as CSS system colours. CSS has no colour of
// its own for an active title bar's text (CaptionText is deprecated and
// means CanvasText): HighlightText stands in for it, as the palette's
// highlighted text does for the Linux window.
enum class Side { Text, Background };

std::string_view UsualColour(ControlKind kind, Side side) {
    const bool text = side == Side::Text;
    switch (kind) {
        case ControlKind::TextBox:
            return text ? "FieldText" : "Field";
        case ControlKind::Button:
        case ControlKind::GraphicalButton:
        case ControlKind::PictureButton:
            return text ? "ButtonText" : "ButtonFace";
        case ControlKind::Label:
        case ControlKind::Panel:
            break;
    }
    return text ? "ButtonText" : "transparent";  // labels: button text, no background
}

std::string CssColour(const Colour& colour, ControlKind kind, Side side) {
    switch (colour.source) {
        case Colour::Source::Rgb:
            return Hex(colour.rgb);
        case Colour::Source::Transparent:
            return "transparent";
        case Colour::Source::Highlight:
            return "Highlight";
        case Colour::Source::HighlightedText:
        case Colour::Source::TitleBarText:
            return "HighlightText";
        case Colour::Source::StyleDefault:
            break;
    }
    return std::string(UsualColour(kind, side));
}

// The Debian fonts that stand in for the tables' families, as on Linux; the
// page carries them, so that it looks the same wherever it is opened. The
// table's own family follows, for characters beyond what the page carries.
std::string_view CarriedFamily(std::string_view family) {
    if (family == "Times New Roman") return "Liberation Serif";
    if (family == "Tahoma" || family == "Verdana") return "DejaVu Sans";
    return "Liberation Sans";  // Arial, MS Sans Serif
}

std::string CssFont(const FontChoice& font) {
    const FontChoice& shown = font.family != nullptr ? font : kWindowDefaultFont;
    const char* weight = font.family != nullptr ? "700" : "400";
    char size[16];
    std::snprintf(size, sizeof size, "%gpt", shown.points);
    return std::string(weight) + " " + size + " \"" + std::string(CarriedFamily(shown.family)) +
           "\",\"" + shown.family + "\",sans-serif";
}

std::string_view CssAlignment(Alignment alignment) {
    switch (alignment) {
        case Alignment::Right:
            return "right";
        case Alignment::Centre:
            return "center";
        case Alignment::Left:
            break;
    }
    return "left";
}

bool TakesFocus(ControlKind kind) {
    return kind == ControlKind::TextBox || kind == ControlKind::Button ||
           kind == ControlKind::GraphicalButton || kind == ControlKind::PictureButton;
}

std::string_view KindClass(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return "label";
        case ControlKind::TextBox:
            return "box";
        case ControlKind::Button:
            return "button";
        case ControlKind::GraphicalButton:
            return "button graphical";
        case ControlKind::PictureButton:
            return "button graphical picture";
        case ControlKind::Panel:
            break;
    }
    return "panel";
}

// The start texts: the table's, then what the window writes as it starts
// (the grade scale's default lowest marks), through the same code.
class StartTexts : public WindowView {
  public:
    StartTexts() { WriteDefaultThresholds(*this); }
    std::string of(const ControlRow& row) const {
        const auto written = texts_.find(row.name);
        return written != texts_.end() ? written->second : row.text;
    }

    std::string boxText(BoxName box) const override { return texts_.at(std::string(box.view())); }
    void setText(ControlName control, std::string_view text) override {
        texts_[std::string(control.view())] = text;
    }
    void beep() override {}
    void announce(std::string_view) override {}
    void showInformation(std::string_view, std::string_view) override {}
    void end() override {}

  private:
    std::map<std::string, std::string> texts_;
};

class PageWriter {
  public:
    std::string html, css;

    void control(const ControlRow& row, const StartTexts& start) {
        style(row);
        const std::string text = Escaped(start.of(row));
        std::string attributes = " id=\"" + std::string(row.name) + "\" class=\"" +
                                 std::string(KindClass(row.kind)) + "\"";
        if (TakesFocus(row.kind))
            attributes += " tabindex=\"" + std::to_string(row.tabIndex + 1) + "\"";
        attributes += AccessibleAttributes(row.name);
        attributes += CommandAttribute(row.name);
        switch (row.kind) {
            case ControlKind::Label:  // named by its text, as on Linux
                html +=
                    "<label" + attributes + " aria-label=\"" + text + "\">" + text + "</label>\n";
                break;
            case ControlKind::TextBox:  // maxlength counts UTF-16 units, as the desktop boxes do
                html += "<input type=\"text\"" + attributes + " maxlength=\"" +
                        std::to_string(kTextBoxCapacity) +
                        "\" autocomplete=\"off\" spellcheck=\"false\" value=\"" + text + "\">\n";
                break;
            case ControlKind::Button:
            case ControlKind::GraphicalButton:
                html += "<button type=\"button\"" + attributes + ">" + text + "</button>\n";
                break;
            case ControlKind::PictureButton:
                html += "<button type=\"button\"" + attributes + ">" + Pictures(row.name) +
                        "</button>\n";
                break;
            case ControlKind::Panel:
                break;
        }
    }

    void openPanel(const ControlRow& row) {
        style(row);
        html += "<div id=\"" + std::string(row.name) + "\" class=\"panel\">\n";
    }
    void closePanel() { html += "</div>\n"; }

  private:
    // Appended piece by piece: GCC 12 warns falsely of overlapping copies in
    // chains of std::string additions here.
    void style(const ControlRow& row) {
        const auto declare = [this](std::string_view property, std::string_view value) {
            css.append(property).append(":").append(value).append(";");
        };
        css.append("#").append(row.name).append("{");
        declare("left", Pixels(row.left));
        declare("top", Pixels(row.top));
        declare("width", Pixels(row.width));
        declare("height", Pixels(row.height));
        declare("background-color", CssColour(row.background, row.kind, Side::Background));
        if (row.kind != ControlKind::Panel && row.kind != ControlKind::PictureButton) {
            declare("color", CssColour(row.foreground, row.kind, Side::Text));
            declare("font", CssFont(row.font));
            declare("text-align", CssAlignment(row.alignment));
        }
        css.append("}\n");
    }

    static std::string AccessibleAttributes(std::string_view name) {
        for (const AccessibleText& text : AccessibleTexts()) {
            if (name != text.control) continue;
            std::string attributes;
            if (text.name != nullptr) attributes += " aria-label=\"" + Escaped(text.name) + "\"";
            if (text.description != nullptr)
                attributes += " aria-description=\"" + Escaped(text.description) + "\"";
            return attributes;
        }
        return "";
    }

    static std::string CommandAttribute(std::string_view name) {
        for (std::size_t i = 0; i < kCommandBindings.size(); ++i)
            if (kCommandBindings[i].button.view() == name)
                return " data-command=\"" + std::to_string(i) + "\"";
        return "";
    }

    // The picture, and the one shown while the button is held down; each
    // with its double for screens of two device pixels to a CSS pixel.
    static std::string Pictures(std::string_view name) {
        for (const ButtonPictures& pictures : ButtonPictureTable()) {
            if (name != pictures.button) continue;
            const auto image = [](std::string_view cls, std::string_view picture) {
                const std::string p(picture);
                return "<img class=\"" + std::string(cls) + "\" alt=\"\" src=\"@@picture:" + p +
                       "@@\" srcset=\"@@picture:" + p + "@@ 1x, @@picture:" + p + "@2x@@ 2x\">";
            };
            return image("up", pictures.picture) + image("down", pictures.pressedPicture);
        }
        return "";
    }
};

// The window, and around it (a browser window larger than the page) its
// background colour, as a larger desktop window shows.
std::string WindowStyle() {
    return "html{background-color:" + Hex(kWindowBackground) + "}\n#" + std::string(kWindowName) +
           "{width:" + Pixels(kClientWidthTwips) + ";height:" + Pixels(kClientHeightTwips) +
           ";background-color:" + Hex(kWindowBackground) + ";font:" + CssFont(kWindowFont) +
           ";background-image:image-set(\"@@picture:" + kBannerPicture +
           "@@\" 1x,\"@@picture:" + kBannerPicture + "@2x@@\" 2x)}\n";
}

std::string Page(const PageWriter& writer) {
    return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n") +
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           // The page reaches for nothing beyond itself: everything it shows
           // and runs is in it.
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; "
           "img-src 'self' data:; font-src data:; worker-src 'self'; manifest-src 'self'; "
           "base-uri 'none'; form-action 'none'\">\n"
           "<title>" +
           Escaped(kWindowTitle) +
           "</title>\n"
           "<link rel=\"icon\" href=\"@@picture:" +
           kIconPicture +
           "@@\">\n"
           "@@head@@\n<style>\n@@fonts@@\n@@style@@\n" +
           WindowStyle() + writer.css +
           "</style>\n</head>\n<body>\n"
           "<main id=\"" +
           kWindowName + "\" aria-label=\"" + Escaped(kWindowTitle) + "\" data-first-focus=\"" +
           kFirstFocus + "\">\n" + writer.html +
           "<div id=\"announcer\" role=\"status\" aria-live=\"polite\" "
           "aria-atomic=\"true\"></div>\n"
           // Shown below a box that cut a text, as a tooltip; the announcer
           // says it.
           "<div id=\"boxNote\" aria-hidden=\"true\" hidden>" +
           Escaped(kBoxCutAnnouncement) +
           "</div>\n"
           "</main>\n"
           "<dialog id=\"information\" aria-labelledby=\"informationTitle\" "
           "aria-describedby=\"informationText\">\n"
           "<div id=\"informationTitle\" class=\"title\"></div>\n"
           "<p id=\"informationText\"></p>\n"
           "<form method=\"dialog\"><button id=\"informationOk\" autofocus>OK</button></form>\n"
           "</dialog>\n"
           "<p id=\"ended\" hidden>Kestavo has ended. This tab may be closed.</p>\n"
           "<script type=\"text/plain\" id=\"module\">@@module@@</script>\n"
           "<script type=\"text/plain\" id=\"font-licences\">\n@@licences@@\n</script>\n"
           "<script>\n@@script@@\n</script>\n</body>\n</html>\n";
}

}  // namespace
}  // namespace kestavo

int main(int argc, char** argv) {
    using namespace kestavo;
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_generator OUTPUT.html\n");
        return 2;
    }
    const StartTexts start;
    PageWriter writer;
    for (const ControlRow& row : WindowControls()) {
        if (row.kind != ControlKind::Panel) {
            writer.control(row, start);
            continue;
        }
        writer.openPanel(row);
        for (const PanelContents& panel : PanelTables())
            if (std::string_view(panel.panel) == row.name)
                for (const ControlRow& inside : panel.controls) writer.control(inside, start);
        writer.closePanel();
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << Page(writer);
    return out.good() ? 0 : 1;
}
