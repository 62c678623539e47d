/*
 * Copies the content part of an ODS workbook while adding result columns, their styles and a
 * summary table. FirstFreeColumn reads the part in a pass of its own to find where results can go.
 * ContentCopy then parses and copies in step: a row of the chosen table is held back until its
 * end, where the parser suspends and add writes it again with the result cells. Calls to add need
 * rising line numbers, and rest comes last: it hands over the summary and runs the copy to the
 * end. Positions count from 0.
 */
#include "classlist/ods/ods_content_copy.h"

#include "classlist/ods/ods_parts.h"

#include <algorithm>
#include <charconv>

namespace classlist::ods {
namespace {

using workbook::RawTag;
using workbook::XmlAttributes;
using workbook::XmlName;
using workbook::XmlStream;

constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
// Past any sheet's size, where a count stops growing.
constexpr std::uint64_t kCeiling = std::uint64_t(1) << 62;

// A missing, unreadable or zero count means 1, and one too large for 64 bits becomes kCeiling.
// With both operands capped at 2^62, the sums made below cannot wrap around.
std::uint64_t Count(std::optional<std::string_view> text) {
    if (!text) return 1;
    std::uint64_t value = 0;
    const auto read = std::from_chars(text->data(), text->data() + text->size(), value);
    if (read.ec == std::errc::result_out_of_range) return kCeiling;
    if (read.ec != std::errc() || value == 0) return 1;
    return std::min(value, kCeiling);
}

bool IsCell(XmlName name) {
    return name.space == kTable &&
           (name.local == "table-cell" || name.local == "covered-table-cell");
}

bool IsRow(XmlName name) {
    return name.is(kTable, "table-row");
}

// Where a table's rows start: its columns stand before.
bool StartsRows(XmlName name) {
    return name.space == kTable &&
           (name.local == "table-row" || name.local == "table-rows" ||
            name.local == "table-header-rows" || name.local == "table-row-group");
}

// The declarations of ods_parts.h's kNamespaces, prefix and URI.
std::vector<std::pair<std::string_view, std::string_view>> PartsNamespaces() {
    // Takes `xmlns:a="u"` apart into the pair a and u. The views point into the text of
    // kNamespaces, so no strings are copied.
    std::vector<std::pair<std::string_view, std::string_view>> all;
    std::string_view rest = kNamespaces;
    for (std::size_t at; (at = rest.find("xmlns:")) != std::string_view::npos;) {
        rest.remove_prefix(at + 6);
        const std::size_t equals = rest.find("=\"");
        const std::size_t close = rest.find('"', equals + 2);
        all.emplace_back(rest.substr(0, equals), rest.substr(equals + 2, close - equals - 2));
        rest.remove_prefix(close + 1);
    }
    return all;
}

// How many rows a table of the pieces holds.
std::size_t RowsIn(std::string_view xml) {
    std::size_t rows = 0;
    // The searched text is 16 characters long, and the character after it tells a row from longer
    // names such as table:table-rows.
    for (std::size_t at = 0; (at = xml.find("<table:table-row", at)) != std::string_view::npos;
         at += 16)
        if (at + 16 < xml.size() && (xml[at + 16] == '>' || xml[at + 16] == ' ')) ++rows;
    return rows;
}

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

// The first pass: the table's cells that hold anything.
class Measure final : public workbook::XmlHandler {
  public:
    explicit Measure(std::size_t table) : table_(table) {}
    void start(XmlStream&, XmlName name, const XmlAttributes& attributes) override {
        // The root has depth 0, so a sheet's table stands at depth 3. A table nested in a cell
        // lies deeper and does not count towards the index.
        const std::size_t depth = depth_++;
        if (depth == 3 && name.is(kTable, "table")) inTable_ = tables_++ == table_;
        if (!inTable_) return;
        // Inside a cell, a direct child such as a paragraph is enough to make it filled. Returning
        // here also keeps nested rows and cells from disturbing column_ and rowDepth_.
        if (cellDepth_ != 0) {
            if (depth == cellDepth_ + 1) filled_ = true;
            return;
        }
        if (IsRow(name)) {
            column_ = 0;
            rowDepth_ = depth;
        } else if (IsCell(name) && depth == rowDepth_ + 1) {
            cellDepth_ = depth;
            repeats_ = Count(attributes.find(kTable, "number-columns-repeated"));
            spanned_ = Count(attributes.find(kTable, "number-columns-spanned"));
            // A value, a formula or a span over several columns makes a cell filled even when it
            // has no child element.
            filled_ = attributes.find(kOffice, "value-type").has_value() ||
                      attributes.find(kTable, "formula").has_value() || spanned_ > 1;
        }
    }
    void end(XmlStream&, XmlName name) override {
        const std::size_t depth = --depth_;
        if (depth == 3 && name.is(kTable, "table")) inTable_ = false;
        if (!inTable_ || depth != cellDepth_ || cellDepth_ == 0) return;
        cellDepth_ = 0;
        // A filled cell at column 2 repeated 3 times starts for the last time at column 4, so with
        // a span of 1 the first free column is 5. Empty cells move column_ on but leave firstFree
        // alone, so blank filler at a row's end does not push the results outwards.
        if (filled_)
            firstFree = std::max(firstFree, std::min(column_ + repeats_ - 1 + spanned_, kCeiling));
        column_ = std::min(column_ + repeats_, kCeiling);
    }
    std::uint64_t firstFree = 0;

