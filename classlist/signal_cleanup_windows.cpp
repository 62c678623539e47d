// Windows removes the output's hidden file itself when the program ends
// without putting it in place (it is marked for deletion while written),
// and has no signals to catch for it; its standard descriptors are the
// console's or those it was given.
#include "classlist/signal_cleanup.h"
#include "classlist/standard_descriptors.h"

namespace classlist {

SignalCleanup::SignalCleanup() = default;
SignalCleanup::~SignalCleanup() = default;
RemovalOnSignal::RemovalOnSignal(int, std::string_view) {}
RemovalOnSignal::~RemovalOnSignal() = default;
SignalsHeld::SignalsHeld() = default;
SignalsHeld::~SignalsHeld() = default;

bool OpenStandardDescriptors() {
    return true;
}

bool StandardOutputClosed() {
    return false;
}

}  // namespace classlist
