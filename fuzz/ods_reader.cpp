// The .ods reader. Input: a whole zip archive (it starts "PK"), or the XML
// of content.xml, wrapped here into a spreadsheet. A first byte of '!'
// asks for the table "Two", which the spreadsheet may lack.
#include "fuzz/stored_zip.h"
#include "fuzz/workbook_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> sheet;
    if (bytes.starts_with('!')) {
        sheet = "Two";
        bytes.remove_prefix(1);
    }
    if (bytes.starts_with("PK"))
        fuzz::ReadWorkbook(bytes, sheet);
    else
        fuzz::ReadWorkbook(
            fuzz::StoredZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                             {"content.xml", std::string(bytes)}}),
            sheet);
    return 0;
}
