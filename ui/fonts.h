#pragma once

#include <thread>

class QString;

namespace kestavo {

// Maps the window's font families that Linux desktops lack onto installed
// ones, metric-compatible first. Safe to call more than once.
void RegisterFontSubstitutes();

// The family itself where it is installed, else its first installed
// substitute. Asking for that directly spares the font database a search
// for fallbacks of a family it does not have. Call it after the
// substitutes are registered.
QString InstalledFamily(const QString& family);

// Reads the desktop's font configuration on a second thread from its
// construction, so that it is ready when the window asks for its first font
// instead of costing the start that time. Construct it before the
// application, and wait() before the first font is used: fontconfig reads
// the configuration again if it is asked while the thread still reads it.
// Does nothing where Qt does not use fontconfig.
class FontConfigurationReader {
  public:
    FontConfigurationReader();
    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;
    ~FontConfigurationReader() { wait(); }

    void wait() {
        if (reader_.joinable()) reader_.join();
    }
    // Whether a second thread took the reading on; until wait().
    bool started() const { return reader_.joinable(); }

  private:
    std::thread reader_;
};

}  // namespace kestavo
