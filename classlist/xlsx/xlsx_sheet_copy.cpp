/*
 * Copies a sheet's XML while putting result cells at the ends of its rows, and passes on the bytes
 * it has no reason to change. MeasureSheet reads a part through once to find the first column free
 * of cells and merged ranges. SheetCopy then parses the part while copying it: the handlers note
 * byte offsets, rewrite the few tags that the new columns affect, and suspend the stream at the
 * end of a row or of the sheet data. Each add() resumes the stream until the place for its line is
 * reached, so lines must come in ascending order. A last call to rest() copies what remains.
 */
#include "classlist/xlsx/xlsx_sheet_copy.h"

#include <algorithm>
#include <charconv>

namespace classlist::xlsx {
namespace {

using workbook::RawTag;
using workbook::XmlAttributes;
using workbook::XmlName;
using workbook::XmlStream;

// The two namespaces are the transitional and the strict form of the same format. An element of
// another namespace that happens to be called "row" or "c" is not taken for a sheet's own.
bool IsMain(XmlName name, std::string_view local) {
    return name.local == local &&
           (name.space == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
            name.space == "http://purl.oclc.org/ooxml/spreadsheetml/main");
}

// The whole text must be decimal digits: a sign, a blank, trailing characters or a number past 64
// bits gives nullopt, not a partial value.
std::optional<std::uint64_t> ReadNumber(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::uint64_t value = 0;
    const auto read = std::from_chars(text->data(), text->data() + text->size(), value);
    if (text->empty() || read.ec != std::errc() || read.ptr != text->data() + text->size())
        return std::nullopt;
    return value;
}

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

// A cell reference taken apart: "AB12" is column 27, row 12.
struct Reference {
    // The column counts from 0 and the row from 1, so row 0 means that the reference had no
    // readable row.
    std::uint64_t column = 0, row = 0;
};

std::optional<Reference> ReadReference(std::string_view text) {
    std::uint64_t column = 0;
    std::size_t letters = 0;
    // Stopping after four letters keeps the column small whatever the text holds; a fifth letter
    // makes the row unreadable instead.
    while (letters < text.size() && letters < 4) {
        const char c = text[letters];
        const char upper = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (upper < 'A' || upper > 'Z') break;
        // Letters are digits from 1 to 26: "AB" gives 1, then 1 * 26 + 2 = 28, and the return
        // takes off 1 for column 27.
        column = column * 26 + std::uint64_t(upper - 'A' + 1);
        ++letters;
    }
    if (letters == 0) return std::nullopt;
    const auto row = ReadNumber(text.substr(letters));
    return Reference{column - 1, row.value_or(0)};
}

// A count, not an index: the last column that fits is 16383 counted from 0.
constexpr std::uint64_t kLastColumns = 16384;

// The sheet's extent: the widest row's cells, and merged ranges.
class Measure final : public workbook::XmlHandler {
  public:
    void start(XmlStream&, XmlName name, const XmlAttributes& attributes) override {
        if (name.local == "row") ++extent.rows;  // as the check of the written workbook counts them
        if (IsMain(name, "row")) {
            next_ = 0;
        } else if (IsMain(name, "c")) {
            // A cell without a reference stands right after the one before it, and the first such
            // cell of a row in column 0.
            std::uint64_t column = next_;
            if (const auto reference = attributes.find({}, "r"))
                if (const auto read = ReadReference(*reference)) column = read->column;
            next_ = column + 1;
            // A cell past the last column is the reader's to refuse, at its row.
            if (next_ <= kLastColumns)
                extent.firstFreeColumn = std::max(extent.firstFreeColumn, next_);
        } else if (IsMain(name, "mergeCell")) {
            const std::string_view range = attributes.find({}, "ref").value_or("");
            const std::size_t colon = range.find(':');
            // Only the far corner matters: "B2:E3" ends in column 4, so column 5 is the first free
            // one. A range without a colon is its own corner.
            if (const auto last = ReadReference(
                    colon == std::string_view::npos ? range : range.substr(colon + 1)))
                extent.firstFreeColumn =
                    std::max(extent.firstFreeColumn, std::min(last->column + 1, kLastColumns));
        }
    }
    void end(XmlStream&, XmlName) override {}
    SheetExtent extent;

