/*
 * Copies an .xlsx workbook with result columns added to the graded sheet and, where one was laid
 * out, a Summary sheet. Create reads what the copy must know of the workbook; header and row pass
 * cells to a SheetCopy, started by the first of them with something to add; finish copies the
 * remaining parts, changing those that must list the additions. The archive is built in a scratch
 * file and checked there before it goes to the sink. The first failure is kept, stops further
 * cells and comes back from finish.
 */
#include "classlist/xlsx/xlsx_copy.h"

#include "classlist/workbook/result_widths.h"
#include "classlist/workbook/summary_layout.h"
#include "classlist/workbook/written_cells.h"
#include "classlist/workbook/written_check.h"
#include "classlist/workbook/zip_copy_writer.h"
#include "classlist/xlsx/xlsx_part_edits.h"
#include "classlist/xlsx/xlsx_reader.h"
#include "classlist/xlsx/xlsx_sheet_copy.h"
#include "classlist/xlsx/xlsx_summary_parts.h"
#include "grading/grading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <vector>

namespace classlist::xlsx {
namespace {

using workbook::ZipArchive;
using workbook::ZipEntry;

constexpr std::string_view kContentTypes = "[Content_Types].xml";
constexpr std::string_view kStylesType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr std::string_view kSheetType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view kDrawingType =
    "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr std::string_view kChartType =
    "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
constexpr std::string_view kRelationshipsType =
    "application/vnd.openxmlformats-package.relationships+xml";
// The columns A to XFD, as many as an .xlsx sheet can have.
constexpr std::uint64_t kMaxColumns = 16384;

// Folds ASCII letters alone, whatever the locale, so the bytes of other UTF-8 characters stay as
// they are.
char Lower(char c) {
    return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Part names, and sheet names, compare without case.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// The index returned serves `written` as well as `entries`; the first match wins.
std::optional<std::size_t> EntryOf(const std::vector<ZipEntry>& entries, std::string_view name) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (SameName(entries[i].name, name)) return i;
    return std::nullopt;
}

// to_chars gives the shortest text that reads back as the same double, with a point in every
// locale. 32 characters hold any double in this form.
std::string Decimal(double value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// Whether the text starts with what a workbook reads as an escaped
// character, "_x" four hexadecimal digits and "_".
bool StartsWithEscape(std::string_view text) {
    const auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    // The size is tested before the characters are, as the highest index read is 6.
    return text.size() >= 7 && text.starts_with("_x") && text[6] == '_' && hex(text[2]) &&
           hex(text[3]) && hex(text[4]) && hex(text[5]);
}

// A text as an inline string holds it: "_x0041_" stays those seven
// characters ("_x005F_" escapes the underscore), and XML's own escapes.
std::string InlineText(std::string_view text) {
    std::string kept;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The text's own underscore, added next, closes the escape: "_x0041_" becomes
        // "_x005F_x0041_", which is read back as the seven characters.
        if (StartsWithEscape(text.substr(i))) kept += "_x005F";
        kept += text[i];
    }
    return workbook::EscapeXml(kept);
}

// The widths of the result columns, in a column's units (the width of a
// digit of the workbook's font, 0.556 em in Arial and its like), for their
// texts and names in that font.
std::vector<double> ResultWidths(std::span<const std::string> names, std::size_t markColumns) {
    constexpr double kDigitEms = 0.556, kPadding = 1.5, kNarrowest = 6, kWidest = 60;
    const std::array<double, 5> widest = workbook::WidestResults();
    std::vector<double> widths;
    for (std::size_t i = 0; i < markColumns * 5; ++i) {
        // Each mark column has the same five result columns, hence `i % 5`. Where no names are
        // given, the widest results alone decide.
        const double ems =
            std::max(widest[i % 5], i < names.size() ? workbook::TextWidth(names[i], false) : 0);
        const double units = ems / kDigitEms + kPadding;
        // Rounds up to a tenth, so that the text still fits: 4 em is 7.19 digits, 8.69 with the
        // padding, and gives 8.7.
        widths.push_back(std::ceil(std::clamp(units, kNarrowest, kWidest) * 10) / 10);
    }
    return widths;
}

// Counts up from 1 to the first name that neither the archive nor an earlier call has used. New
// parts are not in the archive yet, so calls for one copy must share `taken`, or two parts could
// get the same name. With "sheet1.xml" and "sheet2.xml" there, the result is "sheet3.xml".
std::string FreeName(const ZipArchive& archive, std::string_view stem, std::string_view suffix,
                     std::vector<std::string>& taken) {
    for (std::size_t n = 1;; ++n) {
        std::string name = std::string(stem) + std::to_string(n) + std::string(suffix);
        const bool used =
            archive.has(name) ||
            std::any_of(taken.begin(), taken.end(), [&](auto& t) { return SameName(t, name); });
        if (!used) {
            taken.push_back(name);
            return name;
        }
    }
}

// Ids compare exactly, unlike part names. The new id joins `ids`, so that the next call gives
// another.
std::string FreeId(std::vector<std::string>& ids) {
    for (std::size_t n = 1;; ++n) {
        std::string id = "rId" + std::to_string(n);
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
            return id;
        }
    }
}

// "Summary", else "Summary 2", ...: a name that no sheet has.
std::string FreeSheetName(const std::vector<std::string>& sheets) {
    // Ends at the latest one past the number of sheets, since each sheet can rule out only one
    // name.
    for (std::size_t n = 1;; ++n) {
        const std::string name = n == 1 ? "Summary" : "Summary " + std::to_string(n);
        if (std::none_of(sheets.begin(), sheets.end(),
                         [&](const std::string& sheet) { return SameName(sheet, name); }))
            return name;
    }
}

// Keeps the slash, "xl/" for "xl/workbook.xml", and gives an empty text for a part at the root.
std::string FolderOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// The name of a part relative to the folder of another.
std::string Relative(std::string_view from, std::string_view to) {
    const std::string folder = FolderOf(from);
    // From "xl/workbook.xml", "xl/styles1.xml" becomes "styles1.xml". A part outside that folder
    // is named from the root of the package, with a leading slash.
    if (std::string_view(to).starts_with(folder)) return std::string(to.substr(folder.size()));
    return std::string("/") + std::string(to);
}

std::string FileOf(std::string_view part) {
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
    return std::string(part.substr(part.rfind('/') + 1));
}

// The part's relationships, beside it: "xl/worksheets/_rels/sheet4.xml.rels".
std::string RelationshipsFor(std::string_view part) {
    return RelationshipsPartOf(part);
}

}  // namespace