  private:
    std::size_t table_;
    std::size_t depth_ = 0, tables_ = 0, rowDepth_ = 0, cellDepth_ = 0;
    bool inTable_ = false, filled_ = false;
    std::uint64_t column_ = 0, repeats_ = 1, spanned_ = 1;
};

}  // namespace

// The result is 0 when the table holds nothing or the index matches no table.
std::expected<std::uint64_t, Failure> FirstFreeColumn(std::unique_ptr<workbook::ZipPart> part,
                                                      std::size_t table) {
    Measure measure(table);
    XmlStream stream(std::move(part), measure);
    if (auto parsed = stream.runToEnd(); !parsed) return std::unexpected(parsed.error());
    return measure.firstFree;
}

// Without widths there are no result columns: table_ stays empty, no row is held and add fails,
// but rest still copies the part with its styles and summary.
ContentCopy::ContentCopy(std::unique_ptr<workbook::ZipPart> part, workbook::ZipCopyWriter& out,
                         std::optional<std::size_t> table, std::uint64_t firstColumn,
                         std::vector<double> widths,
                         std::vector<std::pair<std::string, std::string>> styles)
    : copy_(std::move(part), *this, out),
      table_(widths.empty() ? std::nullopt : table),
      firstColumn_(firstColumn),
      widths_(std::move(widths)),
      moreStyles_(std::move(styles)) {}

// The root's declarations arrive before its start event raises depth_. Prefixes declared further
// in are not recorded, so repeats and repeatsName do not know them.
void ContentCopy::declared(XmlStream&, std::string_view prefix, std::string_view uri) {
    if (depth_ == 0) namespaces_.declare(prefix, uri);
}

// The root declares every prefix of the pieces that the document does not.
void ContentCopy::root(XmlStream& stream) {
    RawTag tag(copy_.bytes(copy_.eventStart(), copy_.eventEnd()));
    bool changed = false;
    for (const auto& [prefix, uri] : PartsNamespaces()) {
        const auto declared = namespaces_.uriOf(prefix);
        if (declared && *declared == uri) continue;
        // The added pieces use these prefixes literally. A prefix that the document binds to
        // another URI would change their meaning, so the copy fails instead.
        if (declared)
            return stream.fail(
                Failure::Of(Failure::Kind::WorkbookNotCopied, stream.partName()).withCount(1));
        tag.set("xmlns:" + std::string(prefix), std::string(uri));
        namespaces_.declare(prefix, uri);
        changed = true;
    }
    if (!changed) return;
    // Replacing source text takes three steps: copy up to it, put the new text, skip the old.
    // Without the skip both would be written.
    copy_.copyTo(copy_.eventStart());
    copy_.put(tag.text());
    copy_.skipTo(copy_.eventEnd());
}

void ContentCopy::start(XmlStream& stream, XmlName name, const XmlAttributes& attributes) {
    const std::size_t depth = depth_++;
    if (name.local == "table-row") ++rows_;
    if (depth == 0) return root(stream);
    if (held_) {
        // Rows nested in the held row are counted because each extra piece of the row repeats them
        // too; finishRow adds them to rows_.
        if (IsRow(name)) ++held_->nested;
        if (cellDepth_ == 0 && depth == rowDepth_ + 1 && IsCell(name)) {
            const RawTag tag(copy_.bytes(copy_.eventStart(), copy_.eventEnd()));
            // A cell starts where the one before it stops: after a cell at column 0 repeated 3
            // times, the next is at column 3.
            const std::uint64_t column =
                held_->cells.empty()
                    ? 0
                    : std::min(held_->cells.back().column + held_->cells.back().repeats, kCeiling);
            // The cell's end is first set to the end of its tag; end() moves it to the end of the
            // whole element.
            held_->cells.push_back({copy_.eventStart(), copy_.eventEnd(), copy_.eventEnd(), column,
                                    repeats(tag, "number-columns-repeated")});
            cellDepth_ = depth;
        }
        return;
    }
    if (depth == 1 && name.is(kOffice, "automatic-styles")) {
        inStyles_ = true;
        const RawTag tag(copy_.bytes(copy_.eventStart(), copy_.eventEnd()));
        // An element with separate tags gets its styles at its end, once the names inside are
        // known. A self-closed one has no names to wait for and is opened here to take them.
        if (!tag.closed()) return;
        RawTag open = tag;
        open.setClosed(false);
        copy_.copyTo(copy_.eventStart());
        copy_.put(open.text());
        putStyles(false);
        copy_.put("</" + std::string(tag.name()) + ">");
        copy_.skipTo(copy_.eventEnd());
        inStyles_ = false;
        return;
    }
    if (depth == 2 && inStyles_) {
        if (const auto styleName = attributes.find(kStyle, "name")) styleNames_.emplace(*styleName);
        return;
    }
    // No automatic styles have come before the body, so the styles go in with an element of their
    // own around them.
    if (depth == 1 && name.is(kOffice, "body") && !stylesPut_) {
        copy_.copyTo(copy_.eventStart());
        putStyles(true);
    }
    if (depth == 3 && name.is(kTable, "table")) {
        tablesSeen_ = true;
        tableNames_.emplace_back(attributes.find(kTable, "name").value_or(""));
        inTable_ = table_ && tables_ == *table_;
        ++tables_;
        return;
    }
    // The first element after the sheets that is not a table: the summary goes before it, so that
    // it follows the last sheet directly.
    if (depth == 3 && tablesSeen_) putSummary();
    if (inTable_) startInTable(name, attributes);
}

void ContentCopy::startInTable(XmlName name, const XmlAttributes&) {
    if (name.is(kTable, "table-column")) return column();
    // Column declarations stand before the rows, so this is the last place to add those of the
    // results.
    if (!columnsPut_ && StartsRows(name)) {
        copy_.copyTo(copy_.eventStart());
        putColumns();
    }
    if (!IsRow(name) || summary_ != nullptr) return;  // past the results, rows are copied
    const RawTag tag(copy_.bytes(copy_.eventStart(), copy_.eventEnd()));
    const std::uint64_t lines = repeats(tag, "number-rows-repeated");
    // The row covers the lines from line_ up to line_ plus its repeats; none is written yet. Both
    // ends stay at the tag's end until end() sees the row close.
    held_ = HeldRow{copy_.eventStart(),
                    copy_.eventEnd(),
                    copy_.eventEnd(),
                    copy_.eventEnd(),
                    line_,
                    lines,
                    line_,
                    {},
                    0,
                    false};
    // start() has already raised depth_, so the row's own depth is one less.
    rowDepth_ = depth_ - 1;
    // rowPiece reads the row's source bytes again, perhaps several times, so they are held until
    // finishRow releases them.
    copy_.hold(copy_.eventStart());
}

void ContentCopy::end(XmlStream& stream, XmlName name) {
    const std::size_t depth = --depth_;
    if (held_ && !held_->complete) {
        if (depth == rowDepth_ && IsRow(name)) {
            held_->endStart = copy_.eventStart();
            held_->endEnd = copy_.eventEnd();
            held_->complete = true;
            line_ = std::min(line_ + held_->repeats, kCeiling);
            // Suspending gives control back to add, which decides what this row becomes before
            // anything after it is parsed.
            stream.suspend();
        } else if (depth == cellDepth_ && cellDepth_ != 0 && IsCell(name)) {
            held_->cells.back().end = copy_.eventEnd();
            cellDepth_ = 0;
        }
        return;
    }
    if (inTable_) endInTable(stream, name);
    if (depth == 1 && inStyles_ && name.is(kOffice, "automatic-styles")) {
        inStyles_ = false;
        copy_.copyTo(copy_.eventStart());
        putStyles(false);
    } else if (depth == 2 && name.is(kOffice, "spreadsheet")) {
        putSummary();
    }
}

void ContentCopy::endInTable(XmlStream& stream, XmlName name) {
    // column() has already written the replacement for this element; its source text is dropped
    // here up to the end tag.
    if (skippingColumn_ && name.is(kTable, "table-column")) {
        skippingColumn_ = false;
        copy_.skipTo(copy_.eventEnd());
    }
    if (depth_ != 3 || !name.is(kTable, "table")) return;
    // A table without rows has not passed startInTable's check, so its result columns go in before
    // the end tag.
    if (!columnsPut_) {
        copy_.copyTo(copy_.eventStart());
        putColumns();
    }
    inTable_ = false;
    tableEnded_ = true;
    // Before rest has supplied the summary, the parser must not run past the table, since the
    // summary's place may come next.
    if (summary_ == nullptr) stream.suspend();
}

std::uint64_t ContentCopy::repeats(const RawTag& tag, std::string_view local) const {
    const auto name = tag.qualified(namespaces_, kTable, local);
    return Count(name ? tag.value(*name) : std::nullopt);
}

std::string ContentCopy::repeatsName(const RawTag& tag, std::string_view local) const {
    return tag.qualified(namespaces_, kTable, local).value_or("table:" + std::string(local));
}

// Called from three places, of which the first to come puts the styles. It must run before
// putColumns, which reads the columnStyles_ filled here.
void ContentCopy::putStyles(bool wrapped) {
    if (stylesPut_) return;
    stylesPut_ = true;
    std::string styles = wrapped ? "<office:automatic-styles>" : "";
    // A workbook that kestavo-grade wrote has the results' styles already.
    if (!styleNames_.contains(std::string(PercentStyle(0)))) styles += ResultStyles();
    // The insertion both tests and reserves the name, so a style that the document or an earlier
    // entry has is not written twice.
    for (const auto& [name, style] : moreStyles_)
        if (styleNames_.insert(name).second) styles += style;
    std::size_t next = 1;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
        // Takes the next number whose name is free: if KgResultColumn1 is in the document, the
        // first width gets KgResultColumn2.
        std::string name;
        do name = "KgResultColumn" + Number(next++);
        while (styleNames_.contains(name));
        char width[32];
        const auto written =
            std::to_chars(width, width + sizeof width, widths_[i], std::chars_format::fixed, 2);
        styles += R"(<style:style style:name=")" + name +
                  R"(" style:family="table-column"><style:table-column-properties )"
                  R"(fo:break-before="auto" style:column-width=")" +
                  std::string(width, written.ptr) + R"(pt"/></style:style>)";
        styleNames_.insert(name);
        columnStyles_.push_back(std::move(name));
    }
    if (wrapped) styles += "</office:automatic-styles>";
    copy_.put(styles);
}