  private:
    // The column that the next cell takes if it gives no reference.
    std::uint64_t next_ = 0;
};

}  // namespace

// The inverse of the letters in ReadReference. Having no zero digit, it takes 1 off before each
// division: column 27 starts as n = 28, gives "B", goes on with n = 1, gives "A" and so "AB".
std::string ColumnName(std::uint64_t column) {
    std::string name;
    for (std::uint64_t n = column + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

// Parsing uses the part up, so copying the same sheet takes a part opened anew.
std::expected<SheetExtent, Failure> MeasureSheet(std::unique_ptr<workbook::ZipPart> part) {
    Measure measure;
    XmlStream stream(std::move(part), measure);
    if (auto parsed = stream.runToEnd(); !parsed) return std::unexpected(parsed.error());
    return measure.extent;
}

SheetCopy::SheetCopy(std::unique_ptr<workbook::ZipPart> part, workbook::ZipCopyWriter& out,
                     std::uint64_t firstColumn, std::vector<double> widths)
    : copy_(std::move(part), *this, out), firstColumn_(firstColumn), widths_(std::move(widths)) {}

void SheetCopy::start(XmlStream&, XmlName name, const XmlAttributes&) {
    // The root has depth 0, its children 1, and rows and column ranges 2. Checking the depth keeps
    // elements of the same name nested elsewhere out of the edits.
    const std::size_t depth = depth_++;
    if (name.local == "row") ++rowsIn_;  // as the check of the written workbook counts them
    if (depth == 1 && IsMain(name, "dimension")) return dimension();
    if (depth == 1 && IsMain(name, "cols")) {
        columnsSeen_ = inColumns_ = true;
        const RawTag tag(copy_.bytes(copy_.eventStart(), copy_.eventEnd()));
        if (!tag.closed()) return;
        // <cols/>: written again with the new columns in it.
        RawTag open = tag;
        open.setClosed(false);
        copy_.copyTo(copy_.eventStart());
        copy_.put(open.text());
        putColumns();
        copy_.put("</" + std::string(tag.name()) + ">");
        copy_.skipTo(copy_.eventEnd());
        inColumns_ = false;
        return;
    }
    if (depth == 2 && inColumns_ && IsMain(name, "col")) return column();
    if (depth == 1 && IsMain(name, "sheetData")) return sheetData();
    if (depth == 2 && inSheetData_ && IsMain(name, "row")) return startRow();
}

void SheetCopy::end(XmlStream& stream, XmlName name) {
    const std::size_t depth = --depth_;
    // The rewritten ranges are closed tags of their own, so the old element is dropped through its
    // end tag.
    if (depth == 2 && skippingColumn_) {
        skippingColumn_ = false;
        copy_.skipTo(copy_.eventEnd());
    } else if (depth == 1 && inColumns_ && IsMain(name, "cols")) {
        inColumns_ = false;
        // Every range there may lie before the result columns; theirs then go in last.
        // putColumns() does nothing if they are already written.
        copy_.copyTo(copy_.eventStart());
        putColumns();
    } else if (depth == 2 && held_ && IsMain(name, "row")) {
        // The new cells go in at endStart, after the row's own cells. Suspending here hands
        // control back to add(), which knows whether this line has results.
        held_->endStart = copy_.eventStart();
        held_->endEnd = copy_.eventEnd();
        held_->complete = true;
        stream.suspend();
    } else if (depth == 1 && inSheetData_ && IsMain(name, "sheetData")) {
        inSheetData_ = false;
        // Rows past the sheet's last one go in before this end tag, so the copy must not run past
        // it yet.
        rowsEnd_ = copy_.eventStart();
        copy_.hold(*rowsEnd_);
        stream.suspend();
    }
}

// <dimension ref="A1:E40"/> takes the result columns in.
void SheetCopy::dimension() {
    RawTag tag(copy_.bytes(copy_.eventStart(), copy_.eventEnd()));
    const std::string_view range = tag.value("ref").value_or("");
    const std::size_t colon = range.find(':');
    const auto first = ReadReference(range.substr(0, colon));
    const auto last =
        colon == std::string_view::npos ? first : ReadReference(range.substr(colon + 1));
    // An extent that can't be read, or whose last corner has no row, is copied unchanged.
    if (!first || !last || last->row == 0) return;
    const std::string from(range.substr(0, colon));
    // With results up to column 6, "A1:E40" becomes "A1:G40", and a single "A1" becomes "A1:G1". A
    // last column already further right stays.
    tag.set("ref",
            from + ":" + ColumnName(std::max(last->column, lastColumn())) + Number(last->row));
    copy_.copyTo(copy_.eventStart());
    copy_.put(tag.text());
    copy_.skipTo(copy_.eventEnd());
}

// A <col> range that covers result columns gives them up: it is written
// again around them, and theirs stand in order among the others.
void SheetCopy::column() {
    const RawTag tag(copy_.bytes(copy_.eventStart(), copy_.eventEnd()));
    const auto min = ReadNumber(tag.value("min")), max = ReadNumber(tag.value("max"));
    // With results in columns 5 and 6, from is 6 and to is 7. A range 4 to 10 then becomes 4 to 5,
    // the two result columns, and 8 to 10.
    const std::uint64_t from = firstColumn_ + 1, to = lastColumn() + 1;  // 1-based
    if (!min || !max || *max < from) return;
    copy_.copyTo(copy_.eventStart());
    if (*min > to) return putColumns();
    if (*min < from) {
        RawTag before = tag;
        before.set("max", Number(from - 1));
        before.setClosed(true);
        copy_.put(before.text());
    }
    putColumns();
    if (*max > to) {
        RawTag after = tag;
        after.set("min", Number(to + 1));
        after.setClosed(true);
        copy_.put(after.text());
    }
    if (tag.closed())
        copy_.skipTo(copy_.eventEnd());
    else
        skippingColumn_ = true;
}

void SheetCopy::putColumns() {
    // Several ranges may touch or follow the result columns, but the first one to get here writes
    // them all.
    if (columnsPut_) return;
    columnsPut_ = true;
    std::string columns;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
        const std::string at = Number(firstColumn_ + i + 1);
        char width[32];
        // to_chars writes a decimal point in every locale and adds no terminator, so the text ends
        // at written.ptr.
        const auto written = std::to_chars(width, width + sizeof width, widths_[i]);
        columns += "<" + prefix_ + "col min=\"" + at + "\" max=\"" + at + "\" width=\"" +
                   std::string(width, written.ptr) + "\" customWidth=\"1\"/>";
    }
    copy_.put(columns);
}

void SheetCopy::sheetData() {
    const RawTag tag(copy_.bytes(copy_.eventStart(), copy_.eventEnd()));
    // Rows and cells made later take the prefix of this tag, colon included, to land in the same
    // namespace.
    prefix_ = tag.prefix().empty() ? std::string() : std::string(tag.prefix()) + ":";
    inSheetData_ = true;
    if (!columnsSeen_) {
        // <cols> stands just before <sheetData>.
        copy_.copyTo(copy_.eventStart());
        copy_.put("<" + prefix_ + "cols>");
        putColumns();
        copy_.put("</" + prefix_ + "cols>");
    }
    if (!tag.closed()) return;
    // <sheetData/>: open, so that rows may go in, and ended by rest().
    RawTag open = tag;
    open.setClosed(false);
    copy_.copyTo(copy_.eventStart());
    copy_.put(open.text());
    copy_.skipTo(copy_.eventEnd());
    // Cleared so that the end of this empty element isn't handled as the end of open sheet data.
    inSheetData_ = false;
    dataClosed_ = true;
    rowsEnd_ = copy_.eventEnd();
    copy_.stream().suspend();
}

void SheetCopy::startRow() {
    const std::uint64_t start = copy_.eventStart(), tagEnd = copy_.eventEnd();
    RawTag tag(copy_.bytes(start, tagEnd));
    // A row without a readable number follows the one before it.
    line_ = ReadNumber(tag.value("r")).value_or(line_ + 1);
    // The tag is kept as an own string because the row is rewritten only after later parsing. The
    // end offsets are provisional until end() sets them and marks the row complete.
    held_ = HeldRow{line_, start, tagEnd, tagEnd, tagEnd, std::string(copy_.bytes(start, tagEnd)),
                    false};
    copy_.hold(start);
}

// The cells are written in the order given, which has to be ascending by column.
std::string SheetCopy::cellsXml(std::uint64_t line, std::span<const ResultCell> cells) const {
    std::string xml;
    const std::string row = Number(line);
    for (const ResultCell& cell : cells) {
        xml += "<" + prefix_ + "c r=\"" + ColumnName(cell.column) + row + "\"";
        if (cell.style) xml += " s=\"" + Number(*cell.style) + "\"";
        // Text goes in as an inline string, which leaves the workbook's shared strings untouched.
        if (cell.text) {
            // Without xml:space="preserve" a reader may drop blanks at the ends of the text.
            const bool blanksAtEnds =
                !cell.value.empty() && (cell.value.front() == ' ' || cell.value.back() == ' ');
            xml += " t=\"inlineStr\"><" + prefix_ + "is><" + prefix_ + "t" +
                   (blanksAtEnds ? " xml:space=\"preserve\">" : ">") + cell.value + "</" + prefix_ +
                   "t></" + prefix_ + "is></" + prefix_ + "c>";
        } else {
            xml += "><" + prefix_ + "v>" + cell.value + "</" + prefix_ + "v></" + prefix_ + "c>";
        }
    }
    return xml;
}

void SheetCopy::writeRow(const HeldRow& row, std::span<const ResultCell> cells) {
    RawTag tag(row.tag);
    // spans="1:5", where the sheet gives them, take the new cells in.
    if (const auto spans = tag.value("spans")) {
        const std::size_t colon = spans->find(':');
        // With results up to column 6, "1:5" becomes "1:7". A list such as "1:3 5:8" has no plain
        // number after its first colon and stays as it is.
        const auto last = ReadNumber(spans->substr(colon + 1));
        if (colon != std::string_view::npos && last)
            tag.set("spans", std::string(spans->substr(0, colon + 1)) +
                                 Number(std::max(*last, lastColumn() + 1)));
    }
    // An empty <row r="3"/> has to be opened to take cells and then needs an end tag of its own.
    // Otherwise the original end tag follows with the later copying.
    const bool closed = tag.closed();
    tag.setClosed(false);
    copy_.copyTo(row.start);
    copy_.put(tag.text());
    copy_.skipTo(row.tagEnd);
    copy_.copyTo(row.endStart);
    copy_.put(cellsXml(row.line, cells));
    if (closed) copy_.put("</" + std::string(tag.name()) + ">");
}

// With rows 1, 2 and 5 in the sheet, add(3) lets 1 and 2 through, stops at 5 and makes row 3
// before it; add(5) then fills the row still held. A line given twice would make a second row of
// that number.
std::expected<void, Failure> SheetCopy::add(std::uint64_t line, std::span<const ResultCell> cells) {
    const auto made = [&](std::uint64_t at) {
        copy_.copyTo(at);
        copy_.put("<" + prefix_ + "row r=\"" + Number(line) + "\">" + cellsXml(line, cells) + "</" +
                  prefix_ + "row>");
        ++rowsMade_;
    };
    for (;;) {
        if (held_ && held_->complete) {
            if (held_->line == line) {
                writeRow(*held_, cells);
                held_.reset();
                copy_.release();
                return {};
            }
            if (held_->line > line) {
                // The held row stays held, since the next line may be its own or may also come
                // before it.
                made(held_->start);
                return {};
            }
            held_.reset();  // a row without results, copied as it is
            copy_.release();
        }
        if (rowsEnd_) {
            // rowsEnd_ stays set, so all further lines are appended here one after another.
            made(*rowsEnd_);
            return {};
        }
        const auto more = copy_.run();
        if (!more) return std::unexpected(more.error());
        // The part ended without a complete row or an end of the sheet data to stop at.
        if (!*more)
            return std::unexpected(
                Failure::Of(Failure::Kind::DamagedWorkbook, copy_.stream().partName()));
    }
}

std::expected<void, Failure> SheetCopy::rest() {
    held_.reset();
    copy_.release();
    // The empty <sheetData/> was written as an open tag, so its end tag goes in here, after the
    // rows that were added.
    if (dataClosed_) {
        copy_.copyTo(*rowsEnd_);
        copy_.put("</" + prefix_ + "sheetData>");
    }
    return copy_.runToEnd();
}

}  // namespace classlist::xlsx
