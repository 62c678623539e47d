#include "classlist/ods/ods_reader.h"

#include <algorithm>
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
constexpr std::string_view kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kDrawing = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kCalcExtension =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
constexpr std::string_view kManifest = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
constexpr std::string_view kNumber = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0";
// The style of a cell that names none, and of a column without a default.
constexpr std::string_view kDefaultStyle = "Default";

constexpr std::string_view kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";
// Counts past any sheet's size, where a repeat or a line stops growing.
constexpr std::uint64_t kCountCeiling = std::uint64_t(1) << 62;

// A repeat count: 1 where there is none or it does not read.
std::uint64_t Repeats(std::optional<std::string_view> text) {
    if (!text) return 1;
    std::uint64_t value = 0;
    const auto read = std::from_chars(text->data(), text->data() + text->size(), value);
    if (read.ec == std::errc::result_out_of_range) return kCountCeiling;
    if (read.ec != std::errc() || value == 0) return 1;
    return std::min(value, kCountCeiling);
}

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
        if (name.is(kManifest, "file-entry") && attributes.find(kManifest, "full-path") == "/")
            type = attributes.find(kManifest, "media-type").value_or("");
    }
    void end(XmlStream&, XmlName) override {}
    std::string type;
};

// The styles of a part, in one of two passes: its data styles, then its
// cell styles. Content.xml's data styles stand before its body, where the
// pass stops.
class StylesHandler final : public workbook::XmlHandler {
  public:
    StylesHandler(PercentStyles& styles, bool cells) : styles_(styles), cells_(cells) {}
    void start(XmlStream& stream, XmlName name, const XmlAttributes& attributes) override {
        if (name.is(kOffice, "body")) return stream.suspend();
        if (cells_)
            styles_.takeCellStyle(name, attributes);
        else
            styles_.takeDataStyle(name, attributes);
    }
    void end(XmlStream&, XmlName) override {}

  private:
    PercentStyles& styles_;
    bool cells_;
};

std::expected<void, Failure> ReadStyles(const ZipArchive& archive, std::string_view part,
                                        PercentStyles& styles, bool cells) {
    auto opened = archive.open(part);
    if (!opened) return std::unexpected(opened.error());
    StylesHandler handler(styles, cells);
    XmlStream stream(std::move(*opened), handler);
    const auto ran = stream.run();
    if (!ran) return std::unexpected(ran.error());
    return {};
}

// The percentage styles that content.xml's cells may name.
std::expected<PercentStyles, Failure> ReadPercentStyles(const ZipArchive& archive) {
    PercentStyles styles;
    if (archive.has("styles.xml"))
        for (const bool cells : {false, true})
            if (auto read = ReadStyles(archive, "styles.xml", styles, cells); !read)
                return std::unexpected(read.error());
    if (auto read = ReadStyles(archive, "content.xml", styles, false); !read)
        return std::unexpected(read.error());
    return styles;
}

}  // namespace

void PercentStyles::Keep(Names& names, std::string_view name) {
    if (names.size() < kKept && name.size() <= kLongestName) names.emplace(name);
}

void PercentStyles::takeDataStyle(XmlName name, const XmlAttributes& attributes) {
    if (!name.is(kNumber, "percentage-style")) return;
    if (const auto style = attributes.find(kStyle, "name")) Keep(dataStyles_, *style);
}

void PercentStyles::takeCellStyle(XmlName name, const XmlAttributes& attributes) {
    if (!name.is(kStyle, "style") || attributes.find(kStyle, "family") != "table-cell") return;
    const auto style = attributes.find(kStyle, "name");
    if (!style) return;
    const auto data = attributes.find(kStyle, "data-style-name");
    const auto parent = attributes.find(kStyle, "parent-style-name");
    if (data ? dataStyles_.contains(*data) : parent && cells_.contains(*parent))
        Keep(cells_, *style);
}

