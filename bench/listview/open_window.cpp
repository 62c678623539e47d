// Opens a class list in the window's class-list view, as `kestavo FILE`
// does, on the platform Qt is given (offscreen in the benchmark), and tells
// on standard output, one "name value" a line: the seconds until the graded
// table is shown, the longest time the event loop waited for the view (a
// timer asks every millisecond), the rows the model was asked for, and the
// memory the list added beside the file's size.
//
// usage: open_window FILE
#include "listview/class_list_session.h"
#include "qt/application.h"
#include "qt/class_list_window.h"
#include "qt/main_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

long ResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: open_window FILE\n", stderr);
        return 2;
    }
    struct stat file {};
    if (::stat(argv[1], &file) != 0) return 2;
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    kestavo::PrepareApplication();
    kestavo::MainWindow window;
    window.show();
    // The view made and shown once, on a list of one row, before the figures
    // are taken: the memory measured is the list's.
    {
        const QString warm = QDir::temp().filePath(QStringLiteral("kestavo-open-window.csv"));
        QFile small(warm);
        small.open(QIODevice::WriteOnly);
        small.write("Name,Mark\nA,1\n");
        small.close();
        window.openClassList(warm);
        while (window.classListWindow()->session().busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        QFile::remove(warm);
    }
    const long before = ResidentKib();

    // The longest gap between the ticks of a timer that wants to run every
    // millisecond: how long the window could not answer.
    QElapsedTimer clock;
    qint64 lastTick = 0, longestGap = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticks.start();
    kestavo::ClassListWindow* list = window.classListWindow();
    double shownSeconds = 0;
    QObject::connect(list, &kestavo::ClassListWindow::shown, [&] {
        if (shownSeconds == 0 && !list->session().reading())
            shownSeconds = double(clock.nsecsElapsed()) / 1e9;
    });
    window.openClassList(QString::fromLocal8Bit(argv[1]));
    while (list->session().busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    const double doneSeconds = double(clock.nsecsElapsed()) / 1e9;
    const double fileKib = double(file.st_size) / 1024;
    std::printf("rows %d\nshown_graded_s %.3f\nall_done_s %.3f\nlongest_wait_s %.3f\n",
                list->table()->model()->rowCount(), shownSeconds, doneSeconds,
                double(longestGap) / 1e9);
    std::printf("added_kept_mb %.2f\nkept_per_file %.2f\n", double(ResidentKib() - before) / 1024,
                double(ResidentKib() - before) / fileKib);
    return list->session().graded() ? 0 : 1;
}
