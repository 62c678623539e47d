#include "qt/main_window.h"

#include "qt/announcer.h"
#include "qt/baked_picture.h"
#include "qt/control_colours.h"
#include "qt/fonts.h"
#include "qt/graphical_button.h"
#include "qt/information_box.h"
#include "qt/push_button.h"
#include "qt/text_box.h"
#include "window/layout.h"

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

namespace kestavo {
namespace {

// Where the build puts the baked pictures among Qt's resources.
QString PicturePath(const char* picture) {
    return QStringLiteral(":/pictures/") + QLatin1String(picture);
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

Qt::Alignment QtAlignment(Alignment alignment) {
    switch (alignment) {
        case Alignment::Right:
            return Qt::AlignRight;
        case Alignment::Centre:
            return Qt::AlignHCenter;
        case Alignment::Left:
            break;
    }
    return Qt::AlignLeft;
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

QString TextOf(const ControlRow& row) {
    return QString::fromUtf8(row.text);
}

// The widget of the row's kind, with its text and alignment.
QWidget* CreateWidget(const ControlRow& row, QWidget* container) {
    switch (row.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(container);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(QtAlignment(row.alignment) | Qt::AlignTop);
            label->setText(TextOf(row));
            return label;
        }
        case ControlKind::TextBox: {
            auto* box = new TextBox(container);
            box->setMaxLength(std::numeric_limits<int>::max());  // no limit on what is typed
            box->setAlignment(QtAlignment(row.alignment) | Qt::AlignVCenter);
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

// The background a control's container shows behind it.
RgbColour BackgroundBehind(const QWidget& widget) {
    return ContainerBackground(widget.parentWidget()->objectName().toStdString());
}

QWidget* BuildControl(const ControlRow& row, QWidget* container) {
    QWidget* widget = CreateWidget(row, container);
    widget->setObjectName(QString::fromLatin1(row.name));
    widget->setGeometry(PixelsFromTwips(row.left), PixelsFromTwips(row.top),
                        PixelsFromTwips(row.width), PixelsFromTwips(row.height));
    if (row.font.family != nullptr) widget->setFont(MakeFont(row.font, true));
    if (!TakesFocus(row.kind)) widget->setFocusPolicy(Qt::NoFocus);
    ApplyColours(widget, row, BackgroundBehind(*widget), container->palette());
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

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), announcer_(new Announcer(this)) {
    buildFrame();
    buildControls();
    WriteDefaultThresholds(*this);
    bindCommands();
    FindControl<QWidget>(controls_, kFirstFocus)->setFocus();
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(kWindowBackground));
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
    for (const auto& [row, widget] : rows_)
        ApplyColours(widget, *row, BackgroundBehind(*widget), widget->parentWidget()->palette());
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
    for (const char* picture : {"icon-64", "icon-128"})
        icon.addPixmap(QPixmap::fromImage(LoadPicture(PicturePath(picture), 1)));
    setWindowIcon(icon);
    banner_ = LoadPicture(PicturePath(kBannerPicture), devicePixelRatioF());
}

void MainWindow::buildControls() {
    std::vector<std::pair<int, QWidget*>> focusStops;
    const auto build = [&](const ControlRow& row, QWidget* container) {
        QWidget* widget = BuildControl(row, container);
        controls_.emplace(row.name, widget);
        rows_.emplace_back(&row, widget);
        if (TakesFocus(row.kind)) focusStops.emplace_back(row.tabIndex, widget);
    };
    for (const ControlRow& row : WindowControls()) build(row, this);
    for (const PanelContents& panel : PanelTables()) {
        QWidget* container = controls_.at(panel.panel);
        for (const ControlRow& row : panel.controls) build(row, container);
    }

    // Where neighbours overlap by a pixel, text boxes and buttons stay on top.
    for (const auto& stop : focusStops) stop.second->raise();
    SetTabOrder(std::move(focusStops));

    for (const ButtonPictures& pictures : ButtonPictureTable()) {
        FindControl<GraphicalButton>(controls_, pictures.button)
            ->setPictures(LoadPicture(PicturePath(pictures.picture), devicePixelRatioF()),
                          LoadPicture(PicturePath(pictures.pressedPicture), devicePixelRatioF()));
    }
    for (const AccessibleText& text : AccessibleTexts()) {
        QWidget* widget = controls_.at(text.control);
        if (text.name != nullptr) widget->setAccessibleName(QString::fromUtf8(text.name));
        if (text.description != nullptr)
            widget->setAccessibleDescription(QString::fromUtf8(text.description));
    }
}

void MainWindow::bindCommands() {
    for (const CommandBinding& binding : kCommandBindings)
        connect(FindControl<QAbstractButton>(controls_, binding.button.view()),
                &QAbstractButton::clicked, this,
                [this, command = binding.command] { (commands_.*command)(); });
}

std::string MainWindow::boxText(BoxName box) const {
    return FindControl<QLineEdit>(controls_, box.view())->text().toStdString();
}

// A result label's text is its accessible name, which assistive tools read
// when they review the window. Setting a box's text, empty or not, drops
// its undo history with the old text: QLineEdit::clear() would keep a
// cleared mark for Ctrl+Z, and a cleared paste in memory.
void MainWindow::setText(ControlName control, std::string_view text) {
    QWidget* widget = FindControl<QWidget>(controls_, control.view());
    if (auto* box = qobject_cast<QLineEdit*>(widget))
        box->setText(FromUtf8(text));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(FromUtf8(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(FromUtf8(text));
}

void MainWindow::beep() {
    QApplication::beep();
}

void MainWindow::announce(std::string_view text) {
    announcer_->announce(FromUtf8(text));
}

void MainWindow::showInformation(std::string_view title, std::string_view text) {
    ShowInformation(this, FromUtf8(title), FromUtf8(text));
}

void MainWindow::end() {
    QCoreApplication::exit(0);
}

}  // namespace kestavo
