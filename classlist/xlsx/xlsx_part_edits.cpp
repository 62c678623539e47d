/*
 * Gathers what a workbook's styles, sheet list and relationships already hold, and writes a styles
 * part with the result cells' formats added. A first pass fills a plain record such as StylesSeen;
 * StylesAdded and CopyStyles both work from it, so the indexes given to cells fit the formats that
 * get inserted. The second pass copies bytes up to an event, puts new text there and lets the rest
 * through unchanged. ReadStyles therefore has to run first, and on the same part.
 */
#include "classlist/xlsx/xlsx_part_edits.h"

#include <algorithm>
#include <charconv>

namespace classlist::xlsx {
namespace {

using workbook::EscapeXml;
using workbook::RawTag;
using workbook::XmlAttributes;
using workbook::XmlCopy;
using workbook::XmlName;
using workbook::XmlStream;
using workbook::ZipArchive;

constexpr std::string_view kStrictMain = "http://purl.oclc.org/ooxml/spreadsheetml/main";

// Goes by namespace and not by prefix, so "x:font" and "font" both match when their prefixes are
// bound to either main namespace.
bool IsMain(XmlName name, std::string_view local) {
    return name.local == local &&
           (name.space == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
            name.space == kStrictMain);
}

// from_chars leaves `value` alone when it fails, so a missing, non-numeric or overflowing text
// reads as 0. Digits before other characters still count: "12x" gives 12.
std::uint64_t ReadNumber(std::optional<std::string_view> text) {
    std::uint64_t value = 0;
    if (text) std::from_chars(text->data(), text->data() + text->size(), value);
    return value;
}

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

std::expected<void, Failure> ParseWhole(const ZipArchive& archive, std::string_view part,
                                        workbook::XmlHandler& handler) {
    auto opened = archive.open(part);
    if (!opened) return std::unexpected(opened.error());
    XmlStream stream(std::move(*opened), handler);
    return stream.runToEnd();
}

// Copies the part through `handler`, which acts on `copy`.
template <class Handler>
std::expected<void, Failure> CopyThrough(const ZipArchive& archive, std::string_view part,
                                         Handler& handler, workbook::ZipCopyWriter& out) {
    auto opened = archive.open(part);
    if (!opened) return std::unexpected(opened.error());
    XmlCopy copy(std::move(*opened), handler, out);
    // Set before the run, because the handler writes through it from the first event on. `copy`
    // ends with this call, and the handler's pointer must not be used after it.
    handler.copy = &copy;
    return copy.runToEnd();
}

// Tells elements apart by depth: 0 is the root, 1 its lists, 2 a list's entries, 3 what an entry
// holds. Names alone would not do, since `font` also stands inside `dxfs` and `xf` inside
// `cellStyleXfs`, and counting those would shift the indexes.
class StylesReader final : public workbook::XmlHandler {
  public:
    void start(XmlStream&, XmlName name, const XmlAttributes& attributes) override {
        const std::size_t depth = depth_++;
        if (depth == 1) {
            parent_ = std::string(name.local);
            if (IsMain(name, "numFmts")) seen.hasNumberFormats = true;
            if (IsMain(name, "fonts")) seen.hasFonts = true;
            if (IsMain(name, "cellXfs")) seen.hasCellFormats = true;
            if (IsMain(name, "cellStyleXfs")) seen.hasCellStyleFormats = true;
        } else if (depth == 2 && parent_ == "numFmts" && IsMain(name, "numFmt")) {
            // The highest id, not the last one read, as the entries need not be in order.
            seen.lastNumberFormat =
                std::max(seen.lastNumberFormat, ReadNumber(attributes.find({}, "numFmtId")));
        } else if (depth == 2 && parent_ == "fonts" && IsMain(name, "font")) {
            ++seen.fonts;
        } else if (depth == 2 && parent_ == "cellXfs" && IsMain(name, "xf")) {
            ++seen.cellFormats;
        } else if (depth == 3 && parent_ == "fonts" && seen.fonts == 1) {
            // `fonts` goes up when a font starts, so it is 1 only while the first font is being
            // read. The value is later pasted into an attribute, hence the escaping here.
            const std::string value = EscapeXml(attributes.find({}, "val").value_or(""));
            if (IsMain(name, "sz")) seen.size = value;
            if (IsMain(name, "name")) seen.name = value;
            if (IsMain(name, "family")) seen.family = value;
        }
    }
    void end(XmlStream&, XmlName) override { --depth_; }
    StylesSeen seen;

