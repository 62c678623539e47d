#include "classlist/workbook_formats.h"
#include "classlist/workbook_module/formats_table.h"

namespace classlist {

// Linked in: always there.
std::expected<const WorkbookFormats*, Failure> LoadWorkbookFormats() {
    return &workbook::FormatsTable();
}

}  // namespace classlist
