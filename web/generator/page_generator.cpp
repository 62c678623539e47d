// Writes the page's HTML from the window's own tables: every control's
// geometry, texts, colours, fonts, tab index, accessible name and command
// come from the layout, the grade scale and the command bindings, so that
// nothing the desktop window shows is typed again for the page. The pictures,
// fonts, style sheet, script and module are placed in it afterwards, where
// it names them as @@...@@.
#include "window/colours.h"
#include "window/layout.h"
#include "window/results.h"
#include "window/window_commands.h"
#include "window/window_texts.h"
#include "window/window_view.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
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

// The themes the page's colours are worked out for. The light one is the
// look the tables were drawn for; the page shows it in CSS system colours
// of the same roles, and it gives the focus ring's colours there.
Theme LightTheme() {
    Theme theme;
    for (std::size_t role = 0; role < kThemeRoleCount; ++role)
        theme.set(ThemeRole(role), LightDefaultColour(ThemeRole(role)));
    return theme;
}

// The page's dark theme, for a dark preference: the roles of Adwaita's
// dark palette, as a dark GNOME desktop gives the Linux window (its
// selection keeps the heading of the thresholds readable).
Theme DarkTheme() {
    Theme theme;
    const auto set = [&theme](ThemeRole role, std::uint32_t rrggbb) {
        theme.set(role, FromHex(rrggbb));
    };
    set(ThemeRole::Window, 0x242424);
    set(ThemeRole::WindowText, 0xFFFFFF);
    set(ThemeRole::Base, 0x3D3D3D);
    set(ThemeRole::Text, 0xFFFFFF);
    set(ThemeRole::Button, 0x454545);
    set(ThemeRole::ButtonText, 0xFFFFFF);
    set(ThemeRole::Highlight, 0x15539E);
    set(ThemeRole::HighlightedText, 0xFFFFFF);
    set(ThemeRole::TitleBarText, 0xFFFFFF);
    return theme;
}

// A set of colours the page offers under a media query: a theme by the
// window's colour rule, with more contrast or not. The first, with no
// query, gives only the focus ring's colours: the usual light look is in
// system colours.
struct Scheme {
    const char* query;
    Theme theme;
    Contrast contrast;
};

constexpr std::size_t kSchemeCount = 4;

std::array<Scheme, kSchemeCount> Schemes() {
    return {{{nullptr, LightTheme(), Contrast::Usual},
             {"(prefers-color-scheme: dark)", DarkTheme(), Contrast::Usual},
             {"(prefers-contrast: more)", LightTheme(), Contrast::More},
             {"(prefers-contrast: more) and (prefers-color-scheme: dark)", DarkTheme(),
              Contrast::More}}};
}

// A row's colours in a scheme, written out whole: where the rule leaves a
// colour to the toolkit, the theme's colour of the kind's role (a label or
// panel that paints none stays clear).
struct SchemeColours {
    std::optional<RgbColour> text, background;
};

SchemeColours ColoursIn(const Scheme& scheme, const ControlRow& row, RgbColour behind) {
    const ControlColours colours = ResolveColours(row, scheme.theme, behind, scheme.contrast);
    const KindRoles roles = RolesOf(row.kind);
    SchemeColours shown{colours.text, colours.background};
    if (row.kind != ControlKind::Panel && row.kind != ControlKind::PictureButton && !shown.text)
        shown.text = scheme.theme[roles.text];
    if (row.kind != ControlKind::Label && row.kind != ControlKind::Panel && !shown.background)
        shown.background = scheme.theme[roles.background];
    return shown;
}

bool TakesFocus(ControlKind kind) {
    return kind == ControlKind::TextBox || kind == ControlKind::Button ||
           kind == ControlKind::GraphicalButton || kind == ControlKind::PictureButton;
}

