#pragma once

// The table of the workbook formats, over the readers and the writer that
// the formats' folders define.

#include "classlist/workbook_formats.h"

namespace classlist::workbook {

const WorkbookFormats& FormatsTable();

}  // namespace classlist::workbook
