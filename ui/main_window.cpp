#include "ui/main_window.h"

#include "ui/baked_picture.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/picture_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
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
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#define NOMINMAX  // keeps std::numeric_limits<int>::max() usable
#include <windows.h>
#endif

namespace kestavo {
namespace {

QColor TitleBarTextColour(const QPalette& palette) {
#ifdef Q_OS_WIN
    (void)palette;
    const DWORD colour = GetSysColor(COLOR_CAPTIONTEXT);
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
#else
    return palette.color(QPalette::HighlightedText);
#endif
}

// A colour of the tables; StyleDefault falls back to the given role.
QColor Resolve(const Colour& colour, const QPalette& palette, QPalette::ColorRole usual) {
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

QFont MakeFont(const FontSpec& spec, bool bold) {
    QFont font(InstalledFamily(QString::fromLatin1(spec.family)));
    font.setPointSizeF(spec.points);
    font.setBold(bold);
    return font;
}

// Assistive tools meet the window as a frame with its title, not as a
// nameless filler.
QAccessibleInterface* WindowAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String(MainWindow::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

bool TakesFocus(ControlKind kind) {
    return kind == ControlKind::TextBox || kind == ControlKind::Button ||
           kind == ControlKind::GraphicalButton || kind == ControlKind::PictureButton;
}

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

using ControlsByName = std::map<std::string_view, QWidget*>;

template <class Widget>
Widget* Control(const ControlsByName& controls, std::string_view name) {
    const auto found = controls.find(name);
    Q_ASSERT(found != controls.end());
    Widget* widget = qobject_cast<Widget*>(found->second);
    Q_ASSERT(widget != nullptr);
    return widget;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    static const bool accessible = (QAccessible::installFactory(WindowAccessibility), true);
    (void)accessible;
    RegisterFontSubstitutes();
    buildFrame();
    buildControls();
    writeDefaultThresholds();
    bindCommands();
    studioButton_->setFocus();
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kWindowBackground));
    painter.drawImage(0, 0, banner_);
}

void MainWindow::buildFrame() {
    // Desktops match the window to its desktop entry by this id (Wayland
    // shows the right icon only with it).
    QGuiApplication::setDesktopFileName(QStringLiteral(KESTAVO_APPLICATION_ID));
    setObjectName(QString::fromLatin1(kWindowName));
    setWindowTitle(tr(kWindowTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(PixelsFromTwips(kClientWidthTwips), PixelsFromTwips(kClientHeightTwips));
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

QWidget* MainWindow::buildControl(const ControlSpec& spec, QWidget* container) {
    const QString text = spec.text[0] != '\0' ? tr(spec.text) : QString();
    const QPalette& style = container->palette();
    QWidget* widget = nullptr;
    QPalette::ColorRole textRole = QPalette::WindowText;
    switch (spec.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(container);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(spec.alignment | Qt::AlignTop);
            label->setText(text);
            widget = label;
            break;
        }
        case ControlKind::TextBox: {
            auto* box = new QLineEdit(container);
            box->setMaxLength(std::numeric_limits<int>::max());  // no limit on what is typed
            box->setAlignment(spec.alignment | Qt::AlignVCenter);
            box->setText(text);
            widget = box;
            textRole = QPalette::Text;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(text, container);
            button->setAutoDefault(false);
            widget = button;
            textRole = QPalette::ButtonText;
            break;
        }
        case ControlKind::GraphicalButton:
        case ControlKind::PictureButton: {
            auto* button = new PictureButton(container);
            button->setText(text);
            button->setAutoDefault(false);
            button->setFaceColour(Resolve(spec.background, style, QPalette::Button));
            widget = button;
            textRole = QPalette::ButtonText;
            break;
        }
        case ControlKind::Panel:
            widget = new QWidget(container);
            break;
    }
    widget->setObjectName(QString::fromLatin1(spec.name));
    widget->setGeometry(PixelsFromTwips(spec.left), PixelsFromTwips(spec.top),
                        PixelsFromTwips(spec.width), PixelsFromTwips(spec.height));
    if (spec.font.family != nullptr) widget->setFont(MakeFont(spec.font, true));
    if (!TakesFocus(spec.kind)) widget->setFocusPolicy(Qt::NoFocus);

    QPalette palette = widget->palette();
    if (spec.foreground.source != Colour::Source::StyleDefault)
        palette.setColor(textRole, Resolve(spec.foreground, style, textRole));
    const bool paintsBackground =
        spec.kind == ControlKind::Label || spec.kind == ControlKind::Panel;
    if (paintsBackground && spec.background.source != Colour::Source::Transparent &&
        spec.background.source != Colour::Source::StyleDefault) {
        palette.setColor(QPalette::Window, Resolve(spec.background, style, QPalette::Window));
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
    return widget;
}

void MainWindow::buildControls() {
    ControlsByName controls;
    std::vector<std::pair<int, QWidget*>> focusStops;
    const auto build = [&](const ControlSpec& spec, QWidget* container) {
        QWidget* widget = buildControl(spec, container);
        controls.emplace(spec.name, widget);
        if (TakesFocus(spec.kind)) focusStops.emplace_back(spec.tabIndex, widget);
    };
    for (const ControlSpec& spec : WindowControls()) build(spec, this);
    for (const PanelContents& panel : PanelTables()) {
        QWidget* container = controls.at(panel.panel);
        for (const ControlSpec& spec : panel.controls) build(spec, container);
    }

    // Where neighbours overlap by a pixel, text boxes and buttons stay on top.
    for (const auto& stop : focusStops) stop.second->raise();

    // Tab follows the tab indices across the panels, and wraps at both ends.
    std::sort(focusStops.begin(), focusStops.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < focusStops.size(); ++i)
        setTabOrder(focusStops[i - 1].second, focusStops[i].second);

    for (const PictureSpec& spec : ButtonPictures()) {
        Control<PictureButton>(controls, spec.button)
            ->setPictures(
                LoadPicture(QString::fromLatin1(spec.picture), devicePixelRatioF()),
                LoadPicture(QString::fromLatin1(spec.pressedPicture), devicePixelRatioF()));
    }

    for (const AccessibleText& text : AccessibleTexts()) {
        QWidget* widget = controls.at(text.control);
        if (text.name != nullptr) widget->setAccessibleName(tr(text.name));
        if (text.description != nullptr) widget->setAccessibleDescription(tr(text.description));
    }

    markBox_ = Control<QLineEdit>(controls, "txtNum1");
    fullMarkBox_ = Control<QLineEdit>(controls, "txtNum2");
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        thresholdBoxes_[row] = Control<QLineEdit>(controls, scale.passingRows[row].thresholdBox);
    resultLabels_[Percentage] = Control<QLabel>(controls, "lblMrkPercentRes");
    resultLabels_[Grade] = Control<QLabel>(controls, "lblYourGrdRes");
    resultLabels_[Cgpa] = Control<QLabel>(controls, "lblCGPARes");
    resultLabels_[Comment] = Control<QLabel>(controls, "lblGrdComRes");
    resultLabels_[Class] = Control<QLabel>(controls, "lblClassRes");
    gradeButton_ = Control<PictureButton>(controls, "cmdGrade");
    clearButton_ = Control<QPushButton>(controls, "cmdClear");
    resetButton_ = Control<QPushButton>(controls, "cmdReset");
    outButton_ = Control<QPushButton>(controls, "cmdOut");
    studioButton_ = Control<PictureButton>(controls, "cmdTalvane");
    programmerButton_ = Control<PictureButton>(controls, "cmdMorvessa");
}

void MainWindow::writeDefaultThresholds() {
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        thresholdBoxes_[row]->setText(FromView(scale.passingRows[row].defaultLowestMark));
}

void MainWindow::bindCommands() {
    connect(gradeButton_, &QPushButton::clicked, this, &MainWindow::gradeCommand);
    connect(clearButton_, &QPushButton::clicked, this, &MainWindow::clearCommand);
    connect(resetButton_, &QPushButton::clicked, this, &MainWindow::resetCommand);
    connect(outButton_, &QPushButton::clicked, this, &MainWindow::outCommand);
    connect(studioButton_, &QPushButton::clicked, this, &MainWindow::studioInformationCommand);
    connect(programmerButton_, &QPushButton::clicked, this,
            &MainWindow::programmerInformationCommand);
}

}  // namespace kestavo
