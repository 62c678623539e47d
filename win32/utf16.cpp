#include "win32/utf16.h"

#include <windows.h>

#include <climits>

namespace kestavo::win32 {

// Each call converts at most INT_MAX units; a longer text goes in pieces
// that end on whole characters (a UTF-8 character never starts with
// 10xxxxxx, a UTF-16 pair never with a low surrogate).
std::wstring Utf16(std::string_view utf8) {
    std::wstring out;
    while (!utf8.empty()) {
        std::size_t take = utf8.size() < INT_MAX ? utf8.size() : std::size_t(INT_MAX);
        while (take < utf8.size() && (static_cast<unsigned char>(utf8[take]) & 0xC0) == 0x80)
            --take;
        const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(take), nullptr, 0);
        const std::size_t start = out.size();
        out.resize(start + std::size_t(size));
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(take), out.data() + start, size);
        utf8.remove_prefix(take);
    }
    return out;
}

std::string Utf8(std::wstring_view utf16) {
    std::string out;
    while (!utf16.empty()) {
        std::size_t take = utf16.size() < INT_MAX / 3 ? utf16.size() : std::size_t(INT_MAX / 3);
        if (take < utf16.size() && utf16[take] >= 0xDC00 && utf16[take] <= 0xDFFF) --take;
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(take), nullptr, 0, nullptr, nullptr);
        const std::size_t start = out.size();
        out.resize(start + std::size_t(size));
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(take), out.data() + start, size, nullptr,
                            nullptr);
        utf16.remove_prefix(take);
    }
    return out;
}

}  // namespace kestavo::win32
