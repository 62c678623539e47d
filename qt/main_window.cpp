#include "qt/main_window.h"

#include "grading/grade_scale.h"
#include "listview/class_list_session.h"
#include "qt/announcer.h"
#include "qt/baked_picture.h"
#include "qt/class_list_window.h"
#include "qt/control_colours.h"
#include "qt/fonts.h"
#include "qt/graphical_button.h"
#include "qt/information_box.h"
#include "qt/push_button.h"
#include "qt/text_box.h"
#include "window/layout.h"
#include "window/results.h"
#include "window/window_texts.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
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

QFont MakeFont(const FontChoice& choice, bool bold, double zoom) {
    QFont font(InstalledFamily(QString::fromLatin1(choice.family)));
    font.setPointSizeF(choice.points * zoom);
    font.setBold(bold);
    return font;
}

// Twips to logical pixels at a zoom: the design's pixels at 1.
int Pixels(int twips, double zoom) {
    return PixelsFromTwips(int(std::lround(twips * zoom)));
}

QSize ClientSize(double zoom) {
    return {Pixels(kClientWidthTwips, zoom), Pixels(kClientHeightTwips, zoom)};
}

bool IsResult(std::string_view name) {
    return std::any_of(kResultRows.begin(), kResultRows.end(),
                       [name](const ResultRow& row) { return row.label.view() == name; });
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
            // A result may be selected with the mouse (and copied from its
            // menu); the label takes no focus for it.
            if (IsResult(row.name)) {
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                label->setContextMenuPolicy(Qt::DefaultContextMenu);
            }
            return label;
        }
        case ControlKind::TextBox: {
            auto* box = new TextBox(container);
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
    if (!TakesFocus(row.kind)) widget->setFocusPolicy(Qt::NoFocus);
    ApplyColours(widget, row, BackgroundBehind(*widget), container->palette());
    return widget;
}

// The row's place and font at a zoom.
void PlaceControl(QWidget* widget, const ControlRow& row, double zoom) {
    widget->setGeometry(Pixels(row.left, zoom), Pixels(row.top, zoom), Pixels(row.width, zoom),
                        Pixels(row.height, zoom));
    if (row.font.family != nullptr) widget->setFont(MakeFont(row.font, true, zoom));
}

// Where a control stands in the tab order: by its tab index, the class-list
// button right after the control it follows.
int FocusKey(const ControlRow& row) {
    if (row.name != std::string_view(layout::kClassListButton.name)) return 2 * row.tabIndex;
    return 2 * FindRow(layout::kClassListFocusAfter)->tabIndex + 1;
}

// The first local file among dropped URLs.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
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
void WithApplicationFont(const QFont& font, Build build) {
    const QFont kept = QApplication::font();
    QApplication::setFont(font);
    build();
    QApplication::setFont(kept);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), announcer_(new Announcer(this)) {
    zoom_ = fittingZoom(QSize(0, 0));
    buildFrame();
    WithApplicationFont(font(), [this] {
        buildControls();
        layOut();
    });
    WriteDefaultThresholds(*this);
    bindCommands();
    bindClassList();
    FindControl<QWidget>(controls_, kFirstFocus)->setFocus();
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(kWindowBackground));
    const QSizeF banner = banner_.deviceIndependentSize() * zoom_;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ != 1);
    painter.drawImage(QRectF(QPointF(0, 0), banner), banner_);
}

// A theme changed while the program runs (a desktop's dark mode switched on,
// say): the colours that follow it, and the readable pairs, are taken again.
// Shown, and moved to another screen, the window fits the screen it is on,
// with its frame as the desktop has drawn it.
bool MainWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::ApplicationPaletteChange:
            recolour();
            break;
        case QEvent::Show:
            if (windowHandle() != nullptr && !watchingScreen_) {
                watchingScreen_ = true;
                connect(windowHandle(), &QWindow::screenChanged, this, [this] { refit(); });
            }
            QTimer::singleShot(0, this, [this] { refit(); });
            break;
        default:
            break;
    }
    return handled;
}

// The most of the design's size that the screen's available area holds,
// frame included; never more than the design's own.
double MainWindow::fittingZoom(QSize frame) const {
    const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shownOn == nullptr) return 1;
    const QSize available = shownOn->availableGeometry().size() - frame;
    const QSize design = ClientSize(1);
    const double zoom = std::min({1.0, double(available.width()) / design.width(),
                                  double(available.height()) / design.height()});
    return zoom > 0 ? zoom : 1;
}

void MainWindow::refit() {
    const QSize frame = (frameGeometry().size() - size()).expandedTo(QSize(0, 0));
    const double zoom = fittingZoom(frame);
    if (zoom == zoom_) return;
    zoom_ = zoom;
    layOut();
}

double MainWindow::zoom() const {
    return zoom_;
}

