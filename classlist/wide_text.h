#pragma once

// UTF-8, the program's text everywhere, to and from the UTF-16 of Windows'
// file names and command line.

#include <string>

namespace classlist {

std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace classlist
