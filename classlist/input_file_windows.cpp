// Windows names files in UTF-16: the UTF-8 path is converted, never read in
// the ANSI code page, which cannot name most files.
#include "classlist/input_file.h"

#include "classlist/wide_text.h"

#include <fcntl.h>
#include <io.h>

namespace classlist {

int OpenForReading(const std::string& path) {
    return ::_wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

}  // namespace classlist
