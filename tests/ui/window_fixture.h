#pragma once

// Helpers shared by the window tests: a fresh window, shown and active, and
// typed access to its controls by their names.

#include "ui/main_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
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

// The threshold boxes in cascade order, with the marks they start with.
inline const char* const kThresholdBoxes[] = {"txtAplus",  "txtA",      "txtAminus", "txtBplus",
                                              "txtB",      "txtBminus", "txtCplus",  "txtC",
                                              "txtCminus", "txtDplus",  "txtD"};
inline const char* const kDefaultMarks[] = {"97", "90", "87", "83", "80", "77",
                                            "73", "70", "67", "63", "60"};
inline const char* const kGradeLetters[] = {"A+", "A", "A-", "B+", "B", "B-",
                                            "C+", "C", "C-", "D+", "D"};

// The result labels in the order the grading writes them.
inline const char* const kResultLabels[] = {"lblMrkPercentRes", "lblYourGrdRes", "lblCGPARes",
                                            "lblGrdComRes", "lblClassRes"};

// Runs `open`, which shows a modal box, while a timer started beforehand
// hands the box to `inspect` and closes it; a deadline closes any box that
// is still open, so that no test can hang on one.
inline bool WithModalBox(const std::function<void()>& open,
                         const std::function<void(QMessageBox&)>& inspectAndClose) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && !seen) {
            seen = true;
            inspectAndClose(*box);
        } else if (++ticks > 500 && modal) {
            modal->close();
        }
    });
    poll.start();
    open();
    poll.stop();
    return seen;
}

// Twips to the nearest logical pixel, as the layout is given in twips.
constexpr int Px(int twips) {
    return (twips * 2 + 15) / 30;
}

}  // namespace kestavo::testing