bool HoldsSpreadsheet(const ZipArchive& archive) {
    if (!archive.has("content.xml")) return false;
    if (const auto type = archive.small("mimetype", 256)) return IsSpreadsheetType(*type);
    auto manifest = archive.open("META-INF/manifest.xml");
    if (!archive.has("META-INF/manifest.xml") || !manifest) return false;
    ManifestHandler handler;
    XmlStream stream(std::move(*manifest), handler);
    return stream.runToEnd() && IsSpreadsheetType(handler.type);
}

std::expected<std::unique_ptr<OdsRowReader>, Failure> OdsRowReader::Open(
    std::unique_ptr<ZipArchive> archive, const std::optional<std::string>& sheet) {
    auto styles = ReadPercentStyles(*archive);
    if (!styles) return std::unexpected(styles.error());
    auto part = archive->open("content.xml");
    if (!part) return std::unexpected(part.error());
    std::unique_ptr<OdsRowReader> reader(new OdsRowReader(sheet, std::move(*styles)));
    reader->startSheet(std::move(archive), std::move(*part));
    return reader;
}

// A table style that hides its tables: <style:table-properties
// table:display="false"> inside <style:style style:family="table">.
void OdsRowReader::startStyle(XmlName name, const XmlAttributes& attributes) {
    if (name.is(kStyle, "style")) {
        tableStyle_.reset();
        if (attributes.find(kStyle, "family") == "table")
            tableStyle_ = std::string(attributes.find(kStyle, "name").value_or(""));
    } else if (name.is(kStyle, "table-properties") && tableStyle_ &&
               attributes.find(kTable, "display") == "false" &&
               hidingStyles_.size() < workbook::kMaxSheets) {
        hidingStyles_.push_back(*tableStyle_);
    }
}

void OdsRowReader::startTable(XmlStream& stream, const XmlAttributes& attributes) {
    if (names_.size() == workbook::kMaxSheets)
        return stream.fail(Failure::Of(Failure::Kind::WorkbookSheets, stream.partName())
                               .withCount(workbook::kMaxSheets));
    std::string name(attributes.find(kTable, "name").value_or(""));
    const auto style = attributes.find(kTable, "style-name");
    const bool hidden = style && std::find(hidingStyles_.begin(), hidingStyles_.end(), *style) !=
                                     hidingStyles_.end();
    const bool alike = wanted_ && workbook::SameButCase(name, *wanted_);
    if (alike_ && alike)
        return stream.fail(workbook::SheetsAlike(*wanted_, {names_[taken_].name, name}));
    inTable_ = !found_ && (wanted_ ? alike : !hidden);
    if (inTable_) {
        found_ = true;
        alike_ = wanted_ && name != *wanted_;
        taken_ = names_.size();
    }
    names_.push_back({std::move(name), hidden});
    line_ = 1;
    percentColumns_.clear();
}

// Only columns that a cell may stand in count: the runs stay few.
void OdsRowReader::startColumn(const XmlAttributes& attributes) {
    const std::uint64_t from = percentColumns_.empty() ? 0 : percentColumns_.back().first;
    if (from >= workbook::kMaxColumns) return;
    const std::uint64_t repeats = Repeats(attributes.find(kTable, "number-columns-repeated"));
    const std::uint64_t to = from + std::min(repeats, workbook::kMaxColumns - from);
    const bool percent =
        styles_.percent(attributes.find(kTable, "default-cell-style-name").value_or(kDefaultStyle));
    if (!percentColumns_.empty() && percentColumns_.back().second == percent)
        percentColumns_.back().first = to;
    else
        percentColumns_.emplace_back(to, percent);
}

// A number cell's own style, else its column's default, else the default style.
bool OdsRowReader::shownAsPercent(std::optional<std::string_view> style) const {
    if (style) return styles_.percent(*style);
    const auto run = std::upper_bound(
        percentColumns_.begin(), percentColumns_.end(), column_,
        [](std::uint64_t column, const auto& ends) { return column < ends.first; });
    return run != percentColumns_.end() ? run->second : styles_.percent(kDefaultStyle);
}