// The state and steps of one copy: read first, startSheet at most once, then finish. `scratch`
// must stay declared before `zip`, as members are made in that order and `zip` takes its
// descriptor. The sink is held by reference and must outlive the copy.
struct XlsxCopyWriter::Copy {
    Copy(ByteSink& sink, ScratchFile file)
        : sink(sink), scratch(std::move(file)), zip(scratch.fd(), workbook::DeflateLevel::Quick) {}

    ByteSink& sink;
    ScratchFile scratch;
    workbook::ZipCopyWriter zip;
    std::unique_ptr<ZipArchive> archive;
    std::vector<ZipEntry> entries;
    // Marks the entries already put in the new archive, so that writeRest does not write them a
    // second time.
    std::vector<bool> written;  // by entry
    std::size_t sheet = 0;      // the graded sheet's entry
    std::string workbookPart, relationshipsPart;
    // Empty where the archive holds no styles part; additions then makes one and sets `stylesPart`
    // to its name.
    std::optional<std::size_t> stylesEntry;
    std::string stylesPart;  // where the styles are, or are to be
    WorkbookSeen book;
    RelationshipsSeen relationships;
    StylesSeen styles;
    AddedStyles added;
    std::uint64_t firstColumn = 0;
    std::size_t sheetRows = 0;
    // Null until a header or row has cells to add; still null in finish, it means that the sheet
    // is copied unchanged.
    std::unique_ptr<SheetCopy> sheetCopy;
    std::optional<workbook::SummaryLayout> summary;
    Vocabulary words;

    std::expected<void, Failure> read(int fd, std::string_view sheetPart);
    std::expected<void, Failure> startSheet(std::span<const std::string> names,
                                            std::size_t markColumns);
    std::expected<void, Failure> copyBefore(std::size_t end);
    struct NewPart {
        std::string name, type, bytes;
    };
    // What writeRest has to work in. A default value adds nothing and leaves the styles alone, so
    // every entry is then copied as stored.
    struct Additions {
        std::vector<NewPart> parts;
        std::string sheet;                // the Summary's <sheet>, after its prefix
        std::vector<Relationship> links;  // of the workbook part
        bool styles = false;              // the workbook's styles get the results' own
    };
    Additions additions();
    std::expected<void, Failure> writeRest(Additions more);
    std::expected<void, Failure> finish();
    std::vector<ResultCell> cells(std::span<const Results> results) const;
};

