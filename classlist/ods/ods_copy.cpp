/*
 * Copies an .ods archive into a scratch file while the grading runs, adding result cells, a
 * Summary table and its charts, and at the end writes the scratch file into the sink. Creation
 * lists the archive's entries and looks through styles.xml; the first header or row that brings
 * results begins content.xml, which stays the open zip entry while later rows go into it.
 * Finishing closes that entry, then writes the entries held back until then, since the manifest
 * and styles.xml change only when there are charts or a Summary. The writer keeps the first
 * failure and ignores the rows after it.
 */
#include "classlist/ods/ods_copy.h"

#include "classlist/ods/ods_content_copy.h"
#include "classlist/ods/ods_parts.h"
#include "classlist/workbook/result_widths.h"
#include "classlist/workbook/written_cells.h"
#include "classlist/workbook/written_check.h"
#include "classlist/workbook/zip_copy_writer.h"

#include <algorithm>
#include <vector>

namespace classlist::ods {
namespace {

using workbook::ZipArchive;
using workbook::ZipEntry;

constexpr std::string_view kContent = "content.xml";
constexpr std::string_view kManifest = "META-INF/manifest.xml";
constexpr std::string_view kManifestNamespace =
    "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
// The result columns may end exactly here: one mark column's five fit from first column 16379
// (16379 + 5 = 16384), not from 16380.
constexpr std::uint64_t kMaxColumns = 16384;
constexpr std::string_view kStyles = "styles.xml";
constexpr std::string_view kStyleNamespace = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kFoNamespace =
    "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
constexpr std::string_view kOfficeNamespace = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
// The Summary table prints on a landscape page of its own, as the .ods
// writer's does: its columns and its chart, in points.
constexpr double kSummaryWidth = (3.4 + 1.9 + 1.9 + 2.258 + 15) / 2.54 * 72;
constexpr std::string_view kSummaryTableStyle = "KgSummaryTable";
constexpr std::string_view kSummaryMasterPage = "KgSummary";
constexpr std::string_view kSummaryPageLayout = "KgSummaryPage";

// Folds ASCII letters only, whatever the locale; other bytes compare as they are.
char Lower(char c) {
    return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

bool SameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters of `b`
    // as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// The index of the first entry of that name, ASCII case ignored, or nullopt.
std::optional<std::size_t> EntryOf(const std::vector<ZipEntry>& entries, std::string_view name) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (SameName(entries[i].name, name)) return i;
    return std::nullopt;
}

// The widths of the result columns, in points, for their texts and names.
std::vector<double> ResultWidths(std::span<const std::string> names, std::size_t markColumns) {
    const std::array<double, 5> widest = workbook::WidestResults();
    std::vector<double> widths;
    // Five columns for each mark column, so `i % 5` picks the kind of result. Columns past the end
    // of `names` are sized by their widest result alone, as when a row comes before any header.
    for (std::size_t i = 0; i < markColumns * 5; ++i)
        widths.push_back(ColumnWidthPoints(
            std::max(widest[i % 5], i < names.size() ? workbook::TextWidth(names[i], false) : 0),
            0));
    return widths;
}

// The first object number from which `count` objects' folders are free.
std::size_t FirstFreeObject(const std::vector<ZipEntry>& entries, std::size_t count) {
    const auto used = [&](std::size_t number) {
        // The closing slash keeps "Object 1/" from matching the entries of "Object 10/".
        const std::string folder = ObjectFolder(number) + "/";
        return std::any_of(entries.begin(), entries.end(), [&](const ZipEntry& entry) {
            return entry.name.size() >= folder.size() &&
                   SameName(std::string_view(entry.name).substr(0, folder.size()), folder);
        });
    };
    // With `count` 2 and only "Object 2" taken, 1 is free but 2 is not, so the search goes on at 3
    // and returns 3 once 4 is free too. A `count` of 0 returns 1 at once.
    for (std::size_t first = 1;; ++first) {
        std::size_t free = 0;
        while (free < count && !used(first + free)) ++free;
        if (free == count) return first;
        // This lands on the number that was taken, and the loop's own step goes past it.
        first += free;
    }
}

// The manifest's entries of the chart objects, in the prefix of the
// pieces, declared on each where the manifest has another.
std::string ManifestEntries(std::size_t first, std::size_t count, std::string_view prefix) {
    std::string text = ObjectManifestEntries(first, count);
    if (prefix == "manifest:") return text;
    constexpr std::string_view kEntry = "<manifest:file-entry ";
    // The search goes on after each tag found, so no entry gets the declaration twice. It relies
    // on ObjectManifestEntries opening its entries with exactly this text.
    for (std::size_t at = 0; (at = text.find(kEntry, at)) != std::string::npos; at += kEntry.size())
        text.insert(at + kEntry.size(),
                    "xmlns:manifest=\"" + std::string(kManifestNamespace) + "\" ");
    return text;
}

// Whether styles.xml can take the Summary's page: its root binds the
// prefixes of the page's style to their namespaces, and it has lists of
// automatic styles and of master pages; whether it has that page already
// (a spreadsheet that kestavo-grade wrote).
class StylesReader final : public workbook::XmlHandler {
  public:
    void declared(workbook::XmlStream&, std::string_view prefix, std::string_view uri) override {
        // The depth is still 0 only until the root's start is counted, so just the root's
        // declarations are kept, and they must be reported before its start.
        if (depth_ == 0) namespaces_.declare(prefix, uri);
    }
    void start(workbook::XmlStream&, workbook::XmlName name,
               const workbook::XmlAttributes& attributes) override {
        const std::size_t depth = depth_++;
        // The prefixes matter here, not just the namespaces, because PageLayout and MasterPage
        // write "style:" and "fo:" literally.
        if (depth == 0)
            prefixed_ = namespaces_.uriOf("style") == kStyleNamespace &&
                        namespaces_.uriOf("fo") == kFoNamespace;
        if (depth == 1 && name.is(kOfficeNamespace, "automatic-styles")) automatic_ = true;
        if (depth == 1 && name.is(kOfficeNamespace, "master-styles")) masters_ = true;
        // Depth 2 is a child of one of the root's lists, where a master page stands.
        if (depth == 2 && attributes.find(kStyleNamespace, "name") == kSummaryMasterPage)
            hasPage = true;
    }
    void end(workbook::XmlStream&, workbook::XmlName) override { --depth_; }
    // Both lists are needed: the page layout goes into the automatic styles and the master page
    // into the master styles.
    bool canHold() const { return prefixed_ && automatic_ && masters_; }
    bool hasPage = false;

