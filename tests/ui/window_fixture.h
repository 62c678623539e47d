#pragma once

// Helpers shared by the window tests: a fresh window, shown and active, and
// typed access to its controls by their names.

#include "ui/main_window.h"

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <memory>

namespace kestavo::testing {

inline std::unique_ptr<MainWindow> ShowWindow() {
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("window did not become active");
    return window;
}

template <class Widget = QWidget>
Widget* Find(const QWidget& window, const char* name) {
    return window.findChild<Widget*>(QString::fromLatin1(name));
}

// Twips to the nearest logical pixel, as the layout is given in twips.
constexpr int Px(int twips) {
    return (twips * 2 + 15) / 30;
}

}  // namespace kestavo::testing