// Gathers all that the later steps rely on and writes nothing to the new archive, so a workbook
// that cannot be used fails before any part is copied.
std::expected<void, Failure> XlsxCopyWriter::Copy::read(int fd, std::string_view sheetPart) {
    auto opened = ZipArchive::Open(fd);
    if (!opened) return std::unexpected(opened.error());
    archive = std::move(*opened);
    entries = archive->entries();
    written.assign(entries.size(), false);
    const auto part = WorkbookPartOf(*archive);
    const auto sheetEntry = EntryOf(entries, sheetPart);
    if (!part || !sheetEntry) return std::unexpected(Failure::Of(Failure::Kind::NotAWorkbook));
    workbookPart = *part;
    sheet = *sheetEntry;
    relationshipsPart = RelationshipsPartOf(workbookPart);
    auto seenBook = ReadWorkbook(*archive, workbookPart);
    if (!seenBook) return std::unexpected(seenBook.error());
    book = std::move(*seenBook);
    words = Vocabulary::Of(book.strict);
    auto seenRelationships = ReadRelationships(*archive, relationshipsPart);
    if (!seenRelationships) return std::unexpected(seenRelationships.error());
    relationships = std::move(*seenRelationships);
    // Styles count as present only if the workbook part links to them and the archive holds the
    // part linked.
    if (relationships.styles) {
        stylesPart = TargetPart(workbookPart, *relationships.styles);
        stylesEntry = EntryOf(entries, stylesPart);
    }
    if (stylesEntry) {
        auto seenStyles = ReadStyles(*archive, entries[*stylesEntry].name);
        if (!seenStyles) return std::unexpected(seenStyles.error());
        styles = std::move(*seenStyles);
    }
    // Without a styles part this works from an empty StylesSeen. The cells take their style
    // numbers from the result.
    added = StylesAdded(styles);
    // Only the parts that may be rewritten are tested, since the others are copied without being
    // edited. An empty `stylesPart` and parts that the archive lacks are passed over.
    for (const std::string_view changed :
         {std::string_view(entries[sheet].name), std::string_view(workbookPart),
          std::string_view(relationshipsPart), kContentTypes, std::string_view(stylesPart)})
        if (!changed.empty() && archive->has(changed))
            if (auto utf8 = workbook::InUtf8(*archive, changed); !utf8) return utf8;
    auto sheetPartOpened = archive->open(entries[sheet].name);
    if (!sheetPartOpened) return std::unexpected(sheetPartOpened.error());
    // Measuring uses up the opened part, so startSheet opens the sheet a second time for the copy.
    const auto extent = MeasureSheet(std::move(*sheetPartOpened));
    if (!extent) return std::unexpected(extent.error());
    firstColumn = extent->firstFreeColumn;
    sheetRows = extent->rows;
    return {};
}

// The entries before `end` that the copy keeps as they are: those it
// changes are written after the sheet.
std::expected<void, Failure> XlsxCopyWriter::Copy::copyBefore(std::size_t end) {
    const auto changed = [&](std::size_t i) {
        // An empty `stylesEntry` equals no index, so without styles the last test matches nothing.
        return i == sheet || SameName(entries[i].name, workbookPart) ||
               SameName(entries[i].name, relationshipsPart) ||
               SameName(entries[i].name, kContentTypes) || (stylesEntry == i);
    };
    for (std::size_t i = 0; i < end; ++i) {
        if (written[i] || changed(i)) continue;
        written[i] = true;
        if (auto copied = zip.copy(*archive, entries[i]); !copied) return copied;
    }
    return {};
}

