// The copy of a workbook with the results added. Input: a whole zip
// archive (it starts "PK"), copied as an .xlsx and as an .ods, or the XML
// of one sheet, wrapped here into both. Each row is given results, the
// first one the result columns' names, as the run gives them; a copy that
// finishes must read back as a workbook, every row of it, and a failure
// must be a workbook's.
#include "classlist/workbook_module/formats_table.h"
#include "fuzz/stored_zip.h"
#include "fuzz/workbook_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using classlist::Failure;

constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelations[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

class MemorySink final : public classlist::ByteSink {
  public:
    std::expected<void, Failure> write(std::string_view more) override {
        bytes.append(more);
        return {};
    }
    std::expected<classlist::ScratchFile, Failure> scratch() override {
        return classlist::ScratchFile(::memfd_create("scratch", MFD_CLOEXEC));
    }
    std::string scratchDirectory() const override { return "/tmp"; }
    std::string bytes;
};

int FileOf(std::string_view bytes) {
    const int fd = ::memfd_create("workbook", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
    return fd;
}

bool IsCopyFailure(Failure::Kind kind) {
    return fuzz::IsWorkbookFailure(kind) || kind == Failure::Kind::WorkbookLimit ||
           kind == Failure::Kind::WorkbookNotCopied ||
           kind == Failure::Kind::WrittenWorkbookTooLarge;
}

classlist::Results Graded() {
    classlist::Results results;
    results.state = classlist::Results::State::Graded;
    results.percentageText = "87 %";
    results.percentage = 87;
    results.grade = "A-";
    results.cgpaText = "3.70";
    results.cgpa = 3.7;
    results.comment = "Very Good";
    results.classText = "First Class";
    return results;
}

// The rows into the copy as the run writes them; false where the reader
// failed, which ends the run before the copy finishes.
bool Grade(classlist::RowReader& reader, classlist::RowWriter& writer) {
    static const std::vector<std::string> names = {"Percentage", "Grade", "CGPA", "Comment",
                                                   "Class"};
    static const classlist::Results results = Graded();
    bool header = true;
    for (;;) {
        const auto row = reader.next();
        if (!row) return false;
        if (*row == nullptr || writer.failed()) return true;
        if ((*row)->cells.empty())
            writer.row(**row, {});
        else if (std::exchange(header, false))
            writer.header(**row, names);
        else
            writer.row(**row, std::span(&results, 1));
    }
}

void Copy(std::string_view bytes, classlist::WorkbookKind kind) {
    const int fd = FileOf(bytes);
    auto reader = classlist::workbook::OpenWorkbook(fd, std::nullopt);
    MemorySink sink;
    auto writer = reader ? classlist::workbook::FormatsTable().copier(fd, **reader, kind, sink)
                         : std::expected<std::unique_ptr<classlist::RowWriter>, Failure>();
    if (!reader || !writer || *writer == nullptr || !Grade(**reader, **writer)) {
        if (reader && !writer) FUZZ_CHECK(IsCopyFailure(writer.error().kind));
        ::close(fd);
        return;
    }
    const classlist::ColumnSummary summary{.markColumn = "Mark", .figures = {}};
    (*writer)->summary(std::span(&summary, 1));
    const auto finished = (*writer)->finish();
    ::close(fd);
    if (!finished) {
        FUZZ_CHECK(IsCopyFailure(finished.error().kind));
        return;
    }
    const int copy = FileOf(sink.bytes);
    auto again = classlist::workbook::OpenWorkbook(copy, std::nullopt);
    ::close(copy);
    FUZZ_CHECK(again.has_value());
    for (;;) {
        const auto row = (*again)->next();
        FUZZ_CHECK(row.has_value());
        if (*row == nullptr) break;
    }
}

std::string Xlsx(std::string_view sheet) {
    const std::string rel = kRelations;
    return fuzz::StoredZip({
        {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"One\" r:id=\"s\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"s\" Type=\"" + rel +
                                           "/worksheet\" Target=\"sheet.xml\"/></Relationships>"},
        {"xl/sheet.xml", std::string(sheet)},
    });
}

std::string Ods(std::string_view content) {
    return fuzz::StoredZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                            {"content.xml", std::string(content)}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool zip = bytes.starts_with("PK");
    Copy(zip ? std::string(bytes) : Xlsx(bytes), classlist::WorkbookKind::Xlsx);
    Copy(zip ? std::string(bytes) : Ods(bytes), classlist::WorkbookKind::Ods);
    return 0;
}
