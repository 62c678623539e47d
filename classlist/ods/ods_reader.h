#pragma once

// The rows of one table of an OpenDocument spreadsheet (.ods), streamed
// from content.xml. Cells come as for a workbook of the other format: a
// number (float, percentage, currency) as its shortest decimal text, a
// text as its paragraphs joined by line feeds, a formula as its saved
// result; booleans, dates, times, errors and formulas without a result
// hold no value for grading. Repeated cells and rows are counted, never
// expanded unless they hold values.

#include "classlist/workbook/sheet_rows.h"
#include "classlist/workbook/zip_archive.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace classlist::ods {

// Whether the archive is an OpenDocument spreadsheet.
bool HoldsSpreadsheet(const workbook::ZipArchive& archive);

class OdsRowReader final : public workbook::SheetRows {
  public:
    // The first table, or the one of that name; a missing name is found
    // missing when the rows are read (MissingSheet lists the names there).
    static std::expected<std::unique_ptr<OdsRowReader>, Failure> Open(
        std::unique_ptr<workbook::ZipArchive> archive, const std::optional<std::string>& sheet);

    // The 0-based number of the table whose rows are read, among the
    // tables of content.xml; none before it is found.
    std::optional<std::size_t> table() const { return table_; }

  private:
    explicit OdsRowReader(std::optional<std::string> sheet) : wanted_(std::move(sheet)) {}

    void start(workbook::XmlStream& stream, workbook::XmlName name,
               const workbook::XmlAttributes& attributes) override;
    void end(workbook::XmlStream& stream, workbook::XmlName name) override;
    void text(workbook::XmlStream& stream, std::string_view text) override;
    void startTable(workbook::XmlStream& stream, const workbook::XmlAttributes& attributes);
    void startCell(const workbook::XmlAttributes& attributes);
    void startInParagraph(workbook::XmlStream& stream, workbook::XmlName name,
                          const workbook::XmlAttributes& attributes);
    void show(workbook::XmlStream& stream, std::string_view text, std::size_t times = 1);
    void endCell(workbook::XmlStream& stream);
    std::optional<CellKind> cellKind();

    std::optional<std::string> wanted_;
    std::vector<std::string> names_;  // of the tables passed, for a missing sheet
    bool inTable_ = false;            // the table being read
    bool found_ = false;
    std::optional<std::size_t> table_;

    std::uint64_t line_ = 1;  // of the row being read
    std::uint64_t rowRepeats_ = 1;
    std::uint64_t column_ = 0;  // of the cell being read

    // The cell being read.
    bool inCell_ = false;
    std::uint64_t cellRepeats_ = 1;
    std::string valueType_, calcType_, value_, stringValue_;
    bool hasStringValue_ = false, hasFormula_ = false;
    std::string shown_;       // its paragraphs' text
    int paragraphDepth_ = 0;  // inside a paragraph of the cell
    int skipDepth_ = 0;       // inside an annotation or a drawing: not the cell's text
    std::size_t paragraphs_ = 0;
};

}  // namespace classlist::ods
