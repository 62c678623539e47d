// WASI has no signals: a run ends by returning, and every file it has not
// put in place goes with the object that made it. Its standard
// descriptors are those the host gives.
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
