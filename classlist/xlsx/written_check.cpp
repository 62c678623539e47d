#include "classlist/xlsx/written_check.h"

#include "classlist/workbook/xml_stream.h"
#include "classlist/workbook/zip_archive.h"

#include <string>

namespace classlist::xlsx {
namespace {

using workbook::XmlAttributes;
using workbook::XmlName;
using workbook::XmlStream;

bool IsXml(std::string_view name) {
    return name.ends_with(".xml") || name.ends_with(".rels");
}

// Counts the sheet's rows; other parts are only parsed.
class RowCounter final : public workbook::XmlHandler {
  public:
    void start(XmlStream&, XmlName name, const XmlAttributes&) override {
        if (name.local == "row") ++rows;
    }
    void end(XmlStream&, XmlName) override {}
    std::size_t rows = 0;
};

Failure Damaged(std::string_view part) {
    return Failure::Of(Failure::Kind::WrittenWorkbookDamaged, std::string(part));
}

// The part read to its end, so that its checksum is checked.
bool ReadWhole(const workbook::ZipArchive& archive, const std::string& name) {
    auto part = archive.open(name);
    if (!part) return false;
    char buffer[1 << 14];
    for (;;) {
        const auto got = (*part)->read(buffer, sizeof buffer);
        if (!got) return false;
        if (*got == 0) return true;
    }
}

}  // namespace

std::expected<void, Failure> CheckWrittenWorkbook(int fd, std::string_view sheetPart,
                                                  std::size_t rows) {
    auto archive = workbook::ZipArchive::Open(fd);
    if (!archive) return std::unexpected(Damaged({}));
    bool sheetSeen = false;
    for (const std::string& name : (*archive)->names()) {
        if (!IsXml(name)) {
            if (!ReadWhole(**archive, name)) return std::unexpected(Damaged(name));
            continue;
        }
        auto part = (*archive)->open(name);
        if (!part) return std::unexpected(Damaged(name));
        RowCounter counter;
        XmlStream stream(std::move(*part), counter);
        if (!stream.runToEnd()) return std::unexpected(Damaged(name));
        if (name == sheetPart) {
            sheetSeen = true;
            if (counter.rows != rows) return std::unexpected(Damaged(name));
        }
    }
    if (!sheetSeen) return std::unexpected(Damaged(sheetPart));
    return {};
}

}  // namespace classlist::xlsx
