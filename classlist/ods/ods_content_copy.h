#pragma once

// The content.xml of an .ods copied with the results added, row by row as
// the run gives them: every byte stays as it was except where the results
// go. The graded table's result columns stand after its last used column,
// with column styles of their widths; a row that the run gives results for
// gets its result cells there (a row repeated in the sheet is written out
// once for each of its lines that gets results); the styles of the results
// join the automatic styles; the Summary table follows the last table. The
// pieces are ods_parts.h's, in its namespace prefixes, which the root
// element declares where the document does not.

#include "classlist/workbook/xml_copy.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace classlist::ods {

// The first column after every cell of the table that holds anything (a
// value, a formula, a text, an annotation, a merged range), from a first
// pass over content.xml; `table` counts the tables from 0.
std::expected<std::uint64_t, Failure> FirstFreeColumn(std::unique_ptr<workbook::ZipPart> part,
                                                      std::size_t table);

class ContentCopy final : private workbook::XmlHandler {
  public:
    // The result columns of `table` start at `firstColumn`, as wide as
    // `widths` (points) say; none and no table: only the styles and the
    // Summary are added. `styles`, by name, join the automatic styles where
    // none of that name is there. The copy goes into the entry that `out`
    // has begun.
    ContentCopy(std::unique_ptr<workbook::ZipPart> part, workbook::ZipCopyWriter& out,
                std::optional<std::size_t> table, std::uint64_t firstColumn,
                std::vector<double> widths,
                std::vector<std::pair<std::string, std::string>> styles = {});

    // Copies the table up to its row at 1-based `line`, and that line
    // with `cells` (as many table cells as result columns) in place of
    // the empty cells where the results go.
    std::expected<void, Failure> add(std::uint64_t line, std::string_view cells);
    // Every byte after, with the table that `summary` makes (given a table
    // name that is free) after the last table, where it makes one.
    std::expected<void, Failure> rest(
        const std::function<std::string(std::string_view name)>& summary);
    // The table rows that the copy holds, in every table.
    std::size_t rows() const { return rows_; }

  private:
    struct HeldCell {
        std::uint64_t start, tagEnd, end = 0;
        std::uint64_t column, repeats;
    };
    struct HeldRow {
        std::uint64_t start, tagEnd, endStart = 0, endEnd = 0;
        std::uint64_t line, repeats;
        std::uint64_t written;  // the lines before it are written
        std::vector<HeldCell> cells;
        std::size_t nested = 0;  // rows of tables inside its cells
        bool complete = false;
    };

    void declared(workbook::XmlStream& stream, std::string_view prefix,
                  std::string_view uri) override;
    void start(workbook::XmlStream& stream, workbook::XmlName name,
               const workbook::XmlAttributes& attributes) override;
    void end(workbook::XmlStream& stream, workbook::XmlName name) override;
    void root(workbook::XmlStream& stream);
    void startInTable(workbook::XmlName name, const workbook::XmlAttributes& attributes);
    void endInTable(workbook::XmlStream& stream, workbook::XmlName name);
    void putStyles(bool wrapped);
    void column();
    void putColumns();
    void putSummary();
    std::uint64_t repeats(const workbook::RawTag& tag, std::string_view local) const;
    std::string repeatsName(const workbook::RawTag& tag, std::string_view local) const;
    std::string rowPiece(std::uint64_t lines, std::string_view cells) const;
    void writeLines(std::uint64_t until);
    void finishRow();
    std::uint64_t lastColumn() const { return firstColumn_ + widths_.size(); }

    workbook::XmlCopy copy_;
    std::optional<std::size_t> table_;
    std::uint64_t firstColumn_;
    std::vector<double> widths_;
    std::vector<std::pair<std::string, std::string>> moreStyles_;
    workbook::Namespaces namespaces_;
    std::set<std::string> styleNames_;
    std::vector<std::string> columnStyles_;  // of the result columns
    std::vector<std::string> tableNames_;
    const std::function<std::string(std::string_view)>* summary_ = nullptr;
    std::size_t depth_ = 0;
    std::size_t tables_ = 0;
    bool inStyles_ = false, stylesPut_ = false, inTable_ = false, tableEnded_ = false;
    bool columnsPut_ = false, summaryPut_ = false, tablesSeen_ = false;
    bool skippingColumn_ = false;
    std::uint64_t column_ = 0;  // of the next table-column
    std::uint64_t line_ = 1;    // of the next row
    std::optional<HeldRow> held_;
    std::size_t pieces_ = 0;                    // of the held row written
    std::size_t rowDepth_ = 0, cellDepth_ = 0;  // of the held row and the cell open in it
    std::size_t rows_ = 0;
};

}  // namespace classlist::ods