// A <table:table-column> that covers result columns gives them up: it is
// written again around them.
void ContentCopy::column() {
    // With firstColumn_ 5 and lastColumn() 7, a tag for columns 0 to 9 becomes a piece of 5, the
    // result columns and a piece of 3.
    const RawTag tag(copy_.bytes(copy_.eventStart(), copy_.eventEnd()));
    const std::uint64_t from = column_,
                        to = std::min(from + repeats(tag, "number-columns-repeated"), kCeiling);
    column_ = to;
    if (columnsPut_ || to <= firstColumn_) return;
    copy_.copyTo(copy_.eventStart());
    const std::string name = repeatsName(tag, "number-columns-repeated");
    const auto part = [&](std::uint64_t count) {
        RawTag piece = tag;
        piece.set(name, count > 1 ? std::optional(Number(count)) : std::nullopt);
        piece.setClosed(true);
        copy_.put(piece.text());
    };
    if (from < firstColumn_) part(firstColumn_ - from);
    // Moved up before putColumns, which would otherwise fill the columns from column_ to
    // firstColumn_ a second time.
    column_ = std::max(from, firstColumn_);
    putColumns();
    if (to > lastColumn()) part(to - lastColumn());
    column_ = std::max(to, lastColumn());
    // A tag that is not self-closed has content and an end tag to drop as well, so the skip waits
    // for its end event.
    if (tag.closed())
        copy_.skipTo(copy_.eventEnd());
    else
        skippingColumn_ = true;
}