  private:
    workbook::Namespaces namespaces_;
    std::size_t depth_ = 0;
    bool prefixed_ = false, automatic_ = false, masters_ = false;
};

}  // namespace

struct OdsCopyWriter::Copy {
    Copy(ByteSink& sink, ScratchFile file, const OdsRowReader& reader)
        : sink(sink), scratch(std::move(file)), zip(scratch.fd()), reader(reader) {}

    ByteSink& sink;
    // Declared before `zip`, which is built on its descriptor: members are initialized in the
    // order of their declaration.
    ScratchFile scratch;
    workbook::ZipCopyWriter zip;
    const OdsRowReader& reader;
    std::unique_ptr<ZipArchive> archive;
    std::vector<ZipEntry> entries;
    // Runs parallel to `entries`, so that startContent and writeRest between them write each entry
    // once.
    std::vector<bool> written;
    // The index of content.xml in `entries`; `manifest` and `styles` are indexes too, empty where
    // the archive has no such entry.
    std::size_t content = 0;
    std::optional<std::size_t> manifest, styles;
    // The Summary's page: in styles.xml already, to be added there, or none.
    bool summaryPage = false, addPage = false;
    // Counted from 0, and left at 0 when no table gets results.
    std::uint64_t firstColumn = 0;
    // Null until startContent succeeds; the other methods take it as the sign that content.xml has
    // been begun.
    std::unique_ptr<ContentCopy> contentCopy;
    std::optional<std::vector<ColumnSummary>> summary;

