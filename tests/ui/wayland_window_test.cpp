// The window under a real Wayland compositor (see with_weston.sh): it can be
// maximised, restored and resized, and nothing in it moves or grows; the
// extra area shows the window's background.
#include "tests/ui/window_fixture.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <map>

using kestavo::MainWindow;
using kestavo::testing::ShowWindow;

namespace {

constexpr QSize kClientSize(329, 525);

std::map<QString, QRect> Geometries(const QWidget& window) {
    std::map<QString, QRect> geometries;
    for (const QWidget* control : window.findChildren<QWidget*>())
        geometries[control->objectName()] = control->geometry();
    return geometries;
}

}  // namespace

class WaylandWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), u"wayland");
        // Compositors match the window to its desktop entry by this id.
        QCOMPARE(QGuiApplication::desktopFileName(), u"example.morvessa.Kestavo");
    }
    void init() {
        window_ = ShowWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_COMPARE(window_->size(), kClientSize);
        layout_ = Geometries(*window_);
    }
    void cleanup() { window_.reset(); }

    void maximisedRestoredAndResized();

  private:
    // Every control where it stood, and the area beyond the design's
    // client area in the window's background colour.
    void checkLayoutAndExtraArea(const char* state) {
        QCOMPARE(Geometries(*window_), layout_);
        const QImage image = window_->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        QVERIFY2(window_->width() > kClientSize.width() ||
                     window_->height() > kClientSize.height() || QByteArray(state) == "restored",
                 state);
        for (const QPoint at :
             {QPoint(window_->width() - 3, window_->height() - 3),
              QPoint(window_->width() - 3, 100), QPoint(100, window_->height() - 3)}) {
            if (at.x() < kClientSize.width() && at.y() < kClientSize.height()) continue;
            QCOMPARE(image.pixelColor((QPointF(at) * ratio).toPoint()).name(), u"#c0c0ff");
        }
    }

    std::unique_ptr<MainWindow> window_;
    std::map<QString, QRect> layout_;
};

void WaylandWindowTest::maximisedRestoredAndResized() {
    // As the decoration's maximise button asks the compositor.
    window_->showMaximized();
    QTRY_VERIFY(window_->windowState() & Qt::WindowMaximized);
    QTRY_VERIFY(window_->width() > kClientSize.width());
    QTest::qWait(300);  // frames drawn at the new size, which once ended the connection
    checkLayoutAndExtraArea("maximised");

    window_->showNormal();
    QTRY_VERIFY(!(window_->windowState() & Qt::WindowMaximized));
    QTRY_COMPARE(window_->size(), kClientSize);
    QTest::qWait(100);
    checkLayoutAndExtraArea("restored");

    window_->resize(500, 700);
    QTRY_COMPARE(window_->size(), QSize(500, 700));
    QTest::qWait(100);
    checkLayoutAndExtraArea("resized");

    // It cannot shrink below the design's client area.
    window_->resize(200, 300);
    QTest::qWait(200);
    QVERIFY(window_->width() >= kClientSize.width() && window_->height() >= kClientSize.height());
}

KESTAVO_WINDOW_TEST_MAIN(WaylandWindowTest)
#include "wayland_window_test.moc"
