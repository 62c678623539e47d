#pragma once

// The rows of one sheet of an Office Open XML workbook (.xlsx), streamed
// from the sheet's XML. Every cell comes as the text a teacher would type
// for what the spreadsheet shows: a number as its shortest decimal text,
// a text as its characters (shared, inline or in rich-text runs); a
// number under a percent format as the percentage it shows; a formula as
// its saved result. Booleans, errors, dates and formulas without a saved
// result hold no value for grading.

#include "classlist/workbook/sheet_rows.h"
#include "classlist/workbook/zip_archive.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace classlist::xlsx {

// Whether the archive is an Office Open XML workbook.
bool HoldsWorkbook(const workbook::ZipArchive& archive);

// The package's parts as a writer that copies the workbook finds them: the
// workbook part that the package's relationships name, where the
// relationships of a part are kept ("xl/_rels/workbook.xml.rels"), and the
// part that a relationship's target names from a part.
std::optional<std::string> WorkbookPartOf(const workbook::ZipArchive& archive);
std::string RelationshipsPartOf(std::string_view part);
std::string TargetPart(std::string_view fromPart, std::string_view target);

class XlsxRowReader final : public workbook::SheetRows {
  public:
    // The first sheet, or the one of that name (MissingSheet lists the
    // names there). Reads the workbook's shared strings and styles first.
    static std::expected<std::unique_ptr<XlsxRowReader>, Failure> Open(
        std::unique_ptr<workbook::ZipArchive> archive, const std::optional<std::string>& sheet);

    struct SharedStrings {
        std::string texts;
        std::vector<std::size_t> ends;  // where each string ends in `texts`
        std::string_view at(std::size_t index) const;
    };
    // What a number shows under a number format.
    enum class Shown : std::uint8_t { Number, Date, Percent };
    struct Formats {
        std::vector<Shown> styles;  // by cell style
        bool from1904 = false;
    };

    // The part of the sheet whose rows are read.
    const std::string& sheetPart() const { return sheetPart_; }

  private:
    XlsxRowReader(SharedStrings strings, Formats formats)
        : strings_(std::move(strings)), formats_(std::move(formats)) {}

    void start(workbook::XmlStream& stream, workbook::XmlName name,
               const workbook::XmlAttributes& attributes) override;
    void end(workbook::XmlStream& stream, workbook::XmlName name) override;
    void text(workbook::XmlStream& stream, std::string_view text) override;
    void startCell(workbook::XmlStream& stream, const workbook::XmlAttributes& attributes);
    void endCell(workbook::XmlStream& stream);
    bool putValue(workbook::XmlStream& stream);

    SharedStrings strings_;
    Formats formats_;
    std::string sheetPart_;

    // The row and cell being read.
    std::uint64_t line_ = 0;
    std::uint64_t column_ = 0;  // of the next cell without a reference
    std::string type_;
    std::size_t style_ = 0;
    bool inCell_ = false, hasFormula_ = false, hasValue_ = false, inline_ = false;
    int collecting_ = 0;  // inside <v>, or a <t> of an inline string outside phonetic runs
    int phonetic_ = 0;
    std::string value_;
};

}  // namespace classlist::xlsx
