#pragma once

#include "window/window_commands.h"
#include "window/window_view.h"

#include <QImage>
#include <QWidget>

#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace kestavo {

class Announcer;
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

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void buildFrame();
    void buildControls();
    void bindCommands();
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
    WindowCommands commands_{*this};
};

}  // namespace kestavo
