#pragma once

// A part's XML copied into a new archive's entry as it is parsed, for a
// writer that adds to a workbook: every byte of the part goes out as it
// came, except where a handler, at an event, writes bytes of its own in
// place of some or before them. Only the bytes that a handler holds, and
// those read since the last event, are kept: a part of any size is copied
// in memory that does not grow with it.

#include "classlist/failure.h"
#include "classlist/workbook/xml_stream.h"
#include "classlist/workbook/zip_copy_writer.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace classlist::workbook {

class XmlCopy final : private ByteTap, private XmlHandler {
  public:
    // Copies `part` into the entry that `out` has begun; `handler` hears the
    // events and acts on the copy through this.
    XmlCopy(std::unique_ptr<ZipPart> part, XmlHandler& handler, ZipCopyWriter& out);

    // Parses on until the handler suspends (true) or the part ends (false).
    std::expected<bool, Failure> run();
    // Parses the rest and copies every byte not yet copied.
    std::expected<void, Failure> runToEnd();

    // For the handler: the bytes of the event being handled.
    std::uint64_t eventStart() const { return stream_.eventOffset(); }
    std::uint64_t eventEnd() const { return stream_.eventOffset() + stream_.eventSize(); }
    // Bytes of the part already read and neither copied nor left out.
    std::string_view bytes(std::uint64_t from, std::uint64_t to) const;
    // Copies the bytes before `offset`, or leaves them out.
    void copyTo(std::uint64_t offset);
    void skipTo(std::uint64_t offset);
    // Writes bytes of the handler's own where the copy stands.
    void put(std::string_view bytes);
    // Keeps the bytes from `offset` on until they are copied or left out,
    // past the events after them; release() lets them go as they are.
    void hold(std::uint64_t offset) { held_ = offset; }
    void release() { held_.reset(); }
    std::uint64_t copied() const { return copied_; }
    XmlStream& stream() { return stream_; }

  private:
    void start(XmlStream& stream, XmlName name, const XmlAttributes& attributes) override;
    void end(XmlStream& stream, XmlName name) override;
    void text(XmlStream& stream, std::string_view text) override;
    void declared(XmlStream& stream, std::string_view prefix, std::string_view uri) override;
    std::expected<void, Failure> bytes(std::string_view read) override;
    // After each event: the bytes before its end are the copy's to write.
    void passed() { final_ = std::max(final_, eventEnd()); }
    void keep(std::expected<void, Failure> written);

    ZipCopyWriter& out_;
    XmlHandler& handler_;
    std::string pending_;  // the part's bytes from base_ on
    std::uint64_t base_ = 0;
    std::uint64_t copied_ = 0;  // every byte before it is copied or left out
    std::uint64_t final_ = 0;   // before it, no event is still to come
    std::optional<std::uint64_t> held_;
    XmlStream stream_;  // last: it reads into this
};

// The namespaces a document declares, by prefix, as its handler heard
// them: enough to read a start tag's qualified names.
class Namespaces {
  public:
    void declare(std::string_view prefix, std::string_view uri);
    // The first prefix declared for `uri`; none where it was not, or only
    // as the default namespace.
    std::optional<std::string_view> prefixOf(std::string_view uri) const;
    std::optional<std::string_view> uriOf(std::string_view prefix) const;

  private:
    std::vector<std::pair<std::string, std::string>> declared_;
};

// A start tag as the part holds it, taken apart to be written again with
// some attributes changed: every other byte of it stays as it was.
class RawTag {
  public:
    explicit RawTag(std::string_view tag);
    // The element's qualified name, and its prefix ("x" of "x:row").
    std::string_view name() const { return name_; }
    std::string_view prefix() const;
    // Written <a/>.
    bool closed() const { return closed_; }
    void setClosed(bool closed) { closed_ = closed; }
    // An attribute by its qualified name as written ("r", "table:name"),
    // its value as written (entity references kept).
    std::optional<std::string_view> value(std::string_view qualified) const;
    // An attribute in a namespace, its prefix read through `namespaces`
    // and the tag's own declarations.
    std::optional<std::string_view> value(const Namespaces& namespaces, std::string_view uri,
                                          std::string_view local) const;
    // Sets an attribute, written as it is given (already escaped), where it
    // stands or after the others; none removes it.
    void set(std::string_view qualified, std::optional<std::string> value);
    // The qualified name of an attribute in a namespace: the one written,
    // or with the prefix of `namespaces`; none where the namespace has no prefix.
    std::optional<std::string> qualified(const Namespaces& namespaces, std::string_view uri,
                                         std::string_view local) const;
    std::string text() const;

  private:
    struct Attribute {
        std::string before;  // the blanks before it
        std::string name;
        std::string between;  // from after the name to the quote: "=", " = "
        char quote;
        std::string value;
    };
    std::string name_;
    std::vector<Attribute> attributes_;
    std::string tail_;  // the blanks before the end
    bool closed_ = false;
};

// Text written just before the end of the first element named `local`
// at `depth` (0: the root), given the prefix of the element, with its colon.
struct Insertion {
    std::string_view local;
    std::size_t depth = 0;
    std::function<std::string(std::string_view prefix)> text;
};

// The part copied with the insertions.
std::expected<void, Failure> CopyWithInsertions(const ZipArchive& archive, std::string_view part,
                                                std::span<const Insertion> insertions,
                                                ZipCopyWriter& out);

// Whether a part is in UTF-8 (or any encoding that ASCII is part of), as
// the bytes that a copy writes into it are; WorkbookNotCopied if not.
std::expected<void, Failure> InUtf8(const ZipArchive& archive, std::string_view name);

// Text as XML holds it in an element or an attribute: &, <, > and quotes
// escaped, and every character beyond ASCII as a character reference, so
// that it reads the same in a part of any encoding that ASCII is part of.
std::string EscapeXml(std::string_view text);

}  // namespace classlist::workbook
