/*
 * Reads the rows of one table from a spreadsheet package's content.xml as a stream of XML events,
 * without building a document tree. Opening a cell notes its attributes, the text events after it
 * gather what it shows, and only its end tag decides its kind and puts it in the row builder. The
 * end of a row hands the row on with its line and repeat count. The depth counters tell which
 * element an end tag closes, so start and end must handle the same elements alike. Tables other
 * than the chosen one add only their names.
 */
#include "classlist/ods/ods_reader.h"

#include <charconv>

namespace classlist::ods {
namespace {

using workbook::XmlAttributes;
using workbook::XmlName;
using workbook::XmlStream;
using workbook::ZipArchive;

constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kDrawing = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kCalcExtension =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
constexpr std::string_view kManifest = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

constexpr std::string_view kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";
// Counts past any sheet's size, where a repeat or a line stops growing.
constexpr std::uint64_t kCountCeiling = std::uint64_t(1) << 62;

// A repeat count: 1 where there is none or it does not read.
std::uint64_t Repeats(std::optional<std::string_view> text) {
    if (!text) return 1;
    std::uint64_t value = 0;
    const auto read = std::from_chars(text->data(), text->data() + text->size(), value);
    // Both a line and a repeat stop at 2^62, so their sum is at most 2^63 and cannot wrap in 64
    // bits.
    if (read.ec == std::errc::result_out_of_range) return kCountCeiling;
    if (read.ec != std::errc() || value == 0) return 1;
    return std::min(value, kCountCeiling);
}

// A cell covered by a merged one still takes up its column, so leaving it out would shift the
// cells after it to the left.
bool IsCell(XmlName name) {
    return name.space == kTable &&
           (name.local == "table-cell" || name.local == "covered-table-cell");
}

bool IsSpreadsheetType(std::string_view type) {
    return type == kSpreadsheetType || type == std::string(kSpreadsheetType) + "-template";
}

// The media type of the package as its manifest gives it, for a package
// without a mimetype part.
class ManifestHandler final : public workbook::XmlHandler {
  public:
    void start(XmlStream&, XmlName name, const XmlAttributes& attributes) override {
        // The entry whose path is "/" stands for the package itself; the others describe single
        // parts.
        if (name.is(kManifest, "file-entry") && attributes.find(kManifest, "full-path") == "/")
            type = attributes.find(kManifest, "media-type").value_or("");
    }
    void end(XmlStream&, XmlName) override {}
    std::string type;
};

}  // namespace

bool HoldsSpreadsheet(const ZipArchive& archive) {
    if (!archive.has("content.xml")) return false;
    // A mimetype that was read settles the answer either way; the manifest is consulted only
    // without one.
    if (const auto type = archive.small("mimetype", 256)) return IsSpreadsheetType(*type);
    auto manifest = archive.open("META-INF/manifest.xml");
    if (!archive.has("META-INF/manifest.xml") || !manifest) return false;
    ManifestHandler handler;
    XmlStream stream(std::move(*manifest), handler);
    return stream.runToEnd() && IsSpreadsheetType(handler.type);
}

std::expected<std::unique_ptr<OdsRowReader>, Failure> OdsRowReader::Open(
    std::unique_ptr<ZipArchive> archive, const std::optional<std::string>& sheet) {
    auto part = archive->open("content.xml");
    if (!part) return std::unexpected(part.error());
    std::unique_ptr<OdsRowReader> reader(new OdsRowReader(sheet));
    reader->startSheet(std::move(archive), std::move(*part));
    return reader;
}

void OdsRowReader::startTable(XmlStream& stream, const XmlAttributes& attributes) {
    // Tables after the chosen one count towards the limit too, since each adds its name.
    if (names_.size() == workbook::kMaxSheets)
        return stream.fail(Failure::Of(Failure::Kind::WorkbookSheets, stream.partName())
                               .withCount(workbook::kMaxSheets));
    std::string name(attributes.find(kTable, "name").value_or(""));
    // With no sheet asked for, the first table is taken; where two share the wanted name, the
    // first of them.
    inTable_ = !found_ && (!wanted_ || *wanted_ == name);
    found_ = found_ || inTable_;
    if (inTable_) table_ = names_.size();
    names_.push_back(std::move(name));
    line_ = 1;
}

void OdsRowReader::start(XmlStream& stream, XmlName name, const XmlAttributes& attributes) {
    // This comes first so that a table nested in a cell is neither counted as a sheet nor allowed
    // to restart the row.
    if (inCell_) return startInParagraph(stream, name, attributes);
    if (name.is(kTable, "table")) return startTable(stream, attributes);
    if (!inTable_) return;
    if (name.is(kTable, "table-row")) {
        builder_.clear();
        column_ = 0;
        rowRepeats_ = Repeats(attributes.find(kTable, "number-rows-repeated"));
    } else if (IsCell(name)) {
        startCell(attributes);
    }
}

void OdsRowReader::startCell(const XmlAttributes& attributes) {
    inCell_ = true;
    cellRepeats_ = Repeats(attributes.find(kTable, "number-columns-repeated"));
    valueType_ = attributes.find(kOffice, "value-type").value_or("");
    calcType_ = attributes.find(kCalcExtension, "value-type").value_or("");
    value_ = attributes.find(kOffice, "value").value_or("");
    const auto stringValue = attributes.find(kOffice, "string-value");
    // Kept apart from the value because an attribute that is present but empty still replaces the
    // paragraphs' text.
    hasStringValue_ = stringValue.has_value();
    stringValue_ = stringValue.value_or("");
    hasFormula_ = attributes.find(kTable, "formula").has_value();
    shown_.clear();
    paragraphDepth_ = skipDepth_ = 0;
    paragraphs_ = 0;
}

// Inside a cell: its paragraphs, their spans and spaces, but neither an
// annotation, a drawing anchored there nor a table inside it.
void OdsRowReader::startInParagraph(XmlStream& stream, XmlName name,
                                    const XmlAttributes& attributes) {
    // Once inside a skipped element, everything below it counts as well: an annotation holding one
    // paragraph goes to 1, 2, then back to 1 and 0, where the cell's own text resumes.
    if (skipDepth_ > 0 || name.is(kOffice, "annotation") || name.space == kDrawing ||
        name.space == kTable) {
        ++skipDepth_;
        return;
    }
    if (paragraphDepth_ == 0) {
        if (name.is(kText, "p") || name.is(kText, "h")) {
            // The break goes between paragraphs, so three of them give two breaks, and an empty
            // one still counts.
            if (paragraphs_++ > 0) show(stream, "\n");
            paragraphDepth_ = 1;
        }
        return;
    }
    // Nested elements are counted so that the end of a span does not close the paragraph around
    // it.
    ++paragraphDepth_;
    if (name.is(kText, "s")) {
        const auto count = std::min<std::uint64_t>(Repeats(attributes.find(kText, "c")), 1 << 16);
        show(stream, " ", std::size_t(count));
    } else if (name.is(kText, "tab")) {
        show(stream, "\t");
    } else if (name.is(kText, "line-break")) {
        show(stream, "\n");
    }
}

void OdsRowReader::text(XmlStream& stream, std::string_view text) {
    if (inCell_ && paragraphDepth_ > 0 && skipDepth_ == 0) show(stream, text);
}

// A cell's text grows no longer than a row may be.
void OdsRowReader::show(XmlStream& stream, std::string_view text, std::size_t times) {
    // Compared with the room left, before anything is appended, so a huge count of spaces is
    // refused without being built.
    if (text.size() * times > workbook::kMaxRowTextBytes - shown_.size()) {
        return stream.fail(Failure::Of(Failure::Kind::WorkbookRowTooLong, stream.partName())
                               .atLine(std::size_t(line_))
                               .withCount(workbook::kMaxRowTextBytes));
    }
    for (std::size_t i = 0; i < times; ++i) shown_.append(text);
}

void OdsRowReader::end(XmlStream& stream, XmlName name) {
    if (inCell_) {
        // Skipped elements must be unwound before the test for a cell, or a cell of a nested table
        // would end the outer one.
        if (skipDepth_ > 0) {
            --skipDepth_;
        } else if (IsCell(name)) {
            endCell(stream);
        } else if (paragraphDepth_ > 0) {
            --paragraphDepth_;
        }
        return;
    }
    if (name.is(kTable, "table-row") && inTable_) {
        rowEnded(stream, line_, rowRepeats_);
        line_ = std::min(line_ + rowRepeats_, kCountCeiling);
    } else if (name.is(kTable, "table") && inTable_) {
        inTable_ = false;
        // Only the chosen table reports its end, as inTable_ is set for no other.
        sheetEnded(stream);
    } else if (name.is(kOffice, "spreadsheet") && wanted_ && !found_) {
        // That a sheet is missing is known only after the last table, and by then names_ lists
        // them all for the message.
        Failure missing = Failure::Of(Failure::Kind::MissingSheet, wanted_.value_or(""));
        missing.texts = names_;
        stream.fail(std::move(missing));
    }
}

// What the cell holds for grading; none for an empty cell.
std::optional<CellKind> OdsRowReader::cellKind() {
    // Tested first, since an error cell can also carry an ordinary value type such as string.
    if (calcType_ == "error") return CellKind::NoValue;
    // A number that does not read becomes NoValue here, which is what lets endCell dereference the
    // same reading unchecked.
    if (valueType_ == "float" || valueType_ == "percentage" || valueType_ == "currency")
        return workbook::ReadXmlNumber(value_) ? CellKind::Number : CellKind::NoValue;
    if (valueType_ == "string") {
        if (hasStringValue_) shown_ = stringValue_;
        return CellKind::Text;
    }
    if (valueType_ == "date" || valueType_ == "time") return CellKind::Date;
    // Other types, such as boolean, and a formula without a type hold something that is not usable
    // as a value, so they are not taken for empty.
    if (!valueType_.empty() || hasFormula_) return CellKind::NoValue;
    if (!shown_.empty()) return CellKind::Text;
    return std::nullopt;
}

void OdsRowReader::endCell(XmlStream& stream) {
    inCell_ = false;
    const std::optional<CellKind> kind = cellKind();
    if (!kind) {
        // Empty cells only move the column on and are not held to the column limit, so a long run
        // of filler at a row's end is accepted.
        column_ = std::min(column_ + cellRepeats_, kCountCeiling);
        return;
    }
    // Empty cells may have carried column_ past the limit, so it is clamped before the unsigned
    // subtraction. With two columns left, a cell repeated 3 times fails; this also bounds the loop
    // below.
    if (cellRepeats_ > workbook::kMaxColumns - std::min(column_, workbook::kMaxColumns))
        return stream.fail(PastLimit(line_, false));
    const double number = *kind == CellKind::Number ? *workbook::ReadXmlNumber(value_) : 0;
    // Unlike a row, a repeated cell is written out once for each column it fills.
    for (std::uint64_t i = 0; i < cellRepeats_; ++i, ++column_) {
        const bool put = *kind == CellKind::Number ? builder_.putNumber(column_, number)
                                                   : builder_.put(column_, *kind, shown_);
        if (!put) return stream.fail(refused(stream, line_));
    }
}

}  // namespace classlist::ods
