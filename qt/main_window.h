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

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void buildFrame();
    void buildControls();
    void bindCommands();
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
    WindowCommands commands_{*this};
};

}  // namespace kestavo
