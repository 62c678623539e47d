// The .xlsx reader. Input: a whole zip archive (it starts "PK"), or the XML
// of a sheet, its shared strings and its styles, separated by lines of
// "--", wrapped here into a workbook. A first byte of '!' asks for the
// sheet "Two", which the workbook may lack.
#include "fuzz/stored_zip.h"
#include "fuzz/workbook_check.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelations[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string Workbook(std::string_view text) {
    std::string parts[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t cut = text.find("\n--\n");
        parts[i] = text.substr(0, cut);
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 4);
    }
    const std::string rel = kRelations;
    return fuzz::StoredZip({
        {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"One\" r:id=\"s\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"s\" Type=\"" + rel +
             "/worksheet\" Target=\"sheet.xml\"/><Relationship Id=\"t\" Type=\"" + rel +
             "/sharedStrings\" Target=\"strings.xml\"/><Relationship Id=\"u\" Type=\"" + rel +
             "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sheet.xml", parts[0]},
        {"xl/strings.xml", parts[1].empty() ? std::string("<sst/>") : parts[1]},
        {"xl/styles.xml", parts[2].empty() ? std::string("<styleSheet/>") : parts[2]},
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ReadFuzzInput(data, size, Workbook);
    return 0;
}
