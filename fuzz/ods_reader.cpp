// The .ods reader. Input: a whole zip archive (it starts "PK"), or the XML
// of content.xml, wrapped here into a spreadsheet. A first byte of '!'
// asks for the table "Two", which the spreadsheet may lack.
#include "fuzz/stored_zip.h"
#include "fuzz/workbook_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ReadFuzzInput(data, size, [](std::string_view content) {
        return fuzz::StoredZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                {"content.xml", std::string(content)}});
    });
    return 0;
}