void ContentCopy::putColumns() {
    if (columnsPut_) return;
    columnsPut_ = true;
    std::string columns;
    // Columns the table does not declare are filled in first: with 3 declared and firstColumn_ 5,
    // one element repeated twice closes the gap.
    if (column_ < firstColumn_) {
        const std::uint64_t missing = firstColumn_ - column_;
        columns += "<table:table-column";
        if (missing > 1) columns += R"( table:number-columns-repeated=")" + Number(missing) + '"';
        columns += "/>";
    }
    for (const std::string& style : columnStyles_)
        columns += R"(<table:table-column table:style-name=")" + style + R"("/>)";
    copy_.put(columns);
}

void ContentCopy::putSummary() {
    // Until rest has set summary_ this does nothing and leaves summaryPut_ unset, so a later call
    // can still write the table.
    if (summaryPut_ || summary_ == nullptr) return;
    summaryPut_ = true;
    std::string name;
    // Names are compared without regard to ASCII case: beside a sheet called "summary", the new
    // one becomes "Summary 2".
    for (std::size_t n = 1;; ++n) {
        name = n == 1 ? "Summary" : "Summary " + Number(n);
        const auto same = [&](const std::string& table) {
            return table.size() == name.size() &&
                   std::equal(table.begin(), table.end(), name.begin(), [](char a, char b) {
                       const auto lower = [](char c) {
                           return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                       };
                       return lower(a) == lower(b);
                   });
        };
        if (std::none_of(tableNames_.begin(), tableNames_.end(), same)) break;
    }
    const std::string table = (*summary_)(name);
    copy_.copyTo(copy_.eventStart());
    copy_.put(table);
    rows_ += RowsIn(table);
}

