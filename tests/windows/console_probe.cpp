// Runs a console program in a console of its own, as a user's command
// prompt does, and reads back what the console shows: its characters, not
// the bytes the program wrote.
//
//   console_probe.exe OUT CODE-PAGE PROGRAM [ARGUMENT...]
//
// The console's output code page is CODE-PAGE when the program starts.
// OUT gets, in UTF-8, "code page before: N", the console's lines without
// their trailing blanks, "code page after: N" (once the program has ended)
// and "status: N".
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(std::size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    return bytes;
}

// An argument as the C runtime splits a command line.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        quoted.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        quoted += c;
    }
    quoted.append(slashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE Open(const wchar_t* name) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherited, OPEN_EXISTING, 0, nullptr);
}

std::vector<std::wstring> ScreenLines(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(screen, &info);
    std::vector<std::wstring> lines;
    std::wstring row(std::size_t(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen, row.data(), DWORD(row.size()), COORD{0, y}, &read);
        std::wstring line = row.substr(0, read);
        line.erase(line.find_last_not_of(L' ') + 1);
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    ::FreeConsole();
    if (!::AllocConsole()) return 3;
    ::SetConsoleOutputCP(UINT(std::wcstoul(argv[2], nullptr, 10)));
    const HANDLE screen = Open(L"CONOUT$");
    const HANDLE keyboard = Open(L"CONIN$");
    // Wide enough that no message wraps.
    ::SetConsoleScreenBufferSize(screen, COORD{400, 200});
    std::wstring command = Quoted(argv[3]);
    for (int i = 4; i < argc; ++i) command += L" " + Quoted(argv[i]);
    std::string report = "code page before: " + std::to_string(::GetConsoleOutputCP()) + "\n";

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = keyboard;
    start.hStdOutput = screen;
    start.hStdError = screen;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &start, &process))
        return 4;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);

    for (const std::wstring& line : ScreenLines(screen)) report += Utf8(line) + "\n";
    report += "code page after: " + std::to_string(::GetConsoleOutputCP()) + "\n";
    report += "status: " + std::to_string(status) + "\n";
    FILE* out = ::_wfopen(argv[1], L"wb");
    if (out == nullptr) return 5;
    std::fwrite(report.data(), 1, report.size(), out);
    std::fclose(out);
    return 0;
}
