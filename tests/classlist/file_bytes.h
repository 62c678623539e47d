#pragma once

// A file's bytes, read and written whole, for tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace classlist {

inline std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace classlist
