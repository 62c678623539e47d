// The module that the installed kestavo-grade loads for workbooks: the
// table of the formats, under one name of C linkage.

#include "classlist/workbook_module/formats_table.h"

extern "C" __attribute__((visibility("default"))) const classlist::WorkbookFormats*
kestavo_workbook_formats() {
    return &classlist::workbook::FormatsTable();
}