  private:
    std::size_t depth_ = 0;
    std::string parent_;
};

// The order of a styleSheet's children: an element that is missing goes
// before the first that comes after it.
int Rank(std::string_view local) {
    constexpr std::string_view kOrder[] = {"numFmts",      "fonts",   "fills",      "borders",
                                           "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                           "tableStyles",  "colors",  "extLst"};
    for (int i = 0; i < int(std::size(kOrder)); ++i)
        if (kOrder[i] == local) return i;
    // An element outside the order gives no position, so the caller inserts nothing before it.
    return -1;
}

constexpr std::string_view kPercentCodes[] = {"0 %", "0.0 %", "0.00 %"};

// Custom formats start at 164, below which ids belong to built-in ones. If the highest id is 170,
// the added formats take 171 to 174; if it is 14, they take 164 to 167.
std::uint64_t FirstNumberFormat(const StylesSeen& seen) {
    return std::max<std::uint64_t>(164, seen.lastNumberFormat + 1);
}

// The added styles' elements, each in the prefix of the styles part.
struct AddedXml {
    std::string numberFormats, font, cellFormats;
};

// The order of the six cell formats made here is the one StylesAdded counts by: three percents,
// CGPA, bold, bold to the right. Change one and the other must follow.
AddedXml AddedElements(const StylesSeen& seen, std::string_view p) {
    const std::string prefix(p);
    AddedXml xml;
    const std::uint64_t first = FirstNumberFormat(seen);
    for (std::size_t i = 0; i < 4; ++i)
        xml.numberFormats += "<" + prefix + "numFmt numFmtId=\"" + Number(first + i) +
                             "\" formatCode=\"" + std::string(i < 3 ? kPercentCodes[i] : "0.00") +
                             "\"/>";
    xml.font = "<" + prefix + "font><" + prefix + "b/>";
    if (!seen.size.empty()) xml.font += "<" + prefix + "sz val=\"" + seen.size + "\"/>";
    if (!seen.name.empty()) xml.font += "<" + prefix + "name val=\"" + seen.name + "\"/>";
    if (!seen.family.empty()) xml.font += "<" + prefix + "family val=\"" + seen.family + "\"/>";
    xml.font += "</" + prefix + "font>";
    // xfId is an index into cellStyleXfs, so it is left out when the part has no such list to
    // point into.
    const std::string common = std::string(" fillId=\"0\" borderId=\"0\"") +
                               (seen.hasCellStyleFormats ? " xfId=\"0\"" : "");
    for (std::size_t i = 0; i < 4; ++i)
        xml.cellFormats += "<" + prefix + "xf numFmtId=\"" + Number(first + i) + "\" fontId=\"0\"" +
                           common + " applyNumberFormat=\"1\"/>";
    // The bold font goes after the existing ones, so their count is its index: with 5 fonts, 0 to
    // 4, it is 5. A list made anew starts with a plain font, which leaves 1 for the bold one.
    const std::string boldFont = Number(seen.hasFonts ? seen.fonts : 1);
    xml.cellFormats += "<" + prefix + "xf numFmtId=\"0\" fontId=\"" + boldFont + "\"" + common +
                       " applyFont=\"1\"/><" + prefix + "xf numFmtId=\"0\" fontId=\"" + boldFont +
                       "\"" + common + " applyFont=\"1\" applyAlignment=\"1\"><" + prefix +
                       "alignment horizontal=\"right\"/></" + prefix + "xf>";
    return xml;
}

// Copies styles.xml: the counts and lists of number formats, fonts and
// cell formats take the added ones; a list that is missing is made.
class StylesEdit final : public workbook::XmlHandler {
  public:
    // Only a reference is kept, so `seen` has to outlive the edit.
    explicit StylesEdit(const StylesSeen& seen) : seen_(seen) {}
    XmlCopy* copy = nullptr;

    void start(XmlStream&, XmlName name, const XmlAttributes&) override {
        const std::size_t depth = depth_++;
        if (depth == 0) return root();
        if (depth != 1) return;
        const int rank = Rank(name.local);
        // Comes before the element's own list is extended, so that missing lists of a lower rank
        // land in front of its start tag.
        if (rank >= 0) putMissing(rank);
        if (IsMain(name, "numFmts")) extend(4, [this] { return xml_.numberFormats; });
        if (IsMain(name, "fonts")) extend(1, [this] { return xml_.font; });
        if (IsMain(name, "cellXfs")) extend(6, [this] { return xml_.cellFormats; });
    }
    void end(XmlStream&, XmlName) override {
        const std::size_t depth = --depth_;
        // At depth 1 a child of the root closes. `pending_` is set only if that child is a list
        // whose start tag was rewritten, and its new entries go in just before the end tag.
        if (depth == 1 && pending_) {
            copy->copyTo(copy->eventStart());
            copy->put(pending_());
            pending_ = nullptr;
        } else if (depth == 0) {
            copy->copyTo(copy->eventStart());
            // 100 is above every rank, so whatever list has not been placed yet goes in before the
            // root's end tag.
            putMissing(100);
        }
    }

  private:
    void root() {
        // The prefix is taken from the tag as written, since the added elements must be in the
        // same namespace: "<x:styleSheet" gives "x:".
        const RawTag tag(copy->bytes(copy->eventStart(), copy->eventEnd()));
        prefix_ = tag.prefix().empty() ? std::string() : std::string(tag.prefix()) + ":";
        xml_ = AddedElements(seen_, prefix_);
        if (!tag.closed()) return;
        // A self-closed root has no inside to insert into. It is rewritten as an open tag, the
        // three lists and an end tag, and skipTo passes over the original so that it is not copied
        // too.
        RawTag open = tag;
        open.setClosed(false);
        copy->copyTo(copy->eventStart());
        copy->put(open.text());
        putMissing(100);
        copy->put("</" + std::string(tag.name()) + ">");
        copy->skipTo(copy->eventEnd());
    }
    // Before a child of this rank: the added lists that the part lacks and
    // that come before it.
    void putMissing(int rank) {
        const auto put = [&](bool has, bool& done, int at, const std::string& list) {
            // A list waits until an element of a higher rank arrives. Without cellXfs (5), a
            // cellStyleXfs (4) puts nothing, but a cellStyles (6) gets the new list in front of
            // it.
            if (has || done || at >= rank) return;
            done = true;
            copy->copyTo(copy->eventStart());
            copy->put(list);
        };
        const std::string p = prefix_;
        put(seen_.hasNumberFormats, numberFormatsPut_, 0,
            "<" + p + "numFmts count=\"4\">" + xml_.numberFormats + "</" + p + "numFmts>");
        put(seen_.hasFonts, fontsPut_, 1,
            "<" + p + "fonts count=\"2\"><" + p + "font/>" + xml_.font + "</" + p + "fonts>");
        // Seven formats: a plain one at index 0, which cells without a style use, then the six
        // added ones from index 1.
        put(seen_.hasCellFormats, cellFormatsPut_, 5,
            "<" + p + "cellXfs count=\"7\"><" + p +
                "xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>" + xml_.cellFormats +
                "</" + p + "cellXfs>");
    }
    // A list that the added elements join: its count grows by `more`.
    void extend(std::uint64_t more, std::function<std::string()> added) {
        RawTag tag(copy->bytes(copy->eventStart(), copy->eventEnd()));
        // A count is updated only where the tag has one: count="3" with 6 more becomes "9", and a
        // tag without it stays without.
        if (const auto count = tag.value("count"))
            tag.set("count", Number(ReadNumber(*count) + more));
        copy->copyTo(copy->eventStart());
        if (!tag.closed()) {
            copy->put(tag.text());
            copy->skipTo(copy->eventEnd());
            // The entries must follow the existing ones to keep those indexes unchanged, so they
            // wait here until end() meets the list's end tag.
            pending_ = std::move(added);
            return;
        }
        // A self-closed list has no existing entries, so it is opened, filled and closed at once.
        tag.setClosed(false);
        copy->put(tag.text() + added() + "</" + std::string(tag.name()) + ">");
        copy->skipTo(copy->eventEnd());
    }

    const StylesSeen& seen_;
    AddedXml xml_;
    std::string prefix_;
    std::size_t depth_ = 0;
    std::function<std::string()> pending_;  // what goes before the end of the open list
    bool numberFormatsPut_ = false, fontsPut_ = false, cellFormatsPut_ = false;
};

class WorkbookReader final : public workbook::XmlHandler {
  public:
    void start(XmlStream&, XmlName name, const XmlAttributes& attributes) override {
        if (name.space == kStrictMain) seen.strict = true;
        if (!IsMain(name, "sheet")) return;
        seen.sheets.emplace_back(attributes.find({}, "name").value_or(""));
        // The highest id in the list, wherever it stands; a sheet without a readable id counts as
        // 0.
        seen.lastSheetId = std::max(seen.lastSheetId, ReadNumber(attributes.find({}, "sheetId")));
    }
    void end(XmlStream&, XmlName) override {}
    WorkbookSeen seen;
};

class RelationshipsReader final : public workbook::XmlHandler {
  public:
    void start(XmlStream&, XmlName name, const XmlAttributes& attributes) override {
        if (name.local != "Relationship") return;
        const auto id = attributes.find({}, "Id");
        // Ids are kept from external relationships as well, since an id must be unique in the
        // whole part.
        if (id) seen.ids.emplace_back(*id);
        const std::string_view type = attributes.find({}, "Type").value_or("");
        const auto target = attributes.find({}, "Target");
        // Matching the end of the type covers both the transitional and the strict namespace. The
        // first match wins, and its target is kept as written, not yet resolved to a part name.
        if (type.ends_with("/styles") && target && !seen.styles &&
            attributes.find({}, "TargetMode") != "External")
            seen.styles = std::string(*target);
    }
    void end(XmlStream&, XmlName) override {}
    RelationshipsSeen seen;
};

}  // namespace

std::expected<StylesSeen, Failure> ReadStyles(const ZipArchive& archive, std::string_view part) {
    StylesReader reader;
    if (auto parsed = ParseWhole(archive, part, reader); !parsed)
        return std::unexpected(parsed.error());
    return reader.seen;
}

// With 12 cell formats, 0 to 11, the percents are 12 to 14, CGPA 15, bold 16 and boldRight 17.
// Without the list they start at 1, after the plain format that a new list begins with.
AddedStyles StylesAdded(const StylesSeen& seen) {
    const std::size_t first = seen.hasCellFormats ? seen.cellFormats : 1;
    return {{first, first + 1, first + 2}, first + 3, first + 4, first + 5};
}

std::expected<void, Failure> CopyStyles(const ZipArchive& archive, std::string_view part,
                                        const StylesSeen& seen, workbook::ZipCopyWriter& out) {
    StylesEdit edit(seen);
    return CopyThrough(archive, part, edit, out);
}

std::string NewStyles(std::string_view mainNamespace) {
    // An empty record yields number formats 164 to 167 and bold font 1, and StylesAdded for the
    // same empty record gives the matching cell formats 1 to 6.
    const StylesSeen none;
    const AddedXml xml = AddedElements(none, "");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"" +
           std::string(mainNamespace) + "\"><numFmts count=\"4\">" + xml.numberFormats +
           "</numFmts><fonts count=\"2\"><font/>" + xml.font +
           "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
           "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border/>"
           "</borders><cellXfs count=\"7\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/>" +
           xml.cellFormats + "</cellXfs></styleSheet>";
}

std::expected<WorkbookSeen, Failure> ReadWorkbook(const ZipArchive& archive,
                                                  std::string_view part) {
    WorkbookReader reader;
    if (auto parsed = ParseWhole(archive, part, reader); !parsed)
        return std::unexpected(parsed.error());
    return reader.seen;
}

std::expected<RelationshipsSeen, Failure> ReadRelationships(const ZipArchive& archive,
                                                            std::string_view part) {
    RelationshipsReader reader;
    // A part without relationships is no failure: the result is then empty.
    if (!archive.has(part)) return reader.seen;
    if (auto parsed = ParseWhole(archive, part, reader); !parsed)
        return std::unexpected(parsed.error());
    return reader.seen;
}

}  // namespace classlist::xlsx
