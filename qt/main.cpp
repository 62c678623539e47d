#include "qt/application.h"
#include "qt/display.h"
#include "qt/main_window.h"

#include <QApplication>

#include <cstdio>

int main(int, char** argv) {
    if (!kestavo::DisplayReachable()) {
        std::fputs(kestavo::kNoDisplayMessage, stderr);
        std::fputc('\n', stderr);
        return 1;
    }
    // The program takes no command line: Qt is handed the program name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    kestavo::PrepareApplication();
    kestavo::MainWindow window;
    window.show();
    window.activateWindow();
    return application.exec();
}
