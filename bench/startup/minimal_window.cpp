// The yardstick for the window's start-up: a minimal Qt program that shows
// one label in a window of the same size and background colour.
#include <QApplication>
#include <QLabel>
#include <QPalette>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Kestavo"));
    window.setFixedSize(329, 525);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xFF));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.show();
    return application.exec();
}
