#pragma once

// A new directory of a test's own under the system's temporary one, on
// Linux and on Windows alike.

#include <filesystem>
#include <random>
#include <string>

namespace classlist {

inline std::filesystem::path MakeTemporaryDirectory(const std::string& stem) {
    std::random_device random;
    for (;;) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(dir)) return dir;
    }
}

}  // namespace classlist
