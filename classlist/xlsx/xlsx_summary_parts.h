#pragma once

// The parts of the Summary sheet that a copy of an .xlsx adds: the sheet,
// a drawing that holds its charts, each chart, and their relationships, in
// the namespaces of the workbook's own kind (transitional or strict).

#include "classlist/workbook/summary_layout.h"
#include "classlist/xlsx/xlsx_part_edits.h"

#include <string>
#include <string_view>
#include <vector>

namespace classlist::xlsx {

struct Vocabulary {
    std::string_view main, relationships, drawing, chart, drawingMain;
    static Vocabulary Of(bool strict);
};

struct Relationship {
    std::string id, type, target;  // `type`'s last word: "worksheet", "drawing", "chart"
};

std::string RelationshipsXml(const Vocabulary& words, const std::vector<Relationship>& all);

// The sheet; `drawing` is its drawing's relationship, where it has charts.
std::string SummarySheetXml(const workbook::SummaryLayout& layout, const AddedStyles& styles,
                            const Vocabulary& words, std::string_view drawing);
// The drawing: chart i's relationship is "rId" i+1.
std::string DrawingXml(const workbook::SummaryLayout& layout, const Vocabulary& words);
// A chart of the counts on the sheet of that name.
std::string ChartXml(const workbook::SummaryLayout& layout, const workbook::SummaryChart& chart,
                     std::string_view sheet, const Vocabulary& words);

}  // namespace classlist::xlsx