std::expected<void, Failure> XlsxCopyWriter::Copy::startSheet(std::span<const std::string> names,
                                                              std::size_t markColumns) {
    // Tested before anything is written. With one mark column, a first column of 16379 still fits,
    // as 16379 + 5 is just 16384; 16380 is refused.
    if (firstColumn + 5 * markColumns > kMaxColumns)
        return std::unexpected(
            Failure::Of(Failure::Kind::WorkbookLimit, "columns").withCount(kMaxColumns));
    // Entries that stand before the sheet keep their place ahead of it. The changed ones among
    // them have to wait for writeRest, because a summary may still come and decides what they must
    // list.
    if (auto copied = copyBefore(sheet); !copied) return copied;
    written[sheet] = true;
    if (auto begun = zip.begin(entries[sheet].name); !begun) return begun;
    auto part = archive->open(entries[sheet].name);
    if (!part) return std::unexpected(part.error());
    // SheetCopy writes into the part just begun, which stays open until finish ends it; no other
    // part may be begun in between.
    sheetCopy = std::make_unique<SheetCopy>(std::move(*part), zip, firstColumn,
                                            ResultWidths(names, markColumns));
    return {};
}

// Lays out each result in five columns: percentage, grade, CGPA, comment and class text. Cells
// without a value are left out, so a row with no marks gives an empty list.
std::vector<ResultCell> XlsxCopyWriter::Copy::cells(std::span<const Results> results) const {
    std::vector<ResultCell> cells;
    std::uint64_t column = firstColumn;
    for (const Results& each : results) {
        // A result that is not graded can still show its percentage; the other four cells need the
        // Graded state.
        if (each.state != Results::State::NoMark && each.percentageText) {
            const auto decimals = workbook::PercentDecimals(*each.percentageText);
            // The number of decimals in the text picks the number style, so the cell holds a
            // number that looks like the text. A text for which no decimals are found is written
            // as text.
            if (decimals)
                cells.push_back({column, Decimal(workbook::Fraction(each.percentage)),
                                 added.percent[*decimals], false});
            else
                cells.push_back({column, InlineText(*each.percentageText), std::nullopt, true});
        }
        if (each.state == Results::State::Graded) {
            cells.push_back({column + 1, InlineText(each.grade), std::nullopt, true});
            cells.push_back({column + 2, Decimal(each.cgpa), added.cgpa, false});
            cells.push_back({column + 3, InlineText(each.comment), std::nullopt, true});
            cells.push_back({column + 4, InlineText(each.classText), std::nullopt, true});
        }
        // Moves on even when the result gave no cells, so that later results stay under their own
        // headings: the third starts at `firstColumn` + 10.
        column += 5;
    }
    return cells;
}

// The parts that the copy adds, with names and ids that are free: the
// styles where the workbook has none, the Summary sheet, its drawing and
// charts; and what the workbook part and its relationships list of them.
XlsxCopyWriter::Copy::Additions XlsxCopyWriter::Copy::additions() {
    // finish calls this only when cells or a summary were added, so the styles are always to be
    // extended here.
    Additions more{.parts = {}, .sheet = {}, .links = {}, .styles = true};
    std::vector<std::string> taken;
    // Starts from the ids that the workbook part already uses; each FreeId below adds its own.
    std::vector<std::string> ids = relationships.ids;
    const std::string folder = FolderOf(workbookPart);
    if (!stylesEntry) {
        stylesPart = FreeName(*archive, folder + "styles", ".xml", taken);
        more.parts.push_back({stylesPart, std::string(kStylesType), NewStyles(words.main)});
        more.links.push_back({FreeId(ids), "styles", Relative(workbookPart, stylesPart)});
    }
    if (!summary) return more;
    const std::string sheetName = FreeSheetName(book.sheets);
    const std::string sheetPart = FreeName(*archive, folder + "worksheets/sheet", ".xml", taken);
    const std::string id = FreeId(ids);
    // The opening bracket and the prefix are left to writeRest, which learns the prefix from the
    // part. The element declares `r` itself, so it does not depend on what the workbook part
    // declares. The id is one above the last seen, 4 after 3.
    more.sheet = "sheet name=\"" + workbook::EscapeXml(sheetName) + "\" sheetId=\"" +
                 std::to_string(book.lastSheetId + 1) + "\" r:id=\"" + id + "\" xmlns:r=\"" +
                 std::string(words.relationships) + "\"/>";
    more.links.push_back({id, "worksheet", Relative(workbookPart, sheetPart)});
    const bool charts = !summary->charts.empty();
    // Ids count within one part's relationships, so "rId1" is free in a new sheet. It must match
    // the drawing's link made below; an empty id stands for no drawing.
    more.parts.push_back({sheetPart, std::string(kSheetType),
                          SummarySheetXml(*summary, added, words, charts ? "rId1" : "")});
    if (!charts) return more;
    const std::string drawing = FreeName(*archive, folder + "drawings/drawing", ".xml", taken);
    more.parts.push_back(
        {RelationshipsFor(sheetPart), std::string(kRelationshipsType),
         RelationshipsXml(words, {{"rId1", "drawing", "../drawings/" + FileOf(drawing)}})});
    more.parts.push_back({drawing, std::string(kDrawingType), DrawingXml(*summary, words)});
    std::vector<Relationship> chartLinks;
    // Chart links are numbered from 1 in the summary's order. DrawingXml is given the summary but
    // not these links, so both must keep to the same numbering.
    for (std::size_t i = 0; i < summary->charts.size(); ++i) {
        const std::string chart = FreeName(*archive, folder + "charts/chart", ".xml", taken);
        chartLinks.push_back(
            {"rId" + std::to_string(i + 1), "chart", "../charts/" + FileOf(chart)});
        more.parts.push_back({chart, std::string(kChartType),
                              ChartXml(*summary, summary->charts[i], sheetName, words)});
    }
    more.parts.push_back({RelationshipsFor(drawing), std::string(kRelationshipsType),
                          RelationshipsXml(words, chartLinks)});
    return more;
}

