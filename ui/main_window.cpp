#include "ui/main_window.h"

#include "ui/announcer.h"
#include "ui/baked_picture.h"
#include "ui/fonts.h"
#include "ui/graphical_button.h"
#include "ui/layout.h"
#include "ui/push_button.h"
#include "ui/readable_colours.h"
#include "ui/text_box.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#define NOMINMAX  // keeps std::numeric_limits<int>::max() usable
#include <windows.h>
#endif

namespace kestavo {
namespace {

// The first control to hold the keyboard focus.
constexpr char kFirstFocus[] = "cmdTalvane";

// Only Windows has a colour of its own for title-bar text; elsewhere the
// palette's highlighted-text role stands in for it.
QColor TitleBarTextColour(const QPalette& palette) {
#ifdef Q_OS_WIN
    (void)palette;
    const DWORD colour = GetSysColor(COLOR_CAPTIONTEXT);
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
#else
    return palette.color(QPalette::HighlightedText);
#endif
}

// The colour a table cell names: given outright, or taken from the palette
// by its role; a cell of the style's default takes `usual`.
QColor TableColour(const Colour& colour, const QPalette& palette, QPalette::ColorRole usual) {
    switch (colour.source) {
        case Colour::Source::Rgb:
            return QColor::fromRgb(colour.rgb);
        case Colour::Source::Highlight:
            return palette.color(QPalette::Highlight);
        case Colour::Source::HighlightedText:
            return palette.color(QPalette::HighlightedText);
        case Colour::Source::TitleBarText:
            return TitleBarTextColour(palette);
        case Colour::Source::Transparent:
            return Qt::transparent;
        case Colour::Source::StyleDefault:
            break;
    }
    return palette.color(usual);
}

QFont MakeFont(const FontChoice& choice, bool bold) {
    QFont font(InstalledFamily(QString::fromLatin1(choice.family)));
    font.setPointSizeF(choice.points);
    font.setBold(bold);
    return font;
}

bool TakesFocus(ControlKind kind) {
    return kind == ControlKind::TextBox || kind == ControlKind::Button ||
           kind == ControlKind::GraphicalButton || kind == ControlKind::PictureButton;
}

// The palette roles of a kind of control's text and background.
struct KindRoles {
    QPalette::ColorRole text;
    QPalette::ColorRole background;
};

KindRoles RolesOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::TextBox:
            return {QPalette::Text, QPalette::Base};
        case ControlKind::Button:
        case ControlKind::GraphicalButton:
        case ControlKind::PictureButton:
            return {QPalette::ButtonText, QPalette::Button};
        case ControlKind::Label:
        case ControlKind::Panel:
            break;
    }
    return {QPalette::WindowText, QPalette::Window};
}

QString TextOf(const ControlRow& row) {
    return QString::fromUtf8(row.text);
}

// The widget of the row's kind, with its text and alignment.
QWidget* CreateWidget(const ControlRow& row, QWidget* container) {
    switch (row.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(container);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(row.alignment | Qt::AlignTop);
            label->setText(TextOf(row));
            return label;
        }
        case ControlKind::TextBox: {
            auto* box = new TextBox(container);
            box->setMaxLength(std::numeric_limits<int>::max());  // no limit on what is typed
            box->setAlignment(row.alignment | Qt::AlignVCenter);
            box->setText(TextOf(row));
            return box;
        }
        case ControlKind::Button: {
            auto* button = new PushButton(container);
            button->setText(TextOf(row));
            return button;
        }
        case ControlKind::GraphicalButton:
        case ControlKind::PictureButton: {
            auto* button = new GraphicalButton(container);
            button->setText(TextOf(row));
            return button;
        }
        case ControlKind::Panel:
            break;
    }
    return new QWidget(container);
}

// One side of a control's colours, its text or its background: a colour
// of the tables (fixed), or the theme's colour of a role.
struct ColourSide {
    QColor colour;
    bool fixed = false;
    QPalette::ColorRole themeRole = QPalette::NoRole;  // where a theme's colour comes from
    bool named = false;                                // the table names it, fixed or by its role
    bool replaced = false;                             // the light default's, for a readable pair
};

// The theme role a table cell names; `usual` for the style's default.
QPalette::ColorRole ThemeRole(const Colour& colour, QPalette::ColorRole usual) {
    switch (colour.source) {
        case Colour::Source::Highlight:
            return QPalette::Highlight;
        case Colour::Source::HighlightedText:
        case Colour::Source::TitleBarText:
            return QPalette::HighlightedText;
        default:
            return usual;
    }
}

ColourSide TextSide(const ControlRow& row, const QPalette& theme) {
    const QPalette::ColorRole role = ThemeRole(row.foreground, RolesOf(row.kind).text);
    return {TableColour(row.foreground, theme, role), row.foreground.source == Colour::Source::Rgb,
            role, row.foreground.source != Colour::Source::StyleDefault};
}

