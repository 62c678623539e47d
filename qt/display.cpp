#include "qt/display.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QLibraryInfo>
#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestavo {
namespace {

// How long a server or a compositor may take to answer; a desktop answers
// within milliseconds.
constexpr int kAnswerMilliseconds = 3000;

// Empty when unset.
std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

// A value as it is told, on one line: printable ASCII as it is, every other
// byte as \xHH.
std::string Quoted(std::string_view value) {
    std::string quoted = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            quoted += c;
        } else {
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
            quoted += escaped.data();
        }
    }
    return quoted + '"';
}

// What trying one platform comes to, as Qt would take it: the window shown,
// the platform passed over for the next one, or the end (Qt would abort or
// wait forever there).
enum class Outcome { kShown, kPassedOver, kStopped };

struct Attempt {
    Outcome outcome = Outcome::kShown;
    std::string reason;   // why not, unless shown
    bool absent = false;  // only that there is no display of that kind
};

Attempt PassedOver(std::string reason, bool absent = false) {
    return {Outcome::kPassedOver, std::move(reason), absent};
}
Attempt Stopped(std::string reason) {
    return {Outcome::kStopped, std::move(reason), false};
}

// ---- X11 ----------------------------------------------------------------

enum class XAnswer : unsigned char { kConnected, kUnreachable, kBadName, kNoScreen, kSilent };

// xcb_connect as Qt calls it, with the screen checked as Qt checks it.
XAnswer ConnectToXServer() {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const int error = xcb_connection_has_error(connection);
    XAnswer answer = XAnswer::kConnected;
    if (error == XCB_CONN_CLOSED_PARSE_ERR)
        answer = XAnswer::kBadName;
    else if (error == XCB_CONN_CLOSED_INVALID_SCREEN)
        answer = XAnswer::kNoScreen;
    else if (error != 0)
        answer = XAnswer::kUnreachable;
    else if (screen >= xcb_setup_roots_length(xcb_get_setup(connection)))
        answer = XAnswer::kNoScreen;
    xcb_disconnect(connection);
    return answer;
}

// xcb_connect waits for the server's answer without a limit, so it runs in a
// child that is ended when the answer is late.
XAnswer AskXServer() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return XAnswer::kUnreachable;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const XAnswer answer = ConnectToXServer();
        const bool told = ::write(ends[1], &answer, 1) == 1;
        ::_exit(told ? 0 : 1);
    }
    ::close(ends[1]);
    XAnswer answer = child < 0 ? XAnswer::kUnreachable : XAnswer::kSilent;
    pollfd told{ends[0], POLLIN, 0};
    if (child > 0 && ::poll(&told, 1, kAnswerMilliseconds) == 1) {
        if (::read(ends[0], &answer, 1) != 1) answer = XAnswer::kUnreachable;
    }
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::close(ends[0]);
    return answer;
}

Attempt TryXServer() {
    const std::string_view display = Environment("DISPLAY");
    if (display.empty()) return PassedOver("DISPLAY is not set", true);
    const std::string named = "DISPLAY=" + Quoted(display);
    switch (AskXServer()) {
        case XAnswer::kConnected:
            return {};
        case XAnswer::kUnreachable:
            return PassedOver("no X server at " + named, true);
        case XAnswer::kBadName:
            return PassedOver(named + " is not the name of an X display");
        case XAnswer::kNoScreen:
            return PassedOver("the X server at " + named + " has no such screen");
        case XAnswer::kSilent:
            break;
    }
    return Stopped("the X server at " + named + " does not answer");
}

// ---- Wayland ------------------------------------------------------------

// A descriptor handed over as libwayland-client reads it: a whole decimal
// number (strtol's), here also one of an open socket.
Attempt TryHandedSocket(const char* handed) {
    errno = 0;
    char* end = nullptr;
    const long fd = std::strtol(handed, &end, 10);
    struct stat status {};
    const bool whole = errno == 0 && end != handed && *end == '\0';
    if (whole && fd >= 0 && fd <= INT_MAX && ::fstat(int(fd), &status) == 0 &&
        S_ISSOCK(status.st_mode))
        return {};
    return PassedOver("WAYLAND_SOCKET=" + Quoted(handed) + " is not an open socket");
}

// As libwayland-client names the compositor's socket: WAYLAND_DISPLAY
// (wayland-0 when unset), under XDG_RUNTIME_DIR unless it is a path.
std::string CompositorSocketPath() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr) name = "wayland-0";
    if (name[0] == '/') return name;
    const std::string_view runtime = Environment("XDG_RUNTIME_DIR");
    if (!runtime.starts_with('/')) return {};
    return std::string(runtime) + "/" + name;
}

enum class CompositorAnswer { kAnswers, kAbsent, kSilent };

