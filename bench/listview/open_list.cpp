// Opens a class list as the window's class-list view does, in steps of a
// few milliseconds, and tells what it took on standard output, one
// "name value" a line: the seconds until it is shown graded (read, its
// choices guessed as kestavo-grade takes them unasked, graded), and until
// a workbook's sheets are listed after that; the longest step; the memory
// it added (peak and kept) beside the file's size; and the rows.
//
// usage: open_list FILE [FULL-MARK]
//
// With a full mark, the list is graded out of it once it is read, as a
// teacher who types it does.
#include "listview/class_list_session.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Resident kilobytes now, and at most so far.
long ResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

long PeakKib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: open_list FILE [FULL-MARK]\n", stderr);
        return 2;
    }
    struct stat file {};
    if (::stat(argv[1], &file) != 0) return 2;
    // The code every opening runs, in memory before the figures are taken:
    // the memory measured is the list's.
    {
        listview::ClassListSession warm;
        warm.open(argv[1]);
        warm.step(std::chrono::milliseconds(0));
    }
    listview::ClassListSession session;
    const long before = ResidentKib();
    const Clock::time_point start = Clock::now();
    session.open(argv[1]);
    Clock::duration longest{};
    std::optional<Clock::time_point> shown;  // read, graded, and shown
    std::size_t steps = 0;
    for (bool done = false; !done; ++steps) {
        const Clock::time_point stepStart = Clock::now();
        done = session.step(std::chrono::milliseconds(10));
        longest = std::max(longest, Clock::now() - stepStart);
        if (!shown && session.hasList() && !session.reading()) {
            if (argc == 3) {
                listview::ListChoices choices = session.choices();
                choices.fullMark.source = listview::FullMarkChoice::Source::Number;
                choices.fullMark.number = argv[2];
                session.choose(choices);
            }
            shown = Clock::now();
        }
    }
    const Clock::time_point opened = Clock::now();
    if (!session.graded()) {
        std::fprintf(stderr, "open_list: %s\n", session.message().value_or("not graded").c_str());
        return 1;
    }
    // What the window asks of a screenful of rows.
    std::size_t texts = 0;
    for (std::size_t row = 0; row < std::min<std::size_t>(40, session.rowCount()); ++row)
        for (std::size_t column = 0; column < session.columnCount(); ++column)
            texts += session.text(row, column).size();
    const double fileKib = double(file.st_size) / 1024;
    std::printf(
        "rows %zu\nfile_mb %.2f\nshown_graded_s %.3f\nsheets_listed_s %.3f\nsteps %zu\n"
        "longest_step_s %.3f\n",
        session.rowCount(), double(file.st_size) / 1e6, Seconds(*shown - start),
        Seconds(opened - start), steps, Seconds(longest));
    std::printf("added_peak_mb %.2f\nadded_kept_mb %.2f\npeak_per_file %.2f\nkept_per_file %.2f\n",
                double(PeakKib() - before) / 1024, double(ResidentKib() - before) / 1024,
                double(PeakKib() - before) / fileKib, double(ResidentKib() - before) / fileKib);
    return texts > 0 ? 0 : 1;
}
