// What the WebAssembly build of the course totals needs beyond wasi-libc.
#include <boost/throw_exception.hpp>

#include <cstdint>
#include <cstdlib>
#include <exception>

// The build has no exceptions: where Boost would throw (a rational with a
// zero denominator, which the course totals never make), the module stops
// instead of going on with a wrong number.
namespace boost {

void throw_exception(const std::exception&) {
    std::abort();
}

void throw_exception(const std::exception&, const boost::source_location&) {
    std::abort();
}

}  // namespace boost

// Debian's compiler-rt builtins for wasm32 (the 128-bit division that
// Boost's integers use) are built with the stack protector, which
// wasi-libc does not provide.
extern "C" {
std::uintptr_t __stack_chk_guard = 0x595e9fbd94fda766u & UINTPTR_MAX;
[[noreturn]] void __stack_chk_fail() {
    std::abort();
}
}