// A row's rule in a scheme: its colours (none in the first scheme), and
// for a control that takes the focus its focus ring's, by the window's rule
// for what stands outside the control and its face. The page draws the
// ring just outside the control, where the outer band's colour alone
// meets what stands there: the style draws it from --ring.
std::string SchemeStyle(const Scheme& scheme, const ControlRow& row, RgbColour behind) {
    const SchemeColours colours = ColoursIn(scheme, row, behind);
    std::string style;  // appended piece by piece, as PageWriter::style says why
    const auto declare = [&style](std::string_view property, std::string_view value) {
        style.append(style.empty() ? "" : ";").append(property).append(":").append(value);
    };
    if (scheme.query != nullptr) {
        declare("background-color", colours.background ? Hex(*colours.background) : "transparent");
        if (colours.text) declare("color", Hex(*colours.text));
    }
    if (TakesFocus(row.kind)) {
        const FocusRing ring = FocusRingFor(behind, colours.background.value_or(behind));
        declare("--ring", Hex(ring.outer));
    }
    if (style.empty()) return style;
    return std::string("#").append(row.name).append("{").append(style).append("}\n");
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
    std::array<std::string, kSchemeCount> schemeCss;  // one for each of Schemes()

    void control(const ControlRow& row, const StartTexts& start, RgbColour behind) {
        style(row, behind);
        const std::string text = Escaped(start.of(row));
        std::string attributes = " id=\"" + std::string(row.name) + "\" class=\"" +
                                 std::string(KindClass(row.kind)) + "\"";
        if (TakesFocus(row.kind))
            attributes += " tabindex=\"" + std::to_string(row.tabIndex + 1) + "\"";
        // A label is named by its text, as on Linux, spoken as a screen
        // reader is handed it, unless the tables name it.
        const std::optional<std::string> spoken = row.kind == ControlKind::Label
                                                      ? std::optional(SpokenText(start.of(row)))
                                                      : std::nullopt;
        attributes += AccessibleAttributes(row.name, spoken);
        attributes += CommandAttribute(row.name);
        switch (row.kind) {
            case ControlKind::Label:
                html += "<label" + attributes + ">" + text + "</label>\n";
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
        style(row, kWindowBackground);
        html += "<div id=\"" + std::string(row.name) + "\" class=\"panel\">\n";
    }
    void closePanel() { html += "</div>\n"; }

  private:
    // Appended piece by piece: GCC 12 warns falsely of overlapping copies in
    // chains of std::string additions here.
    void style(const ControlRow& row, RgbColour behind) {
        const std::array<Scheme, kSchemeCount> schemes = Schemes();
        for (std::size_t i = 0; i < schemes.size(); ++i)
            schemeCss[i].append(SchemeStyle(schemes[i], row, behind));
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

    // The name and description the tables give; `ownName` where they give
    // no name.
    static std::string AccessibleAttributes(std::string_view name,
                                            const std::optional<std::string>& ownName) {
        const AccessibleText* given =
            name == layout::kClassListText.control ? &layout::kClassListText : nullptr;
        for (const AccessibleText& text : AccessibleTexts())
            if (name == text.control) given = &text;
        const char* named = given != nullptr ? given->name : nullptr;
        std::string attributes;
        if (named != nullptr || ownName)
            attributes += " aria-label=\"" + Escaped(named != nullptr ? named : *ownName) + "\"";
        if (given != nullptr && given->description != nullptr)
            attributes += " aria-description=\"" + Escaped(given->description) + "\"";
        return attributes;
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

// The panel that holds the results.
std::string_view ResultsPanel() {
    for (const PanelContents& panel : PanelTables())
        for (const ControlRow& row : panel.controls)
            if (row.name == kResultRows[0].label.view()) return panel.panel;
    return kWindowName;
}

// The eleven boxes of lowest marks, A+ down to D, that a class list is graded by.
std::string ThresholdNames() {
    std::string names;
    for (const BoxName box : kThresholdBoxes)
        names.append(names.empty() ? "" : " ").append(box.view());
    return names;
}

// The window, and around it (a browser window larger than the page) its
// background colour, as a larger desktop window shows. On a screen narrower
// than the window (a phone, a zoom of 400 %) the window takes the screen's
// width and its banner shrinks with it: at the window's own width the
// banner, a pixel wider, is drawn at its natural size.
std::string WindowStyle() {
    return "html{background-color:" + Hex(kWindowBackground) + "}\n#" + std::string(kWindowName) +
           "{width:min(" + Pixels(kClientWidthTwips) +
           ",100%);height:" + Pixels(kClientHeightTwips) +
           ";background-color:" + Hex(kWindowBackground) + ";font:" + CssFont(kWindowFont) +
           ";--banner:url(\"@@picture:" + kBannerPicture +
           "@@\");--banner2x:url(\"@@picture:" + kBannerPicture +
           "@2x@@\");background-image:image-set(var(--banner) 1x,var(--banner2x) 2x);"
           "background-size:calc(100% + 1px) auto}\n"
           // Forced colours keep a picture named by url() alone.
           "@media (forced-colors: active){#" +
           kWindowName + "{background-image:var(--banner)}}\n";
}

// On a screen narrower than the window, what spans the window's width spans
// the screen's, and the rest stands centred in it, as far left as the
// window's margin lets it (the rows are placed by their left edges), so
// that nothing needs a sideways scroll.
std::string NarrowStyle() {
    const std::string width = Pixels(kClientWidthTwips);
    int margin = kClientWidthTwips;
    std::string spanning, centred;
    for (const ControlRow& row : WindowControls()) {
        std::string& rule = row.left == 0 && row.width == kClientWidthTwips ? spanning : centred;
        rule.append(rule.empty() ? "" : ",").append("#").append(row.name);
        if (row.left > 0) margin = std::min(margin, row.left);
    }
    std::string style;  // appended piece by piece, as PageWriter::style says why
    if (!spanning.empty())
        style.append(spanning).append("{width:min(").append(width).append(",100%)}\n");
    style.append(centred).append("{margin-left:max(-").append(Pixels(margin));
    return style.append(",calc((100% - ").append(width).append(") / 2))}\n");
}

// The colours of each scheme, each under its query, the later ones over
// the earlier ones where more than one applies.
std::string SchemesStyle(const PageWriter& writer) {
    const std::array<Scheme, kSchemeCount> schemes = Schemes();
    std::string style;
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        if (schemes[i].query == nullptr) {
            style.append(writer.schemeCss[i]);
            continue;
        }
        style.append("@media ").append(schemes[i].query).append("{\n");
        style.append(writer.schemeCss[i]).append("}\n");
    }
    return style;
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
           WindowStyle() + writer.css + NarrowStyle() + SchemesStyle(writer) +
           "</style>\n</head>\n<body>\n"
           "<main id=\"" +
           kWindowName + "\" aria-label=\"" + Escaped(kWindowTitle) + "\" data-first-focus=\"" +
           kFirstFocus + "\" data-default-button=\"" + std::string(kDefaultButton.view()) +
           "\" data-results=\"" + std::string(ResultsPanel()) + "\" data-thresholds=\"" +
           ThresholdNames() + "\">\n" + writer.html +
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
           // The class-list view, and its module, compiled only when a list
           // is opened (assemble_page.py puts them in).
           "@@class-list@@\n"
           "<script type=\"text/plain\" id=\"module\">@@module@@</script>\n"
           "<script type=\"text/plain\" id=\"list-module\">@@list-module@@</script>\n"
           "<script type=\"text/plain\" id=\"font-licences\">\n@@licences@@\n</script>\n"
           "<script>\n@@script@@\n</script>\n</body>\n</html>\n";
}

// The way to a class list: the window's button, which Tab reaches right
// after the one it follows. It shares that one's tab index and comes after
// it in the page, so that the others' indices, and their order, stay.
ControlRow ClassListButton() {
    ControlRow row = layout::kClassListButton;
    for (const ControlRow& other : WindowControls())
        if (std::string_view(other.name) == layout::kClassListFocusAfter)
            row.tabIndex = other.tabIndex;
    return row;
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
            writer.control(row, start, kWindowBackground);
            continue;
        }
        writer.openPanel(row);
        for (const PanelContents& panel : PanelTables())
            if (std::string_view(panel.panel) == row.name)
                for (const ControlRow& inside : panel.controls)
                    writer.control(inside, start, row.background.rgb);
        writer.closePanel();
    }
    writer.control(ClassListButton(), start, kWindowBackground);
    std::ofstream out(argv[1], std::ios::binary);
    out << Page(writer);
    return out.good() ? 0 : 1;
}
