#pragma once

// Files read by name (the class list, a scale file), by the system's own rules.

#include <string>

namespace classlist {

// A descriptor reading the file of a UTF-8 path, in binary and not passed
// on to programs started later; -1 and errno where it cannot be opened.
int OpenForReading(const std::string& path);

}  // namespace classlist
