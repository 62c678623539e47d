#pragma once

// Texts cross into Windows as UTF-16, and back into the window core as UTF-8.

#include <string>
#include <string_view>

namespace kestavo::win32 {

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

}  // namespace kestavo::win32