    std::expected<void, Failure> read(int fd);
    std::expected<void, Failure> startContent(std::span<const std::string> names,
                                              std::size_t markColumns);
    std::expected<std::vector<std::string>, Failure> finishContent(std::size_t firstObject);
    std::expected<void, Failure> writeRest(std::span<const std::string> charts,
                                           std::size_t firstObject);
    std::expected<void, Failure> finish();
};

// Finds the parts that may change and decides about the Summary's page. An archive without
// content.xml is refused; one without a manifest or styles.xml is accepted.
std::expected<void, Failure> OdsCopyWriter::Copy::read(int fd) {
    auto opened = ZipArchive::Open(fd);
    if (!opened) return std::unexpected(opened.error());
    archive = std::move(*opened);
    entries = archive->entries();
    written.assign(entries.size(), false);
    const auto found = EntryOf(entries, kContent);
    if (!found) return std::unexpected(Failure::Of(Failure::Kind::NotAWorkbook));
    content = *found;
    manifest = EntryOf(entries, kManifest);
    styles = EntryOf(entries, kStyles);
    // These are the parts that text may be inserted into, so each must pass the UTF-8 check before
    // anything is written.
    for (const std::optional<std::size_t> changed : {std::optional(content), manifest, styles})
        if (changed)
            if (auto utf8 = workbook::InUtf8(*archive, entries[*changed].name); !utf8) return utf8;
    // Without styles.xml both page flags stay false, and the Summary table is written without a
    // style of its own.
    if (!styles) return {};
    auto part = archive->open(entries[*styles].name);
    if (!part) return std::unexpected(part.error());
    StylesReader seen;
    workbook::XmlStream stream(std::move(*part), seen);
    if (auto parsed = stream.runToEnd(); !parsed) return std::unexpected(parsed.error());
    // A page that is there already is used again and not added twice; a styles.xml that has
    // neither the page nor room for it leaves both flags false.
    summaryPage = seen.hasPage || seen.canHold();
    addPage = !seen.hasPage && seen.canHold();
    return {};
}

// The entries before content.xml as they are; then content.xml, copied as
// the rows come. `markColumns` 0: no table gets results.
std::expected<void, Failure> OdsCopyWriter::Copy::startContent(std::span<const std::string> names,
                                                               std::size_t markColumns) {
    const std::optional<std::size_t> table = markColumns > 0 ? reader.table() : std::nullopt;
    if (markColumns > 0 && !table)
        return std::unexpected(Failure::Of(Failure::Kind::DamagedWorkbook, std::string(kContent)));
    if (table) {
        // The first free column must be known before the first row is copied, so content.xml is
        // read once for it here and opened again below for the copy.
        auto part = archive->open(entries[content].name);
        if (!part) return std::unexpected(part.error());
        const auto first = FirstFreeColumn(std::move(*part), *table);
        if (!first) return std::unexpected(first.error());
        firstColumn = *first;
        if (firstColumn + 5 * markColumns > kMaxColumns)
            return std::unexpected(
                Failure::Of(Failure::Kind::WorkbookLimit, "columns").withCount(kMaxColumns));
    }
    for (std::size_t i = 0; i < content; ++i) {
        // The manifest and styles.xml wait for writeRest even when they stand before content.xml,
        // because the charts and the Summary are not known yet. An empty optional equals no index.
        if (written[i] || manifest == i || styles == i) continue;
        written[i] = true;
        if (auto copied = zip.copy(*archive, entries[i]); !copied) return copied;
    }
    written[content] = true;
    // This entry stays open until finishContent ends it, so no other entry can be written in
    // between.
    if (auto begun = zip.begin(entries[content].name); !begun) return begun;
    auto part = archive->open(entries[content].name);
    if (!part) return std::unexpected(part.error());
    std::vector<std::pair<std::string, std::string>> pageStyle;
    if (summaryPage)
        pageStyle.emplace_back(kSummaryTableStyle,
                               TableStyle(kSummaryTableStyle, kSummaryMasterPage));
    contentCopy = std::make_unique<ContentCopy>(std::move(*part), zip, table, firstColumn,
                                                ResultWidths(names, markColumns), pageStyle);
    return {};
}

// content.xml's rest, the Summary table after the last table; its charts
// numbered from `firstObject`.
std::expected<std::vector<std::string>, Failure> OdsCopyWriter::Copy::finishContent(
    std::size_t firstObject) {
    std::vector<std::string> charts;
    // rest() calls this with a free table name. The empty string means that no table is made;
    // otherwise the charts are put aside for writeRest, as they belong in entries of their own.
    const std::function<std::string(std::string_view)> table = [&](std::string_view name) {
        if (!summary) return std::string();
        SummaryParts parts =
            SummaryTable(*summary, name, firstObject, summaryPage ? kSummaryTableStyle : "");
        charts = std::move(parts.charts);
        return std::move(parts.table);
    };
    if (auto copied = contentCopy->rest(table); !copied) return std::unexpected(copied.error());
    if (auto ended = zip.end(); !ended) return std::unexpected(ended.error());
    return charts;
}

// The entries not written yet, in the archive's order: the manifest with
// the chart objects in it, styles.xml with the Summary's page, every other
// as it is stored; then the chart objects.
std::expected<void, Failure> OdsCopyWriter::Copy::writeRest(std::span<const std::string> charts,
                                                            std::size_t firstObject) {
    const workbook::Insertion listed{"manifest", 0, [&](std::string_view prefix) {
                                         return ManifestEntries(firstObject, charts.size(), prefix);
                                     }};
    const workbook::Insertion page[] = {
        {"automatic-styles", 1,
         [](std::string_view) { return PageLayout(kSummaryPageLayout, kSummaryWidth, false); }},
        {"master-styles", 1,
         [](std::string_view) { return MasterPage(kSummaryMasterPage, kSummaryPageLayout); }}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Left by now are the entries held back and those after content.xml, or every entry when
        // content.xml was never begun.
        if (written[i]) continue;
        written[i] = true;
        // The manifest changes only for charts, and styles.xml only when a Summary needs a page
        // that is not there; otherwise the entry is copied as stored.
        const std::span<const workbook::Insertion> insertions =
            manifest == i && !charts.empty()    ? std::span(&listed, 1)
            : styles == i && addPage && summary ? std::span(page)
                                                : std::span<const workbook::Insertion>();
        if (insertions.empty()) {
            if (auto copied = zip.copy(*archive, entries[i]); !copied) return copied;
            continue;
        }
        if (auto begun = zip.begin(entries[i].name); !begun) return begun;
        if (auto copied = workbook::CopyWithInsertions(*archive, entries[i].name, insertions, zip);
            !copied)
            return copied;
        if (auto ended = zip.end(); !ended) return ended;
    }
    for (std::size_t i = 0; i < charts.size(); ++i) {
        // The same numbering as the Summary's frames and the manifest: with `firstObject` 3,
        // charts 0 and 1 go to "Object 3" and "Object 4".
        const std::string folder = ObjectFolder(firstObject + i);
        if (auto added = zip.add(folder + "/content.xml", charts[i]); !added) return added;
        if (auto added = zip.add(folder + "/styles.xml", ChartObjectStyles()); !added) return added;
    }
    return zip.finish();
}

std::expected<void, Failure> OdsCopyWriter::Copy::finish() {
    // No row had results, but the Summary still has to go into content.xml, so its copy is begun
    // without result columns.
    if (!contentCopy && summary)
        if (auto started = startContent({}, 0); !started) return started;
    // Chosen once and handed to both steps, so that the links in the Summary match the folders
    // written later.
    const std::size_t firstObject = FirstFreeObject(entries, summary ? summary->size() : 0);
    std::vector<std::string> charts;
    if (contentCopy) {
        auto made = finishContent(firstObject);
        if (!made) return std::unexpected(made.error());
        charts = std::move(*made);
    }
    if (auto rest = writeRest(charts, firstObject); !rest) return rest;
    // Without a copy of content.xml, its rows are not counted: no element is
    // named "".
    const std::size_t rows = contentCopy ? contentCopy->rows() : 0;
    // The check comes before WriteFileInto, so a scratch file that fails it is not written into
    // the sink.
    if (auto whole = workbook::CheckWrittenArchive(
            scratch.fd(), {.part = entries[content].name,
                           .row = contentCopy ? std::string_view("table-row") : std::string_view(),
                           .table = {},
                           .count = rows});
        !whole)
        return whole;
    return WriteFileInto(scratch.fd(), sink);
}

OdsCopyWriter::OdsCopyWriter(std::unique_ptr<Copy> copy) : copy_(std::move(copy)) {}

// Defined here because the unique_ptr can destroy a Copy only where that type is complete.
OdsCopyWriter::~OdsCopyWriter() = default;

std::expected<std::unique_ptr<OdsCopyWriter>, Failure> OdsCopyWriter::Create(
    int fd, const OdsRowReader& reader, ByteSink& sink) {
    auto scratch = sink.scratch();
    if (!scratch) return std::unexpected(scratch.error());
    auto copy = std::make_unique<Copy>(sink, std::move(*scratch), reader);
    if (auto read = copy->read(fd); !read) return std::unexpected(read.error());
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<OdsCopyWriter>(new OdsCopyWriter(std::move(copy)));
}

// Keeps the first failure only, and gives it `line` where it names none itself.
void OdsCopyWriter::keep(std::expected<void, Failure> done, std::size_t line) {
    if (done || failure_) return;
    failure_ = done.error();
    if (failure_->line == 0) failure_->line = line;
    setFailed();
}

void OdsCopyWriter::header(const Row& row, std::span<const std::string> addedNames) {
    if (failure_ || addedNames.empty()) return;
    // Five names stand for each mark column, so 10 names make 2. Beginning the copy here lets the
    // names count towards the column widths.
    if (!copy_->contentCopy) keep(copy_->startContent(addedNames, addedNames.size() / 5), row.line);
    if (failure_) return;
    std::string cells;
    for (const std::string& name : addedNames) AppendTextCell(cells, name);
    keep(copy_->contentCopy->add(row.line, cells), row.line);
}

void OdsCopyWriter::row(const Row& row, std::span<const Results> results) {
    if (failure_ || results.empty()) return;
    // A row with nothing to show is not passed on, so its bytes stay as they were.
    if (std::all_of(results.begin(), results.end(), [](const Results& each) {
            return each.state == Results::State::NoMark && !each.percentageText;
        }))
        return;
    // Only when no header began the copy; the columns are then counted from the row's results.
    if (!copy_->contentCopy) keep(copy_->startContent({}, results.size()), row.line);
    if (failure_) return;
    std::string cells;
    for (const Results& each : results) AppendResultCells(cells, each);
    keep(copy_->contentCopy->add(row.line, cells), row.line);
}

void OdsCopyWriter::summary(std::span<const ColumnSummary> columns) {
    // The first summary is kept; later calls change nothing.
    if (!copy_->summary) copy_->summary.emplace(columns.begin(), columns.end());
}

std::expected<void, Failure> OdsCopyWriter::finish() {
    if (failure_) return std::unexpected(*failure_);
    // Goes through keep() so that a failure here also marks the writer as failed.
    keep(copy_->finish(), 0);
    if (failure_) return std::unexpected(*failure_);
    return {};
}

}  // namespace classlist::ods
