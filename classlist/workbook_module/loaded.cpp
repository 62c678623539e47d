#include "classlist/workbook_formats.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace classlist {
namespace {

constexpr std::string_view kModule = "kestavo-workbooks.so";

// The directory of the program's own file: the module stands beside it in
// a build tree, and at KESTAVO_WORKBOOK_MODULE_DIR from it where installed.
// Nothing from the environment or the working directory names a module.
std::string ProgramDirectory() {
    char path[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
    if (size <= 0 || std::size_t(size) >= sizeof path) return {};
    const std::string_view program(path, std::size_t(size));
    return std::string(program.substr(0, program.rfind('/')));
}

// The module at `path`, or why it is not there: what the system said.
std::expected<const WorkbookFormats*, std::string> LoadFrom(const std::string& path) {
    void* const module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* const error = ::dlerror();
        return std::unexpected(error != nullptr ? std::string(error) : path + ": not loaded");
    }
    using Entry = const WorkbookFormats* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "kestavo_workbook_formats"));
    if (entry == nullptr) {
        const char* const error = ::dlerror();
        ::dlclose(module);
        return std::unexpected(error != nullptr ? std::string(error)
                                                : path + ": no table of the formats");
    }
    const WorkbookFormats* const formats = entry();
    if (formats != nullptr && formats->version == WorkbookFormats::kVersion)
        return formats;  // the module stays loaded for the program's life
    ::dlclose(module);
    return std::unexpected(path + ": a module of another version");
}

// Beside the program first, then where it is installed; each place that
// failed is said, as either may be the one that should have held it.
std::expected<const WorkbookFormats*, Failure> Load() {
    const std::string directory = ProgramDirectory();
    if (directory.empty())
        return std::unexpected(
            Failure::Of(Failure::Kind::WorkbookModule, "the program's own path is unknown"));
    std::string why;
    for (const std::string& path :
         {directory + "/" + std::string(kModule),
          directory + "/" KESTAVO_WORKBOOK_MODULE_DIR "/" + std::string(kModule)}) {
        const auto loaded = LoadFrom(path);
        if (loaded) return *loaded;
        why += (why.empty() ? "" : "; ") + loaded.error();
    }
    return std::unexpected(Failure::Of(Failure::Kind::WorkbookModule, why));
}

}  // namespace

// Loaded once, at the first workbook.
std::expected<const WorkbookFormats*, Failure> LoadWorkbookFormats() {
    static const std::expected<const WorkbookFormats*, Failure> loaded = Load();
    return loaded;
}

}  // namespace classlist