ColourSide BackgroundSide(const ControlRow& row, const QWidget& container) {
    const QPalette& theme = container.palette();
    const Colour::Source source = row.background.source;
    // A label that paints no background shows its container's fixed colour.
    if (row.kind == ControlKind::Label &&
        (source == Colour::Source::Transparent || source == Colour::Source::StyleDefault))
        return {theme.color(QPalette::Window), true};
    const QPalette::ColorRole role = ThemeRole(row.background, RolesOf(row.kind).background);
    return {TableColour(row.background, theme, role), source == Colour::Source::Rgb, role,
            source != Colour::Source::StyleDefault};
}

// Where one side is fixed and the other the theme's, the theme's colour
// gives way to the light default's if it makes the pair unreadable.
void MakeReadable(ColourSide& text, ColourSide& background) {
    if (text.fixed == background.fixed) return;
    ColourSide& themed = text.fixed ? background : text;
    const QColor& fixed = text.fixed ? text.colour : background.colour;
    const QColor readable = ReadableThemeColour(fixed, themed.colour, themed.themeRole);
    themed.replaced = readable != themed.colour;
    themed.colour = readable;
}

// The row's colours into the widget: its text colour, and the background of
// the controls that paint one.
void ApplyColours(QWidget* widget, const ControlRow& row, const QWidget& container) {
    ColourSide text = TextSide(row, container.palette());
    ColourSide background = BackgroundSide(row, container);
    const bool showsText = row.kind != ControlKind::Panel && row.kind != ControlKind::PictureButton;
    if (showsText) MakeReadable(text, background);

    QPalette palette = widget->palette();
    if (text.named || text.replaced) palette.setColor(RolesOf(row.kind).text, text.colour);
    if (auto* button = qobject_cast<GraphicalButton*>(widget)) {
        button->setFaceColour(background.colour);
    } else if (row.kind == ControlKind::Label || row.kind == ControlKind::Panel) {
        const bool paints = row.background.source != Colour::Source::Transparent &&
                            row.background.source != Colour::Source::StyleDefault;
        if (paints) palette.setColor(QPalette::Window, background.colour);
        widget->setAutoFillBackground(paints);
    } else if (background.replaced) {
        palette.setColor(RolesOf(row.kind).background, background.colour);
    }
    widget->setPalette(palette);
}

QWidget* BuildControl(const ControlRow& row, QWidget* container) {
    QWidget* widget = CreateWidget(row, container);
    widget->setObjectName(QString::fromLatin1(row.name));
    widget->setGeometry(PixelsFromTwips(row.left), PixelsFromTwips(row.top),
                        PixelsFromTwips(row.width), PixelsFromTwips(row.height));
    if (row.font.family != nullptr) widget->setFont(MakeFont(row.font, true));
    if (!TakesFocus(row.kind)) widget->setFocusPolicy(Qt::NoFocus);
    ApplyColours(widget, row, *container);
    return widget;
}

// Tab follows the tab indices across the panels, and wraps at both ends.
void SetTabOrder(std::vector<std::pair<int, QWidget*>> stops) {
    std::sort(stops.begin(), stops.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].second, stops[i].second);
}

template <class Widget>
Widget* FindControl(const std::map<std::string_view, QWidget*>& controls, std::string_view name) {
    const auto found = controls.find(name);
    Q_ASSERT(found != controls.end());
    Widget* widget = qobject_cast<Widget*>(found->second);
    Q_ASSERT(widget != nullptr);
    return widget;
}

// Qt's line edit lays out its empty text with the application's font before
// it takes its own, which would load a font engine that the window never
// shows (each costs a fontconfig match over every installed font): while the
// controls are built, the application's font is the window's.
template <class Build>
auto WithApplicationFont(const QFont& font, Build build) {
    const QFont kept = QApplication::font();
    QApplication::setFont(font);
    auto built = build();
    QApplication::setFont(kept);
    return built;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), announcer_(new Announcer(this)) {
    buildFrame();
    const ControlsByName controls = WithApplicationFont(font(), [this] { return buildControls(); });
    keepCommandControls(controls);
    writeDefaultThresholds();
    bindCommands(controls);
    FindControl<QWidget>(controls, kFirstFocus)->setFocus();
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kWindowBackground));
    painter.drawImage(0, 0, banner_);
}

// A theme changed while the program runs (a desktop's dark mode switched on,
// say): the colours that follow it, and the readable pairs, are taken again.
bool MainWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ApplicationPaletteChange) recolour();
    return handled;
}

void MainWindow::recolour() {
    for (const auto& [row, widget] : rows_) widget->setPalette(QPalette());
    for (const auto& [row, widget] : rows_) ApplyColours(widget, *row, *widget->parentWidget());
}

