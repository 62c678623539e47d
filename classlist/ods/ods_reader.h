#pragma once

// The rows of one table of an OpenDocument spreadsheet (.ods), streamed
// from content.xml. Cells come as for a workbook of the other format: a
// number (float, currency) as its shortest decimal text, a percentage (a
// percentage cell, or a number under a percentage data style) as the
// percentage it shows, a text as its paragraphs joined by line feeds, a
// formula as its saved result; booleans, dates, times, errors and formulas
// without a result hold no value for grading. Repeated cells and rows are
// counted, never expanded unless they hold values.

#include "classlist/workbook/sheet_rows.h"
#include "classlist/workbook/zip_archive.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace classlist::ods {

// Whether the archive is an OpenDocument spreadsheet.
bool HoldsSpreadsheet(const workbook::ZipArchive& archive);

// The cell styles whose numbers show as percentages: a style whose data
// style is a number:percentage-style, or whose parent style is such a
// style. The data styles are gathered first, from styles.xml and from
// content.xml's automatic styles before its body; then each cell style is
// decided where it is defined (a parent, a common style, stands before
// the styles that name it). Only the names of percentage styles are kept,
// at most kKept of each kind.
class PercentStyles {
  public:
    static constexpr std::size_t kKept = std::size_t(1) << 16;
    static constexpr std::size_t kLongestName = 256;
    // An element of a style part: a percentage data style is kept.
    void takeDataStyle(workbook::XmlName name, const workbook::XmlAttributes& attributes);
    // An element of a style part: a cell style that shows percentages is kept.
    void takeCellStyle(workbook::XmlName name, const workbook::XmlAttributes& attributes);
    bool percent(std::string_view cellStyle) const {
        return !cells_.empty() && cells_.contains(cellStyle);
    }

  private:
    // Names looked up as views, never copied to be found.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>()(name);
        }
    };
    using Names = std::unordered_set<std::string, Hash, std::equal_to<>>;
    static void Keep(Names& names, std::string_view name);
    Names dataStyles_, cells_;
};

class OdsRowReader final : public workbook::SheetRows {
  public:
    // The first table that is not hidden, or the one of that name (else the
    // first that is the same but for case); a missing name is found
    // missing when the rows are read (MissingSheet lists the names there).
    static std::expected<std::unique_ptr<OdsRowReader>, Failure> Open(
        std::unique_ptr<workbook::ZipArchive> archive, const std::optional<std::string>& sheet);

    // The 0-based number of the table whose rows are read, among the
    // tables of content.xml; none before it is found.
    std::optional<std::size_t> table() const {
        return found_ ? std::optional<std::size_t>(taken_) : std::nullopt;
    }

  private:
    OdsRowReader(std::optional<std::string> sheet, PercentStyles styles)
        : wanted_(std::move(sheet)), styles_(std::move(styles)) {}

    void start(workbook::XmlStream& stream, workbook::XmlName name,
               const workbook::XmlAttributes& attributes) override;
    void end(workbook::XmlStream& stream, workbook::XmlName name) override;
    void text(workbook::XmlStream& stream, std::string_view text) override;
    void startTable(workbook::XmlStream& stream, const workbook::XmlAttributes& attributes);
    void startColumn(const workbook::XmlAttributes& attributes);
    void startCell(const workbook::XmlAttributes& attributes);
    bool shownAsPercent(std::optional<std::string_view> style) const;
    void startInParagraph(workbook::XmlStream& stream, workbook::XmlName name,
                          const workbook::XmlAttributes& attributes);
    void show(workbook::XmlStream& stream, std::string_view text, std::size_t times = 1);
    void endCell(workbook::XmlStream& stream);
    std::optional<CellKind> cellKind();

    void startStyle(workbook::XmlName name, const workbook::XmlAttributes& attributes);
    void endSpreadsheet(workbook::XmlStream& stream);

    std::optional<std::string> wanted_;
    std::vector<workbook::SheetName> names_;  // of the tables passed, for a missing sheet
    // The table styles that hide a table, and the table style being read.
    std::vector<std::string> hidingStyles_;
    std::optional<std::string> tableStyle_;
    bool inTable_ = false;  // the table being read
    bool found_ = false;
    PercentStyles styles_;
    // The table's columns whose default cell style is a percentage style,
    // as runs: where each run ends, and whether it is one; none past the last column.
    std::vector<std::pair<std::uint64_t, bool>> percentColumns_;
    // The table read is named as asked but for case: another that is named
    // so, found after it, makes the name ambiguous.
    bool alike_ = false;
    std::size_t taken_ = 0;  // the table read, in `names_`

    std::uint64_t line_ = 1;  // of the row being read
    std::uint64_t rowRepeats_ = 1;
    std::uint64_t column_ = 0;  // of the cell being read

    // The cell being read.
    bool inCell_ = false;
    std::uint64_t cellRepeats_ = 1;
    std::string valueType_, calcType_, value_, stringValue_;
    bool hasStringValue_ = false, hasFormula_ = false, hasValue_ = false, percent_ = false;
    std::string shown_;       // its paragraphs' text
    int paragraphDepth_ = 0;  // inside a paragraph of the cell
    int skipDepth_ = 0;       // inside an annotation or a drawing: not the cell's text
    std::size_t paragraphs_ = 0;
};

}  // namespace classlist::ods
