#include "classlist/console_windows.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace classlist {
namespace {

// The code page to put back; 0 where none was changed.
UINT before = 0;

BOOL WINAPI PutBack(DWORD) {
    if (before != 0) ::SetConsoleOutputCP(before);
    return FALSE;  // the program ends as it would have
}

}  // namespace

bool WriteErrorConsole(std::string_view text) {
    const HANDLE console = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (console == nullptr || console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode))
        return false;
    std::fflush(stderr);  // what went before, first
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide;
    wide.reserve(std::size_t(size) + 8);
    std::wstring converted(std::size_t(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), converted.data(), size);
    for (const wchar_t c : converted) {  // Windows' line ends, as in text mode
        if (c == L'\n') wide += L'\r';
        wide += c;
    }
    for (std::size_t done = 0; done < wide.size();) {
        DWORD wrote = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(wide.size() - done, 8192));
        if (!::WriteConsoleW(console, wide.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            break;
        done += wrote;
    }
    return true;
}

Utf8Console::Utf8Console() {
    const UINT current = ::GetConsoleOutputCP();  // 0 without a console
    if (current == 0 || current == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;
    before = current;
    ::SetConsoleCtrlHandler(PutBack, TRUE);
}

Utf8Console::~Utf8Console() {
    if (before == 0) return;
    ::SetConsoleOutputCP(before);
    ::SetConsoleCtrlHandler(PutBack, FALSE);
    before = 0;
}

}  // namespace classlist