void MainWindow::buildFrame() {
    setObjectName(QString::fromLatin1(kWindowName));
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    // A Wayland compositor may maximise or tile any window, and the window
    // must then take the size it is given, so there it only keeps the
    // design's size as its least; the layout stays at the top left and the
    // rest shows the background. Elsewhere the desktop honours a fixed size.
    const QSize client(PixelsFromTwips(kClientWidthTwips), PixelsFromTwips(kClientHeightTwips));
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        setWindowFlags(flags | Qt::WindowMaximizeButtonHint);
        setMinimumSize(client);
        resize(client);
    } else {
        setWindowFlags(flags);
        setFixedSize(client);
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(MakeFont(kWindowDefaultFont, false));

    // The window's icon is the 64 x 64 image, with its double for screens of
    // device pixel ratio 2; the desktop's own icons at every size are
    // installed beside the program. Pixmaps, not files, spare a search for
    // icon-engine plugins at every start.
    QIcon icon;
    for (const char* size : {"64", "128"})
        icon.addPixmap(QPixmap::fromImage(
            LoadPicture(QStringLiteral(":/pictures/icon-") + QLatin1String(size), 1)));
    setWindowIcon(icon);
    banner_ = LoadPicture(QString::fromLatin1(kBannerPicture), devicePixelRatioF());
}

MainWindow::ControlsByName MainWindow::buildControls() {
    ControlsByName controls;
    std::vector<std::pair<int, QWidget*>> focusStops;
    const auto build = [&](const ControlRow& row, QWidget* container) {
        QWidget* widget = BuildControl(row, container);
        controls.emplace(row.name, widget);
        rows_.emplace_back(&row, widget);
        if (TakesFocus(row.kind)) focusStops.emplace_back(row.tabIndex, widget);
    };
    for (const ControlRow& row : WindowControls()) build(row, this);
    for (const PanelContents& panel : PanelTables()) {
        QWidget* container = controls.at(panel.panel);
        for (const ControlRow& row : panel.controls) build(row, container);
    }

    // Where neighbours overlap by a pixel, text boxes and buttons stay on top.
    for (const auto& stop : focusStops) stop.second->raise();
    SetTabOrder(std::move(focusStops));

    for (const ButtonPictures& pictures : ButtonPictureTable()) {
        FindControl<GraphicalButton>(controls, pictures.button)
            ->setPictures(
                LoadPicture(QString::fromLatin1(pictures.picture), devicePixelRatioF()),
                LoadPicture(QString::fromLatin1(pictures.pressedPicture), devicePixelRatioF()));
    }
    for (const AccessibleText& text : AccessibleTexts()) {
        QWidget* widget = controls.at(text.control);
        if (text.name != nullptr) widget->setAccessibleName(QString::fromUtf8(text.name));
        if (text.description != nullptr)
            widget->setAccessibleDescription(QString::fromUtf8(text.description));
    }
    return controls;
}

void MainWindow::keepCommandControls(const ControlsByName& controls) {
    markBox_ = FindControl<QLineEdit>(controls, "txtNum1");
    fullMarkBox_ = FindControl<QLineEdit>(controls, "txtNum2");
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        thresholdBoxes_[row] =
            FindControl<QLineEdit>(controls, scale.passingRows[row].thresholdBox);
    resultLabels_[Percentage] = FindControl<QLabel>(controls, "lblMrkPercentRes");
    resultLabels_[Grade] = FindControl<QLabel>(controls, "lblYourGrdRes");
    resultLabels_[Cgpa] = FindControl<QLabel>(controls, "lblCGPARes");
    resultLabels_[Comment] = FindControl<QLabel>(controls, "lblGrdComRes");
    resultLabels_[Class] = FindControl<QLabel>(controls, "lblClassRes");
    captionLabels_[Percentage] = FindControl<QLabel>(controls, "lblMrkPercent");
    captionLabels_[Grade] = FindControl<QLabel>(controls, "lblYourGrd");
    captionLabels_[Cgpa] = FindControl<QLabel>(controls, "lblCGPA");
    captionLabels_[Comment] = FindControl<QLabel>(controls, "lblGrdCom");
    captionLabels_[Class] = FindControl<QLabel>(controls, "lblClass");
}

void MainWindow::writeDefaultThresholds() {
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row) {
        const std::string_view mark = scale.passingRows[row].defaultLowestMark;
        thresholdBoxes_[row]->setText(QString::fromUtf8(mark.data(), qsizetype(mark.size())));
    }
}

void MainWindow::bindCommands(const ControlsByName& controls) {
    struct Binding {
        const char* button;
        void (MainWindow::*command)();
    };
    static constexpr Binding kBindings[] = {
        {"cmdGrade", &MainWindow::gradeCommand},
        {"cmdClear", &MainWindow::clearCommand},
        {"cmdReset", &MainWindow::resetCommand},
        {"cmdOut", &MainWindow::outCommand},
        {"cmdTalvane", &MainWindow::studioInformationCommand},
        {"cmdMorvessa", &MainWindow::programmerInformationCommand},
    };
    for (const Binding& binding : kBindings)
        connect(FindControl<QAbstractButton>(controls, binding.button), &QAbstractButton::clicked,
                this, binding.command);
}

}  // namespace kestavo