// One piece of the held row: `lines` of it, with `cells` in the result
// columns where given.
std::string ContentCopy::rowPiece(std::uint64_t lines, std::string_view cells) const {
    const HeldRow& row = *held_;
    RawTag tag(copy_.bytes(row.start, row.tagEnd));
    tag.set(repeatsName(tag, "number-rows-repeated"),
            lines > 1 ? std::optional(Number(lines)) : std::nullopt);
    if (cells.empty()) return tag.text() + std::string(copy_.bytes(row.tagEnd, row.endEnd));
    const bool closed = tag.closed();
    // A self-closed row must be opened to take cells; its end tag is then made from the tag's name
    // below.
    tag.setClosed(false);
    std::string out = tag.text();
    std::uint64_t at = row.tagEnd, next = 0;
    bool put = false;
    for (const HeldCell& cell : row.cells) {
        out += copy_.bytes(at, cell.start);
        at = cell.end;
        const std::uint64_t from = cell.column, to = std::min(from + cell.repeats, kCeiling);
        next = to;
        // Cells wholly before or after the result columns keep their bytes. The first one after
        // them is where the results go in, if they are not written yet.
        if (to <= firstColumn_ || from >= lastColumn()) {
            if (!put && from >= lastColumn()) {
                out += cells;
                put = true;
            }
            out += copy_.bytes(cell.start, cell.end);
            continue;
        }
        // An empty cell that the results take the place of, kept around them.
        const RawTag cellTag(copy_.bytes(cell.start, cell.tagEnd));
        const std::string name = repeatsName(cellTag, "number-columns-repeated");
        const auto part = [&](std::uint64_t count) {
            RawTag piece = cellTag;
            piece.set(name, count > 1 ? std::optional(Number(count)) : std::nullopt);
            piece.setClosed(true);
            out += piece.text();
        };
        // With results in columns 5 and 6, an empty cell over columns 3 to 12 becomes a piece of
        // 2, the results and a piece of 6.
        if (from < firstColumn_) part(firstColumn_ - from);
        // Several empty cells may overlap the result columns, but the results are written at the
        // first of them alone.
        if (!put) out += cells;
        put = true;
        if (to > lastColumn()) part(to - lastColumn());
    }
    // The row ends before the result columns: if its cells stop at column 3 and the results start
    // at 5, two empty cells go between.
    if (!put) {
        if (next < firstColumn_) AppendEmptyCells(out, std::size_t(firstColumn_ - next));
        out += cells;
    }
    out += copy_.bytes(at, row.endStart);
    out += closed ? "</" + std::string(tag.name()) + ">"
                  : std::string(copy_.bytes(row.endStart, row.endEnd));
    return out;
}