// A connect bounded by the send timeout (a listening socket whose backlog is
// full makes it wait), then wl_display.sync, whose callback any compositor
// sends at once.
CompositorAnswer AskCompositor(int fd, const sockaddr_un& address) {
    const timeval limit{kAnswerMilliseconds / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno == EAGAIN || errno == EINPROGRESS ? CompositorAnswer::kSilent
                                                       : CompositorAnswer::kAbsent;
    const std::array<std::uint32_t, 3> sync{1, 12u << 16, 2};
    if (::send(fd, sync.data(), sizeof sync, MSG_NOSIGNAL) != ssize_t(sizeof sync))
        return CompositorAnswer::kSilent;
    pollfd reply{fd, POLLIN, 0};
    std::array<char, 64> bytes{};
    const bool answered = ::poll(&reply, 1, kAnswerMilliseconds) == 1 &&
                          ::recv(fd, bytes.data(), bytes.size(), MSG_DONTWAIT) > 0;
    return answered ? CompositorAnswer::kAnswers : CompositorAnswer::kSilent;
}

Attempt TryCompositorSocket() {
    const std::string path = CompositorSocketPath();
    if (path.empty()) return PassedOver("XDG_RUNTIME_DIR is not set", true);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return PassedOver("the Wayland socket path " + Quoted(path) + " is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const CompositorAnswer answer = fd < 0 ? CompositorAnswer::kAbsent : AskCompositor(fd, address);
    if (fd >= 0) ::close(fd);
    if (answer == CompositorAnswer::kAnswers) return {};
    if (answer == CompositorAnswer::kAbsent)
        return PassedOver("no Wayland compositor at " + Quoted(path), true);
    return Stopped("the Wayland compositor at " + Quoted(path) + " does not answer");
}

Attempt TryWaylandCompositor(std::string_view) {
    if (const char* handed = std::getenv("WAYLAND_SOCKET")) return TryHandedSocket(handed);
    return TryCompositorSocket();
}

Attempt TryX(std::string_view) {
    return TryXServer();
}

// ---- Devices ------------------------------------------------------------

bool OpensForDrawing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool GraphicsCardThere() {
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", failed)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("card") && OpensForDrawing(entry.path().string())) return true;
    }
    return false;
}

bool FrameBufferThere(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    fb_var_screeninfo screen{};
    const bool answers = ::ioctl(fd, FBIOGET_VSCREENINFO, &screen) == 0;
    ::close(fd);
    return answers;
}

// The frame buffer a platform's arguments name (fb=/dev/fbN), /dev/fb0 by
// default.
std::string FrameBufferPath(std::string_view arguments) {
    std::string path = "/dev/fb0";
    while (!arguments.empty()) {
        const std::string_view argument = arguments.substr(0, arguments.find(':'));
        if (argument.starts_with("fb=")) path = argument.substr(3);
        arguments.remove_prefix(std::min(arguments.size(), argument.size() + 1));
    }
    return path;
}

Attempt TryGraphicsCard(std::string_view) {
    if (GraphicsCardThere()) return {};
    return Stopped("the eglfs platform finds no graphics card (/dev/dri/card*) to draw on");
}

Attempt TryFrameBuffer(std::string_view platform, std::string_view arguments) {
    const std::string_view drm = Environment("QT_QPA_FB_DRM");
    if (platform == "linuxfb" && !drm.empty() && drm != "0") {
        if (GraphicsCardThere()) return {};
        return Stopped("the linuxfb platform finds no graphics card (/dev/dri/card*) to draw on");
    }
    const std::string path = FrameBufferPath(arguments);
    if (FrameBufferThere(path)) return {};
    return Stopped("the " + std::string(platform) + " platform finds no frame buffer at " +
                   Quoted(path));
}

Attempt TryLinuxFb(std::string_view arguments) {
    return TryFrameBuffer("linuxfb", arguments);
}
Attempt TryMinimalEgl(std::string_view) {
    return TryFrameBuffer("minimalegl", {});
}
Attempt TryVulkanDisplay(std::string_view) {
    return Stopped("the vkkhrdisplay platform shows Vulkan surfaces only, not a window");
}
Attempt NeedsNothing(std::string_view) {
    return {};
}

// ---- Platforms ----------------------------------------------------------

// Qt's own platform plugins, by the name Qt knows each by, and what each
// needs to show the window.
struct Platform {
    std::string_view name;
    std::string_view file;
    Attempt (*attempt)(std::string_view arguments);
};

constexpr std::array kPlatforms{
    Platform{"xcb", "libqxcb.so", TryX},
    Platform{"wayland", "libqwayland-generic.so", TryWaylandCompositor},
    Platform{"wayland-egl", "libqwayland-egl.so", TryWaylandCompositor},
    Platform{"wayland-xcomposite-egl", "libqwayland-xcomposite-egl.so", TryWaylandCompositor},
    Platform{"wayland-xcomposite-glx", "libqwayland-xcomposite-glx.so", TryWaylandCompositor},
    Platform{"offscreen", "libqoffscreen.so", NeedsNothing},
    Platform{"minimal", "libqminimal.so", NeedsNothing},
    Platform{"vnc", "libqvnc.so", NeedsNothing},
    Platform{"eglfs", "libqeglfs.so", TryGraphicsCard},
    Platform{"linuxfb", "libqlinuxfb.so", TryLinuxFb},
    Platform{"minimalegl", "libqminimalegl.so", TryMinimalEgl},
    Platform{"vkkhrdisplay", "libqvkkhrdisplay.so", TryVulkanDisplay},
};

// Where Qt looks for platform plugins.
std::vector<std::string> PluginDirectories() {
    std::vector<std::string> directories;
    if (const std::string_view own = Environment("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.empty())
        directories.emplace_back(own);
    std::string_view paths = Environment("QT_PLUGIN_PATH");
    while (!paths.empty()) {
        const std::string_view path = paths.substr(0, paths.find(':'));
        if (!path.empty()) directories.push_back(std::string(path) + "/platforms");
        paths.remove_prefix(std::min(paths.size(), path.size() + 1));
    }
    directories.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                          "/platforms");
    return directories;
}

bool Installed(std::string_view file) {
    std::error_code failed;
    return std::ranges::any_of(PluginDirectories(), [&](const std::string& directory) {
        return std::filesystem::exists(directory + "/" + std::string(file), failed);
    });
}

// Qt takes the name before the first ':' and compares it in lower case.
std::string PlatformName(std::string_view entry) {
    std::string name(entry.substr(0, entry.find(':')));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

Attempt TryPlatform(std::string_view entry) {
    const std::string name = PlatformName(entry);
    const std::string_view arguments =
        entry.size() > name.size() ? entry.substr(name.size() + 1) : std::string_view();
    const auto* platform = std::ranges::find(kPlatforms, std::string_view(name), &Platform::name);
    if (platform == kPlatforms.end())
        return PassedOver("QT_QPA_PLATFORM names " + Quoted(name) + ", which is no Qt platform");
    if (!Installed(platform->file))
        return PassedOver("the Qt platform " + Quoted(name) + " is not installed");
    return platform->attempt(arguments);
}

// The platforms Qt tries, in order: QT_QPA_PLATFORM, else Wayland first
// where a Wayland display is named or the session is one, and X11.
std::string PlatformList() {
    const std::string_view asked = Environment("QT_QPA_PLATFORM");
    if (!asked.empty()) return std::string(asked);
    const bool wayland =
        std::getenv("WAYLAND_DISPLAY") != nullptr || Environment("XDG_SESSION_TYPE") == "wayland";
    return wayland ? "wayland;xcb" : "xcb";
}

// Qt splits the list at ';' and skips empty parts and empty names.
std::vector<std::string_view> PlatformEntries(std::string_view list) {
    std::vector<std::string_view> entries;
    while (!list.empty()) {
        const std::string_view entry = list.substr(0, list.find(';'));
        if (!entry.empty() && !entry.starts_with(':')) entries.push_back(entry);
        list.remove_prefix(std::min(list.size(), entry.size() + 1));
    }
    return entries;
}

std::string Message(const std::vector<Attempt>& attempts, std::string_view list) {
    if (attempts.empty())
        return "kestavo: cannot show the window: QT_QPA_PLATFORM=" + Quoted(list) +
               " names no platform";
    if (std::ranges::all_of(attempts, &Attempt::absent)) return kNoDisplayMessage;
    std::vector<std::string> reasons;
    for (const Attempt& attempt : attempts)
        if (std::ranges::find(reasons, attempt.reason) == reasons.end())
            reasons.push_back(attempt.reason);
    std::string message = "kestavo: cannot show the window: ";
    for (std::size_t i = 0; i < reasons.size(); ++i) message += (i == 0 ? "" : "; ") + reasons[i];
    return message;
}

}  // namespace

std::expected<void, std::string> CheckDisplay() {
    const std::string list = PlatformList();
    std::vector<Attempt> attempts;
    for (const std::string_view entry : PlatformEntries(list)) {
        Attempt attempt = TryPlatform(entry);
        if (attempt.outcome == Outcome::kShown) return {};
        const bool last = attempt.outcome == Outcome::kStopped;
        attempts.push_back(std::move(attempt));
        if (last) break;
    }
    return std::unexpected(Message(attempts, list));
}

}  // namespace kestavo
