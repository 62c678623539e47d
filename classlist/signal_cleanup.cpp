#include "classlist/signal_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace classlist {
namespace {

// Every signal whose default is to end the process and that comes from
// outside: the faults of the program itself (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGTRAP, SIGSYS) are left to their handlers, a sanitizer's among
// them. SIGPIPE and SIGXFSZ end the run as they would anyway (as in every
// filter), with nothing left behind. The real-time signals follow.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2,
                                  SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                  SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    return set;
}

// A fixed list, so that the handler reads it without allocating; it is
// changed only with the signals held back.
struct Entry {
    volatile sig_atomic_t used = 0;
    int directory = -1;
    char name[NAME_MAX + 1] = {};
};
std::array<Entry, 8> gList;

// What the handlers replaced, by signal number; `installed` says which.
std::array<struct sigaction, NSIG> gReplaced{};
std::array<bool, NSIG> gInstalled{};

extern "C" void RemoveListedFilesAndEnd(int signal) {
    for (const Entry& entry : gList)
        if (entry.used) ::unlinkat(entry.directory, entry.name, 0);
    // The signal goes on to the handler this one replaced, the default one
    // (which ends the process) where there was no other. Blocked inside its
    // own handler: raised, it is delivered on unblocking.
    ::sigaction(signal, &gReplaced[std::size_t(signal)], nullptr);
    ::raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

}  // namespace

SignalCleanup::SignalCleanup() {
    struct sigaction handler {};
    handler.sa_handler = RemoveListedFilesAndEnd;
    handler.sa_mask = EndingSignals();
    const sigset_t signals = EndingSignals();
    for (int signal = 1; signal < int(gReplaced.size()); ++signal) {
        if (sigismember(&signals, signal) != 1) continue;
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        if (::sigaction(signal, &handler, &gReplaced[std::size_t(signal)]) == 0)
            gInstalled[std::size_t(signal)] = true;
    }
}

SignalCleanup::~SignalCleanup() {
    for (int signal = 1; signal < int(gReplaced.size()); ++signal) {
        if (!gInstalled[std::size_t(signal)]) continue;
        ::sigaction(signal, &gReplaced[std::size_t(signal)], nullptr);
        gInstalled[std::size_t(signal)] = false;
    }
}

RemovalOnSignal::RemovalOnSignal(int directory, std::string_view name) {
    if (name.size() >= sizeof gList[0].name) return;
    const SignalsHeld held;
    for (std::size_t slot = 0; slot < gList.size(); ++slot) {
        Entry& entry = gList[slot];
        if (entry.used) continue;
        entry.directory = directory;
        std::memcpy(entry.name, name.data(), name.size());
        entry.name[name.size()] = '\0';
        entry.used = 1;
        slot_ = int(slot);
        return;
    }
}

RemovalOnSignal::~RemovalOnSignal() {
    if (slot_ < 0) return;
    const SignalsHeld held;
    gList[std::size_t(slot_)].used = 0;
}

SignalsHeld::SignalsHeld() {
    const sigset_t signals = EndingSignals();
    ::sigprocmask(SIG_BLOCK, &signals, &before_);
}

SignalsHeld::~SignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace classlist
