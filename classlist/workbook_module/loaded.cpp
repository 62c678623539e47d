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

std::expected<const WorkbookFormats*, Failure> Load() {
    const std::string directory = ProgramDirectory();
    std::string why = "the program's own path is unknown";
    if (directory.empty()) return std::unexpected(Failure::Of(Failure::Kind::WorkbookModule, why));
    for (const std::string& path :
         {directory + "/" + std::string(kModule),
          directory + "/" KESTAVO_WORKBOOK_MODULE_DIR "/" + std::string(kModule)}) {
        void* const module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* const error = ::dlerror();
            why = error != nullptr ? error : path + ": not loaded";
            continue;
        }
        using Entry = const WorkbookFormats* (*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(module, "kestavo_workbook_formats"));
        const WorkbookFormats* const formats = entry != nullptr ? entry() : nullptr;
        if (formats != nullptr && formats->version == WorkbookFormats::kVersion)
            return formats;  // the module stays loaded for the program's life
        why = path + ": a module of another version";
        ::dlclose(module);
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
