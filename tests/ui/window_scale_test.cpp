// The window on a screen too small for it, as a scale factor of 2 makes a
// 1280 x 1024 screen: scaled down to fit the screen's available area, with
// its layout kept, nothing of it past the screen.
#include "qt/graphical_button.h"
#include "tests/ui/window_fixture.h"

#include <QScreen>
#include <QTest>

#include <cmath>

using kestavo::ControlRow;
using kestavo::MainWindow;
using kestavo::testing::Find;
using kestavo::testing::ShowWindow;

namespace {

// A length of the design, in twips, at the window's zoom: within a pixel.
bool Near(int pixels, int twips, double zoom) {
    return std::abs(pixels - twips * zoom / 15) <= 1;
}

}  // namespace

class WindowScaleTest : public QObject {
    Q_OBJECT

  private slots:
    void fitsTheScreenWithItsLayoutKept();
};

void WindowScaleTest::fitsTheScreenWithItsLayoutKept() {
    auto window = ShowWindow();
    const QRect available = window->screen()->availableGeometry();
    QTRY_VERIFY2(window->frameGeometry().height() <= available.height(),
                 qPrintable(QStringLiteral("%1 px high on %2")
                                .arg(window->frameGeometry().height())
                                .arg(available.height())));
    QVERIFY(window->frameGeometry().width() <= available.width());
    const double zoom = window->zoom();
    QVERIFY2(zoom < 1, qPrintable(QString::number(zoom)));
    // As large as the screen allows: it touches the available area's height
    // or width, within a pixel.
    QVERIFY(window->frameGeometry().height() >= available.height() - 2 ||
            window->frameGeometry().width() >= available.width() - 2);
    QVERIFY(Near(window->width(), kestavo::kClientWidthTwips, zoom));
    QVERIFY(Near(window->height(), kestavo::kClientHeightTwips, zoom));
    QCOMPARE(window->minimumSize(), window->maximumSize());

    // Every control where the design puts it, at the zoom, and inside its
    // container, with its font scaled alike.
    const auto check = [&](const ControlRow& row) {
        QWidget* widget = Find(*window, row.name);
        QVERIFY2(widget != nullptr, row.name);
        const QRect place = widget->geometry();
        QVERIFY2(Near(place.x(), row.left, zoom) && Near(place.y(), row.top, zoom) &&
                     Near(place.width(), row.width, zoom) && Near(place.height(), row.height, zoom),
                 row.name);
        QVERIFY2(widget->parentWidget()->rect().contains(place), row.name);
        if (row.font.family != nullptr)
            QVERIFY2(std::abs(widget->font().pointSizeF() - row.font.points * zoom) < 0.01,
                     row.name);
    };
    for (const ControlRow& row : kestavo::WindowControls()) check(row);
    for (const kestavo::PanelContents& panel : kestavo::PanelTables())
        for (const ControlRow& row : panel.controls) check(row);

    // The picture buttons whole, showing their pictures.
    const QImage image = window->grab().toImage();
    for (const char* name : {"cmdTalvane", "cmdMorvessa"}) {
        auto* button = Find<kestavo::GraphicalButton>(*window, name);
        const QRect place(button->mapTo(window.get(), QPoint()), button->size());
        QVERIFY2(window->rect().contains(place), name);
        const QColor centre =
            image.pixelColor((QPointF(place.center()) * image.devicePixelRatio()).toPoint());
        QVERIFY2(centre != button->faceColour(), qPrintable(centre.name()));
    }
}

KESTAVO_WINDOW_TEST_MAIN(WindowScaleTest)
#include "window_scale_test.moc"
