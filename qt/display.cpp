#include "qt/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace kestavo {
namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

bool XServerReachable() {
    if (Environment("DISPLAY").empty()) return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

// As libwayland-client finds its compositor: a socket handed over, or the
// one WAYLAND_DISPLAY names (wayland-0 if unset), under XDG_RUNTIME_DIR
// unless the name is a path.
bool WaylandCompositorReachable() {
    if (!Environment("WAYLAND_SOCKET").empty()) return true;
    std::string_view name = Environment("WAYLAND_DISPLAY");
    if (name.empty()) name = "wayland-0";
    std::string path(name);
    if (!name.starts_with('/')) {
        const std::string_view runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool reached =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reached;
}

// One platform of QT_QPA_PLATFORM's list, without its arguments.
bool PlatformReachable(std::string_view platform) {
    platform = platform.substr(0, platform.find(':'));
    if (platform == "xcb") return XServerReachable();
    if (platform.starts_with("wayland")) return WaylandCompositorReachable();
    return true;  // offscreen, minimal, vnc, eglfs and the like need no display of ours
}

}  // namespace

bool DisplayReachable() {
    std::string_view platforms = Environment("QT_QPA_PLATFORM");
    if (platforms.empty()) return XServerReachable() || WaylandCompositorReachable();
    for (;;) {
        const std::size_t end = platforms.find(';');
        if (PlatformReachable(platforms.substr(0, end))) return true;
        if (end == std::string_view::npos) return false;
        platforms.remove_prefix(end + 1);
    }
}

}  // namespace kestavo
