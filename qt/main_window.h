#pragma once

#include "window/window_commands.h"
#include "window/window_view.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace kestavo {

class Announcer;
class ClassListWindow;
struct ControlRow;

// The one window: its panels, labels, text boxes and buttons as laid out in
// the layout tables (window/layout.h), and the Qt view that the commands
// behind its six buttons (window/window_commands.h) work on.
class MainWindow : public QWidget, private WindowView {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The share of the design's size the window is shown at: 1, or less
    // where the screen's available area is too small for it.
    double zoom() const;

    // The class-list view, on the list at `path` (the command line's, a
    // dropped file's), graded with the scale in the eleven boxes.
    void openClassList(const QString& path);
    // The class-list view, asking for a list where it shows none ("Class
    // list…", Ctrl+O).
    void showClassList();
    // The class-list view, where it has been opened.
    ClassListWindow* classListWindow() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildFrame();
    void buildControls();
    void bindCommands();
    // The ways to the class-list view: its button, Ctrl+O, a dropped file.
    void bindClassList();
    ClassListWindow* classList();
    // Every control's place and font, the pictures and the window's size at
    // the zoom.
    void layOut();
    // The zoom again, for the screen and the frame as they are now.
    void refit();
    double fittingZoom(QSize frame) const;
    // Ctrl+C: the results as lines onto the clipboard.
    void copyResults();
    // The colours of the tables again, from the theme as it is now.
    void recolour();

    // What the commands ask of the window.
    std::string boxText(BoxName box) const override;
    void setText(ControlName control, std::string_view text) override;
    void beep() override;
    void announce(std::string_view text) override;
    void showInformation(std::string_view title, std::string_view text) override;
    void end() override;

    QImage banner_;
    // Each control with its row, containers before what they hold.
    std::vector<std::pair<const ControlRow*, QWidget*>> rows_;
    std::map<std::string_view, QWidget*> controls_;
    Announcer* announcer_ = nullptr;
    double zoom_ = 1;
    bool watchingScreen_ = false;
    QPointer<ClassListWindow> classList_;
    WindowCommands commands_{*this};
};

}  // namespace kestavo
