/*
 * Opens a path read-only, closed again in programs started later.
 */
#include "classlist/input_file.h"

#include <fcntl.h>

namespace classlist {

int OpenForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace classlist
