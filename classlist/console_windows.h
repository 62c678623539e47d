#pragma once

// kestavo-grade's text in a Windows console: its messages, and a list
// written to standard output, are UTF-8, which a console shows right only
// in the UTF-8 code page, and which the C library's text mode (standard
// error's) would read in the ANSI code page on its way to a console. Output
// that is not a console (a file, a pipe) is the same bytes either way.

#include <string_view>

namespace classlist {

// `text` (UTF-8) onto the console as its characters, where standard error
// is a console; false, and nothing written, where it is not.
bool WriteErrorConsole(std::string_view text);

// While it lives, the console's output code page is UTF-8; the one before
// is put back when it goes, and when Ctrl+C, Ctrl+Break or closing the
// console ends the program. Without a console it does nothing.
class Utf8Console {
  public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;
};

}  // namespace classlist