void MainWindow::layOut() {
    for (const auto& [row, widget] : rows_) PlaceControl(widget, *row, zoom_);
    for (const ButtonPictures& pictures : ButtonPictureTable())
        FindControl<GraphicalButton>(controls_, pictures.button)->setPictureScale(zoom_);
    setFont(MakeFont(kWindowDefaultFont, false, zoom_));
    const QSize client = ClientSize(zoom_);
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        setMinimumSize(client);
        resize(client);
    } else {
        setFixedSize(client);
    }
    update();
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
    // On a screen too small for it, the whole window is scaled down to fit
    // (layOut), so that nothing of it lies past the screen.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (QGuiApplication::platformName().startsWith(u"wayland"))
        setWindowFlags(flags | Qt::WindowMaximizeButtonHint);
    else
        setWindowFlags(flags);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(MakeFont(kWindowDefaultFont, false, zoom_));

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
        if (TakesFocus(row.kind)) focusStops.emplace_back(FocusKey(row), widget);
    };
    for (const ControlRow& row : WindowControls()) build(row, this);
    for (const PanelContents& panel : PanelTables()) {
        QWidget* container = controls_.at(panel.panel);
        for (const ControlRow& row : panel.controls) build(row, container);
    }
    build(layout::kClassListButton, this);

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
    controls_.at(layout::kClassListText.control)
        ->setAccessibleDescription(QString::fromUtf8(layout::kClassListText.description));
}

// Each button runs its command; Enter in a box presses the default button,
// and Ctrl+C anywhere but in a box (a box copies its own selection) copies
// the results.
void MainWindow::bindCommands() {
    for (const CommandBinding& binding : kCommandBindings)
        connect(FindControl<QAbstractButton>(controls_, binding.button.view()),
                &QAbstractButton::clicked, this,
                [this, command = binding.command] { (commands_.*command)(); });
    auto* defaultButton = FindControl<QPushButton>(controls_, kDefaultButton.view());
    defaultButton->setDefault(true);
    for (const auto& [row, widget] : rows_)
        if (auto* box = qobject_cast<TextBox*>(widget))
            connect(box, &QLineEdit::returnPressed, defaultButton, &QAbstractButton::click);
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, &MainWindow::copyResults);
}

void MainWindow::bindClassList() {
    setAcceptDrops(true);
    connect(FindControl<QAbstractButton>(controls_, layout::kClassListButton.name),
            &QAbstractButton::clicked, this, &MainWindow::showClassList);
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, &MainWindow::showClassList);
    // The list is graded again with the boxes' lowest marks as they stand.
    for (const grading::GradeRow& row : grading::GetGradeScale().passingRows)
        connect(FindControl<QLineEdit>(controls_, row.thresholdBox), &QLineEdit::textChanged, this,
                [this] {
                    if (classList_) classList_->thresholdsChanged();
                });
}

ClassListWindow* MainWindow::classList() {
    if (!classList_) {
        classList_ = new ClassListWindow(
            [this] {
                listview::Thresholds texts;
                const auto& rows = grading::GetGradeScale().passingRows;
                for (std::size_t i = 0; i < rows.size(); ++i)
                    texts[i] = FindControl<QLineEdit>(controls_, rows[i].thresholdBox)
                                   ->text()
                                   .toStdString();
                return texts;
            },
            this);
    }
    return classList_;
}

ClassListWindow* MainWindow::classListWindow() const {
    return classList_;
}

void MainWindow::openClassList(const QString& path) {
    classList()->openFile(path);
}

void MainWindow::showClassList() {
    ClassListWindow* window = classList();
    window->show();
    window->raise();
    window->activateWindow();
    if (!window->session().hasList() && !window->session().busy()) window->chooseFile();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    openClassList(path);
}

void MainWindow::copyResults() {
    std::array<std::string, kResultCount> shown;
    for (std::size_t row = 0; row < kResultCount; ++row)
        shown[row] =
            FindControl<QLabel>(controls_, kResultRows[row].label.view())->text().toStdString();
    const std::string lines = ResultLines(shown, "\n");
    if (lines.empty()) {
        announce(kNothingToCopyAnnouncement);
        return;
    }
    QGuiApplication::clipboard()->setText(FromUtf8(lines));
    announce(kCopiedAnnouncement);
}

std::string MainWindow::boxText(BoxName box) const {
    return FindControl<QLineEdit>(controls_, box.view())->text().toStdString();
}

// A result label's text, spoken (SpokenText), is its accessible name, which
// assistive tools read when they review the window. Setting a box's text, empty or not, drops
// its undo history with the old text: QLineEdit::clear() would keep a
// cleared mark for Ctrl+Z, and a cleared paste in memory.
void MainWindow::setText(ControlName control, std::string_view text) {
    QWidget* widget = FindControl<QWidget>(controls_, control.view());
    if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        box->setText(FromUtf8(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // Assistive tools are handed the grades' signs as words.
        label->setAccessibleName(FromUtf8(SpokenText(text)));
        label->setText(FromUtf8(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget))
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
