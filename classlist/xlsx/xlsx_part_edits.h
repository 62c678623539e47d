#pragma once

// The parts of an .xlsx that a copy with the results changes besides the
// sheet, each read once before any row and copied again at the end with
// its additions: the styles of the result cells, a relationship, a sheet
// of the workbook, a content type. Every other byte of them stays.

#include "classlist/workbook/xml_copy.h"
#include "classlist/workbook/zip_archive.h"
#include "classlist/workbook/zip_copy_writer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace classlist::xlsx {

// What the workbook's styles hold, counted before they are added to.
struct StylesSeen {
    bool hasNumberFormats = false, hasFonts = false, hasCellFormats = false;
    bool hasCellStyleFormats = false;
    std::size_t fonts = 0, cellFormats = 0;
    std::uint64_t lastNumberFormat = 0;
    // The first font's size, name and family, escaped as XML: the bold
    // font of the headings is that font made bold.
    std::string size, name, family;
};

// Where the styles that the copy adds stand among the cell formats.
struct AddedStyles {
    std::array<std::size_t, 3> percent{};  // "0 %", "0.0 %", "0.00 %"
    std::size_t cgpa = 0, bold = 0, boldRight = 0;
};

std::expected<StylesSeen, Failure> ReadStyles(const workbook::ZipArchive& archive,
                                              std::string_view part);
AddedStyles StylesAdded(const StylesSeen& seen);
// The styles part copied with the added styles in it.
std::expected<void, Failure> CopyStyles(const workbook::ZipArchive& archive, std::string_view part,
                                        const StylesSeen& seen, workbook::ZipCopyWriter& out);
// A styles part of the added styles alone, for a workbook that has none.
std::string NewStyles(std::string_view mainNamespace);

// The sheets that the workbook part lists.
struct WorkbookSeen {
    std::vector<std::string> sheets;
    std::uint64_t lastSheetId = 0;
    bool strict = false;  // of Strict Open XML, whose namespaces are others
};
std::expected<WorkbookSeen, Failure> ReadWorkbook(const workbook::ZipArchive& archive,
                                                  std::string_view part);

// The ids of a relationships part, and its styles' target.
struct RelationshipsSeen {
    std::vector<std::string> ids;
    std::optional<std::string> styles;
};
std::expected<RelationshipsSeen, Failure> ReadRelationships(const workbook::ZipArchive& archive,
                                                            std::string_view part);

}  // namespace classlist::xlsx