// The entries not written yet, in the archive's order: each that the
// additions change copied with them, every other as it is stored; then
// the new parts.
std::expected<void, Failure> XlsxCopyWriter::Copy::writeRest(Additions more) {
    // `p` is the prefix of the part's own elements, colon included: with "x:" the text starts
    // "<x:sheet name=", and with an empty one "<sheet name=".
    const auto sheetText = [&](std::string_view p) {
        return std::string("<") + std::string(p) + more.sheet;
    };
    const auto relationshipText = [&](std::string_view p) {
        std::string text;
        for (const Relationship& link : more.links)
            text += std::string("<") + std::string(p) + "Relationship Id=\"" + link.id +
                    "\" Type=\"" + std::string(words.relationships) + "/" + link.type +
                    "\" Target=\"" + workbook::EscapeXml(link.target) + "\"/>";
        return text;
    };
    // Gives each new part its content type by an Override with its full name, so nothing depends
    // on the defaults by extension that the workbook happens to have.
    const auto typeText = [&](std::string_view p) {
        std::string text;
        for (const NewPart& part : more.parts)
            text += std::string("<") + std::string(p) + "Override PartName=\"/" +
                    workbook::EscapeXml(part.name) + "\" ContentType=\"" + part.type + "\"/>";
        return text;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (written[i]) continue;
        written[i] = true;
        const std::string& name = entries[i].name;
        std::optional<workbook::Insertion> insertion;
        // Each insertion is made only if there is something to insert; otherwise the part falls
        // through to the plain copy below.
        if (SameName(name, workbookPart) && !more.sheet.empty())
            insertion = {"sheets", 1, sheetText};
        if (SameName(name, relationshipsPart) && !more.links.empty())
            insertion = {"Relationships", 0, relationshipText};
        if (SameName(name, kContentTypes) && !more.parts.empty())
            insertion = {"Types", 0, typeText};
        const bool styled = stylesEntry == i && more.styles;
        if (!insertion && !styled) {
            if (auto copied = zip.copy(*archive, entries[i]); !copied) return copied;
            continue;
        }
        if (auto begun = zip.begin(name); !begun) return begun;
        // Past the test above, a part that is not `styled` has an insertion, so the dereference is
        // reached only with a value.
        const auto done =
            styled ? CopyStyles(*archive, name, styles, zip)
                   : workbook::CopyWithInsertions(*archive, name, std::span(&*insertion, 1), zip);
        if (!done) return done;
        if (auto ended = zip.end(); !ended) return ended;
    }
    // Without a list of content types to extend, a new one is made. Its text is built before the
    // part joins `more.parts`, so the list does not name itself.
    if (!EntryOf(entries, kContentTypes) && !more.parts.empty())
        more.parts.push_back({std::string(kContentTypes), "",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types xmlns=\"http://"
                              "schemas.openxmlformats.org/package/2006/content-types\">" +
                                  typeText("") + "</Types>"});
    for (const NewPart& part : more.parts)
        if (auto added = zip.add(part.name, part.bytes); !added) return added;
    return zip.finish();
}

