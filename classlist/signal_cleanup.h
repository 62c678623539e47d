#pragma once

// Files removed when a signal ends the run. The library lists the files it
// has not yet put in place; `main` alone switches the removal on, with one
// SignalCleanup for the program's life, which puts the handlers it
// replaced back when it ends. On Windows, where the system removes the
// files itself (they are marked for deletion), these do nothing.

#ifndef __wasi__  // which has no signals
#include <csignal>
#endif
#include <string_view>

namespace classlist {

// While it lives, a signal that would end the process removes the listed
// files first and then goes to the handler it had before (the default one
// ends the process as the signal would have). A signal that was
// ignored when it was made stays ignored (as `nohup` and `&` set them).
class SignalCleanup {
  public:
    SignalCleanup();
    ~SignalCleanup();
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;
};

// One file on the list while it lives: `name` in the directory `directory`
// (a descriptor that stays open as long). Without a SignalCleanup nothing
// removes it on a signal; the owner removes it otherwise.
class RemovalOnSignal {
  public:
    RemovalOnSignal(int directory, std::string_view name);
    ~RemovalOnSignal();
    RemovalOnSignal(const RemovalOnSignal&) = delete;
    RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;

  private:
    int slot_ = -1;  // none where the list is full
};

// The signals that the cleanup catches, held back while it lives, so that
// a file moved into place is wholly in place or not at all when one comes.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
#if !defined(_WIN32) && !defined(__wasi__)
    sigset_t before_;
#endif
};

}  // namespace classlist