void OdsRowReader::start(XmlStream& stream, XmlName name, const XmlAttributes& attributes) {
    if (inCell_) return startInParagraph(stream, name, attributes);
    if (name.is(kTable, "table")) return startTable(stream, attributes);
    if (!inTable_) {  // automatic styles come first
        if (name.space == kStyle) startStyle(name, attributes);
        return styles_.takeCellStyle(name, attributes);
    }
    if (name.is(kTable, "table-column")) {
        startColumn(attributes);
    } else if (name.is(kTable, "table-row")) {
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
    const auto value = attributes.find(kOffice, "value");
    hasValue_ = value.has_value();
    value_ = value.value_or("");
    percent_ = valueType_ == "percentage" ||
               (valueType_ == "float" && shownAsPercent(attributes.find(kTable, "style-name")));
    const auto stringValue = attributes.find(kOffice, "string-value");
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
    if (skipDepth_ > 0 || name.is(kOffice, "annotation") || name.space == kDrawing ||
        name.space == kTable) {
        ++skipDepth_;
        return;
    }
    if (paragraphDepth_ == 0) {
        if (name.is(kText, "p") || name.is(kText, "h")) {
            if (paragraphs_++ > 0) show(stream, "\n");
            paragraphDepth_ = 1;
        }
        return;
    }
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
    if (text.size() * times > workbook::kMaxRowTextBytes - shown_.size()) {
        return stream.fail(Failure::Of(Failure::Kind::WorkbookRowTooLong, stream.partName())
                               .atLine(std::size_t(line_))
                               .withCount(workbook::kMaxRowTextBytes));
    }
    for (std::size_t i = 0; i < times; ++i) shown_.append(text);
}

void OdsRowReader::end(XmlStream& stream, XmlName name) {
    if (inCell_) {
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
        // The names of the tables after it are read too, where it was named but for case.
        if (!alike_) sheetEnded(stream);
    } else if (name.is(kOffice, "spreadsheet")) {
        endSpreadsheet(stream);
    }
}

void OdsRowReader::endSpreadsheet(XmlStream& stream) {
    if (found_) {
        if (alike_) sheetEnded(stream);
    } else if (wanted_ || !names_.empty()) {
        stream.fail(workbook::NoSheetFor(wanted_, names_));
    }
}

// What the cell holds for grading; none for an empty cell.
std::optional<CellKind> OdsRowReader::cellKind() {
    if (calcType_ == "error") return CellKind::NoValue;
    const bool number =
        valueType_ == "float" || valueType_ == "percentage" || valueType_ == "currency";
    // A formula never computed: no value, or no value type at all.
    if (hasFormula_ && (valueType_.empty() || (number && !hasValue_))) return CellKind::NoResult;
    if (number) {
        if (!workbook::ReadXmlNumber(value_)) return CellKind::NoValue;
        return percent_ ? CellKind::Percent : CellKind::Number;
    }
    if (valueType_ == "string") {
        if (hasStringValue_) shown_ = stringValue_;
        return CellKind::Text;
    }
    if (valueType_ == "date" || valueType_ == "time") return CellKind::Date;
    if (!valueType_.empty()) return CellKind::NoValue;
    if (!shown_.empty()) return CellKind::Text;
    return std::nullopt;
}

void OdsRowReader::endCell(XmlStream& stream) {
    inCell_ = false;
    const std::optional<CellKind> kind = cellKind();
    if (!kind) {
        column_ = std::min(column_ + cellRepeats_, kCountCeiling);
        return;
    }
    if (cellRepeats_ > workbook::kMaxColumns - std::min(column_, workbook::kMaxColumns))
        return stream.fail(PastLimit(line_, false));
    const bool number = *kind == CellKind::Number || *kind == CellKind::Percent;
    const double value = number ? *workbook::ReadXmlNumber(value_) : 0;
    for (std::uint64_t i = 0; i < cellRepeats_; ++i, ++column_) {
        const bool put = *kind == CellKind::Number    ? builder_.putNumber(column_, value)
                         : *kind == CellKind::Percent ? builder_.putPercent(column_, value)
                                                      : builder_.put(column_, *kind, shown_);
        if (!put) return stream.fail(refused(stream, line_));
    }
}

}  // namespace classlist::ods
