// Windows removes the output's hidden file itself when the program ends
// without putting it in place (it is marked for deletion while written),
// and has no signals to catch for it; its standard descriptors are the
// console's or those it was given.
#include "classlist/signal_cleanup.h"
#include "classlist/standard_descriptors.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace classlist {

SignalCleanup::SignalCleanup() = default;
SignalCleanup::~SignalCleanup() = default;
RemovalOnSignal::RemovalOnSignal(int, std::string_view) {}
RemovalOnSignal::~RemovalOnSignal() = default;
SignalsHeld::SignalsHeld() = default;
SignalsHeld::~SignalsHeld() = default;

// Class lists in and out byte for byte: text mode would turn "\n" into
// "\r\n" and end the input at the first Ctrl+Z. Standard error stays text,
// as Windows' own programs write it.
bool OpenStandardDescriptors() {
    for (FILE* stream : {stdin, stdout})
        if (const int fd = _fileno(stream); fd >= 0) _setmode(fd, _O_BINARY);
    return true;
}

bool StandardOutputClosed() {
    return false;
}

}  // namespace classlist
