#pragma once

// Memory that cannot be had ends the run as std::bad_alloc, which main
// tells, the unwinding removing what was being written. A build without
// exceptions (the page's WebAssembly) stops there instead, as its own
// failed allocations do, and the page tells it.

#include <cstdlib>
#include <new>

namespace classlist {

[[noreturn]] inline void OutOfMemory() {
#if __cpp_exceptions
    throw std::bad_alloc();
#else
    std::abort();
#endif
}

}  // namespace classlist
