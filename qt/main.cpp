/*
 * Turns the command line into either an exit status or a running window. Parse settles what can
 * end the program early, so help and usage errors are answered before the display is checked or a
 * QApplication exists. main then checks the display, builds the application and the window, opens
 * the list if one was given, and hands control to the event loop.
 */
#include "qt/application.h"
#include "qt/display.h"
#include "qt/main_window.h"

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr char kUsage[] =
    "Usage: kestavo [FILE]\n"
    "Opens the grading window; with FILE, a class list (CSV, .xlsx or .ods), it grades the\n"
    "whole class in the class-list view beside it.\n";

struct CommandLine {
    std::optional<QString> list;
    std::optional<int> ended;  // the exit status where the program ends here
};

// The program takes one class list at most, and --help; Qt is handed the
// program's name alone.
CommandLine Parse(int argc, char** argv) {
    CommandLine line;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!optionsEnd && std::strcmp(argument, "--") == 0) {
            optionsEnd = true;
        } else if (!optionsEnd &&
                   (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)) {
            std::fputs(kUsage, stdout);
            line.ended = 0;
            return line;
        } else if (!optionsEnd && argument[0] == '-' && argument[1] != '\0') {
            std::fprintf(stderr, "kestavo: unknown option %s\n%s", argument, kUsage);
            line.ended = 2;
            return line;
        } else if (line.list) {
            std::fprintf(stderr, "kestavo: one class list at a time, not %s as well\n%s", argument,
                         kUsage);
            line.ended = 2;
            return line;
        } else {
            // A lone "-" and whatever follows "--" arrive here too, so a file whose name starts
            // with a dash can be given as "kestavo -- -list.csv".
            line.list = QString::fromLocal8Bit(argument);
        }
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = Parse(argc, argv);
    if (line.ended) return *line.ended;
    if (const auto shown = kestavo::CheckDisplay(); !shown) {
        std::fputs(shown.error().c_str(), stderr);
        std::fputc('\n', stderr);
        return 1;
    }
    // QApplication keeps references to the count and the array, so both must outlive it; declared
    // before it in main, they do.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    kestavo::PrepareApplication();
    kestavo::MainWindow window;
    window.show();
    window.activateWindow();
    if (line.list) window.openClassList(*line.list);
    return application.exec();
}