// Ends the graded sheet first, as its part is still open in `zip`, then writes the other entries,
// checks the archive and passes it on.
std::expected<void, Failure> XlsxCopyWriter::Copy::finish() {
    if (sheetCopy) {
        // Copies what follows the last row that got cells, down to the end of the sheet's part.
        if (auto copied = sheetCopy->rest(); !copied) return copied;
        if (auto ended = zip.end(); !ended) return ended;
    }
    // With nothing added, every part is copied as it is stored.
    const auto rest = sheetCopy || summary ? writeRest(additions()) : writeRest({});
    if (!rest) return rest;
    // The count to check against comes from the copy where the sheet was rewritten, else from the
    // measuring in read.
    const std::size_t rows = sheetCopy ? sheetCopy->rows() : sheetRows;
    // Reads the scratch file back before a byte of it goes to the sink, so an archive that fails
    // the check is not passed on.
    if (auto whole = workbook::CheckWrittenArchive(
            scratch.fd(), {.part = entries[sheet].name, .row = "row", .table = {}, .count = rows});
        !whole)
        return whole;
    return WriteFileInto(scratch.fd(), sink);
}

XlsxCopyWriter::XlsxCopyWriter(std::unique_ptr<Copy> copy) : copy_(std::move(copy)) {}

// Defined here, where Copy is a complete type, as destroying the unique_ptr to it requires.
XlsxCopyWriter::~XlsxCopyWriter() = default;

std::expected<std::unique_ptr<XlsxCopyWriter>, Failure> XlsxCopyWriter::Create(
    int fd, std::string_view sheetPart, ByteSink& sink) {
    auto scratch = sink.scratch();
    if (!scratch) return std::unexpected(scratch.error());
    auto copy = std::make_unique<Copy>(sink, std::move(*scratch));
    // Reads the workbook before the writer exists, so a caller never holds a writer whose workbook
    // could not be read.
    if (auto read = copy->read(fd, sheetPart); !read) return std::unexpected(read.error());
    return std::unique_ptr<XlsxCopyWriter>(new XlsxCopyWriter(std::move(copy)));
}

// Keeps the first failure and drops later ones, which may only follow from it. A failure that has
// no line of its own gets the line of the row at hand; finish passes 0, which leaves it without
// one.
void XlsxCopyWriter::keep(std::expected<void, Failure> done, std::size_t line) {
    if (done || failure_) return;
    failure_ = done.error();
    if (failure_->line == 0) failure_->line = line;
    setFailed();
}

void XlsxCopyWriter::header(const Row& row, std::span<const std::string> addedNames) {
    if (failure_ || addedNames.empty()) return;
    // The names come five to a mark column, so 10 names mean 2 mark columns. The count sets how
    // many columns are reserved and given widths.
    if (!copy_->sheetCopy) keep(copy_->startSheet(addedNames, addedNames.size() / 5), row.line);
    if (failure_) return;
    std::vector<ResultCell> cells;
    for (std::size_t i = 0; i < addedNames.size(); ++i)
        cells.push_back({copy_->firstColumn + i, InlineText(addedNames[i]), std::nullopt, true});
    keep(copy_->sheetCopy->add(row.line, cells), row.line);
}

void XlsxCopyWriter::row(const Row& row, std::span<const Results> results) {
    if (failure_ || results.empty()) return;
    const std::vector<ResultCell> cells = copy_->cells(results);
    // A row without cells does not start the sheet copy, so a run that adds nothing leaves the
    // sheet as it is stored.
    if (cells.empty()) return;
    // Reached without a header, as in a list that has none, so the widths come from the results
    // alone.
    if (!copy_->sheetCopy) keep(copy_->startSheet({}, results.size()), row.line);
    if (failure_) return;
    keep(copy_->sheetCopy->add(row.line, cells), row.line);
}

void XlsxCopyWriter::summary(std::span<const ColumnSummary> columns) {
    // The first summary stays and later calls change nothing. It must come before finish, which
    // builds the Summary's parts from it.
    if (!copy_->summary) copy_->summary = workbook::LayOutSummary(columns);
}

std::expected<void, Failure> XlsxCopyWriter::finish() {
    // A failure kept from a header or row ends here, before the rest is copied or the sink gets
    // the archive.
    if (failure_) return std::unexpected(*failure_);
    keep(copy_->finish(), 0);
    if (failure_) return std::unexpected(*failure_);
    return {};
}

}  // namespace classlist::xlsx
