#pragma once

// Helpers shared by the window tests: the application started as the
// program starts it, a fresh window, shown and active, and typed access to
// its controls by their names.

#include "qt/application.h"
#include "qt/main_window.h"
#include "tests/usual_scale.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kestavo::testing {

// The application as the program has it, at 96 dots per inch as QTEST_MAIN
// sets it, so that the layout's pixels are those of its design.
class TestApplication : public QApplication {
  public:
    TestApplication(int& argc, char** argv) : QApplication(argc, argv) {
        setAttribute(Qt::AA_Use96Dpi, true);
        PrepareApplication();
    }
};

inline std::unique_ptr<MainWindow> ShowWindow() {
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->activateWindow();
    // Wayland leaves activation to the compositor: there the window is ready once shown.
    const bool activates = !QGuiApplication::platformName().startsWith(u"wayland");
    if (!(activates ? QTest::qWaitForWindowActive(window.get())
                    : QTest::qWaitForWindowExposed(window.get())))
        qWarning("window did not become ready");
    return window;
}

template <class Widget = QWidget>
Widget* Find(const QWidget& window, const char* name) {
    return window.findChild<Widget*>(QString::fromLatin1(name));
}

// The result labels in the window's reading order, top to bottom: grade,
// CGPA, percentage, class, comment.
inline const char* const kResultLabels[] = {"lblYourGrdRes", "lblCGPARes", "lblMrkPercentRes",
                                            "lblClassRes", "lblGrdComRes"};

// Runs `open`, which shows a modal box, while a timer started beforehand
// hands the box to `examineAndClose` and closes it; a deadline closes any box that
// is still open, so that no test can hang on one.
inline bool WithModalBox(const std::function<void()>& open,
                         const std::function<void(QMessageBox&)>& examineAndClose) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && !seen) {
            seen = true;
            examineAndClose(*box);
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

// A main() for a suite of window tests.
#define KESTAVO_WINDOW_TEST_MAIN(TestClass)                        \
    int main(int argc, char** argv) {                              \
        kestavo::testing::TestApplication application(argc, argv); \
        TestClass test;                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                 \
        return QTest::qExec(&test, argc, argv);                    \
    }

}  // namespace kestavo::testing