// The held row's lines before `until`, not written yet, as they are.
void ContentCopy::writeLines(std::uint64_t until) {
    HeldRow& row = *held_;
    if (until <= row.written) return;
    copy_.copyTo(row.start);
    copy_.put(rowPiece(until - row.written, {}));
    row.written = until;
    ++pieces_;
}

void ContentCopy::finishRow() {
    HeldRow& row = *held_;
    // A row that got no results has no pieces, and its source bytes are copied unchanged after the
    // release. Otherwise the pieces replace the source row, which is skipped.
    if (pieces_ > 0) {
        writeLines(row.line + row.repeats);
        copy_.skipTo(row.endEnd);
        // Parsing has counted the row and its nested rows once, so just the pieces beyond the
        // first are added: three pieces without nested rows add 2.
        rows_ += (pieces_ - 1) * (1 + row.nested);
    }
    pieces_ = 0;
    held_.reset();
    copy_.release();
}

std::expected<void, Failure> ContentCopy::add(std::uint64_t line, std::string_view cells) {
    for (;;) {
        if (held_ && held_->complete) {
            HeldRow& row = *held_;
            // This line has already been written, so its results can no longer be placed; lines
            // must come in rising order.
            if (line < row.written)
                return std::unexpected(
                    Failure::Of(Failure::Kind::DamagedWorkbook, copy_.stream().partName()));
            if (line < row.line + row.repeats) {
                writeLines(line);
                copy_.copyTo(row.start);
                copy_.put(rowPiece(1, cells));
                row.written = line + 1;
                ++pieces_;
                if (row.written == row.line + row.repeats) finishRow();
                return {};
            }
            // The wanted line lies past the held row, which is finished before the parser moves on
            // to the next one.
            finishRow();
        }
        if (tableEnded_ || !table_)
            return std::unexpected(
                Failure::Of(Failure::Kind::DamagedWorkbook, copy_.stream().partName()));
        const auto more = copy_.run();
        if (!more) return std::unexpected(more.error());
        // The document ended without a row for this line.
        if (!*more)
            return std::unexpected(
                Failure::Of(Failure::Kind::DamagedWorkbook, copy_.stream().partName()));
    }
}

std::expected<void, Failure> ContentCopy::rest(
    const std::function<std::string(std::string_view name)>& summary) {
    // Setting this before the run stops startInTable from holding rows and endInTable from
    // suspending, so the copy can reach the end in one go. The pointer refers to the caller's
    // function, which is needed during this call.
    summary_ = &summary;
    if (held_) {
        if (!held_->complete) {
            // Never so: the copy stops only at a row's end.
            held_.reset();
            copy_.release();
        } else {
            finishRow();
        }
    }
    return copy_.runToEnd();
}

}  // namespace classlist::ods
