/*
 * Goes through the entries of a finished archive and refuses it at the first that cannot be read
 * to its end, is not well-formed XML or, for the graded sheet, holds another number of rows than
 * was written. CheckWrittenArchive sends each name either through ReadWhole, for raw bytes, or
 * through an XmlStream with a fresh RowCounter. The cause of a failure is not passed on: the
 * caller gets WrittenWorkbookDamaged and the part's name.
 */
#include "classlist/workbook/written_check.h"

#include "classlist/workbook/xml_stream.h"
#include "classlist/workbook/zip_archive.h"

#include <string>

namespace classlist::workbook {
namespace {

bool IsXml(std::string_view name) {
    return name.ends_with(".xml") || name.ends_with(".rels");
}

// Counts the sheet's rows; other parts are only parsed.
class RowCounter final : public XmlHandler {
  public:
    explicit RowCounter(const WrittenRows& rows) : rows_(rows) {}
    void start(XmlStream&, XmlName name, const XmlAttributes&) override {
        if (!tableEnded_ && name.local == rows_.row) ++rows;
    }
    void end(XmlStream&, XmlName name) override {
        if (!rows_.table.empty() && name.local == rows_.table) tableEnded_ = true;
    }
    std::size_t rows = 0;

  private:
    const WrittenRows& rows_;
    bool tableEnded_ = false;
};

Failure Damaged(std::string_view part) {
    return Failure::Of(Failure::Kind::WrittenWorkbookDamaged, std::string(part));
}

// The part read to its end, so that its checksum is checked.
bool ReadWhole(const ZipArchive& archive, const std::string& name) {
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

std::expected<void, Failure> CheckWrittenArchive(int fd, const WrittenRows& rows) {
    auto archive = ZipArchive::Open(fd);
    if (!archive) return std::unexpected(Damaged({}));
    bool sheetSeen = false;
    for (const std::string& name : (*archive)->names()) {
        if (!IsXml(name)) {
            if (!ReadWhole(**archive, name)) return std::unexpected(Damaged(name));
            continue;
        }
        auto part = (*archive)->open(name);
        if (!part) return std::unexpected(Damaged(name));
        RowCounter counter(rows);
        XmlStream stream(std::move(*part), counter);
        // The stream reads until the part gives no more bytes, so this reaches its end as
        // ReadWhole does.
        if (!stream.runToEnd()) return std::unexpected(Damaged(name));
        if (name == rows.part) {
            sheetSeen = true;
            if (counter.rows != rows.count) return std::unexpected(Damaged(name));
        }
    }
    // Set only for a name that IsXml accepts, so `rows.part` must be such a name, or a whole
    // archive is refused too.
    if (!sheetSeen) return std::unexpected(Damaged(rows.part));
    return {};
}

}  // namespace classlist::workbook
