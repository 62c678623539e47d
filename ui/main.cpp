#include "ui/fonts.h"
#include "ui/main_window.h"

#include <QApplication>

int main(int, char** argv) {
    // The program takes no command line: Qt is handed the program name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    kestavo::FontConfigurationReader fonts;  // runs beside the application's start
    QApplication application(qtArgc, qtArgv);
    fonts.wait();
    kestavo::MainWindow window;
    window.show();
    window.activateWindow();
    return application.exec();
}
