/*
 * Copies a part's bytes while expat parses them, so that a handler can put text of its own at
 * exact offsets, and gives such handlers the means to take a start tag apart and to escape text.
 * The stream hands each chunk to XmlCopy::bytes before parsing it; the events then pass through
 * XmlCopy to the handler, which calls copyTo, skipTo and put. Offsets count from the part's start,
 * and copied_ never goes back. A failed write is left with the stream, which ends the parse and
 * returns the failure from run(). CopyWithInsertions puts these pieces together, with Insertions
 * as the handler.
 */
#include "classlist/workbook/xml_copy.h"

#include <algorithm>

namespace classlist::workbook {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view PrefixOf(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}

std::string_view LocalOf(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The code point of the UTF-8 character at the start of `text` and its
// length; U+FFFD and 1 for a byte that starts none.
std::pair<std::uint32_t, std::size_t> DecodeUtf8(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) return {0xFFFD, 1};
    // The mask leaves the lead byte's share of the code: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. For C3 A9, the lead gives 3, and 3 << 6 | 0x29 is 0xE9.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0xFFFD, 1};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The smallest code that needs each length: E0 80 80 decodes to 0, below 0x800, and is refused
    // as overlong. Surrogates are refused too.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0xFFFD, 1};
    return {code, length};
}

// Whether XML 1.0 may hold the character at all.
bool XmlHolds(std::uint32_t code) {
    // A character reference may not name the other codes either, so EscapeXml writes U+FFFD in
    // place of, say, U+0001.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
}

// Copies a part with each insertion's text just before the end of its element.
class Insertions final : public XmlHandler {
  public:
    explicit Insertions(std::span<const Insertion> insertions)
        : insertions_(insertions), states_(insertions.size()) {}
    // Set after construction, as XmlCopy's constructor already takes the handler; it must be there
    // before the parse starts, because start() and end() go through it.
    XmlCopy* copy = nullptr;

    void start(XmlStream&, XmlName name, const XmlAttributes&) override {
        // at_ counts the open elements: the root is at depth 0, its children at 1. end() counts
        // down first and so gets the same depth for the same element.
        const std::size_t depth = at_++;
        for (std::size_t i = 0; i < insertions_.size(); ++i) {
            const Insertion& insertion = insertions_[i];
            State& state = states_[i];
            if (state.done || depth != insertion.depth || name.local != insertion.local) continue;
            const RawTag tag(copy->bytes(copy->eventStart(), copy->eventEnd()));
            state.prefix = tag.prefix().empty() ? std::string() : std::string(tag.prefix()) + ":";
            state.open = true;
            if (!tag.closed()) continue;
            // A self-closing element has no end tag to insert before, so its tag is written again
            // as an open one, followed by the text and an end tag with the same qualified name.
            // skipTo then leaves out the original, and `done` keeps the end event from inserting a
            // second time.
            RawTag open = tag;
            open.setClosed(false);
            copy->copyTo(copy->eventStart());
            copy->put(open.text() + insertion.text(state.prefix) + "</" + std::string(tag.name()) +
                      ">");
            copy->skipTo(copy->eventEnd());
            state.done = true;
        }
    }
    void end(XmlStream&, XmlName name) override {
        const std::size_t depth = --at_;
        for (std::size_t i = 0; i < insertions_.size(); ++i) {
            const Insertion& insertion = insertions_[i];
            State& state = states_[i];
            if (state.done || !state.open || depth != insertion.depth ||
                name.local != insertion.local)
                continue;
            copy->copyTo(copy->eventStart());
            copy->put(insertion.text(state.prefix));
            state.done = true;
        }
    }

  private:
    struct State {
        std::string prefix;
        bool open = false, done = false;
    };
    std::span<const Insertion> insertions_;
    std::vector<State> states_;
    std::size_t at_ = 0;
};

}  // namespace

XmlCopy::XmlCopy(std::unique_ptr<ZipPart> part, XmlHandler& handler, ZipCopyWriter& out)
    : out_(out), handler_(handler), stream_(std::move(part), *this) {
    // The tap gets each chunk before expat does, so an event's bytes are in pending_ by the time
    // its handler asks for them.
    stream_.setTap(this);
}

void XmlCopy::keep(std::expected<void, Failure> written) {
    if (!written) stream_.fail(written.error());
}

std::string_view XmlCopy::bytes(std::uint64_t from, std::uint64_t to) const {
    // The range is cut to what is buffered: with base_ 100 and 50 bytes pending, 90 to 120 gives
    // 100 to 120. The view lasts only until the next chunk arrives.
    from = std::max(from, base_);
    to = std::clamp(to, from, base_ + pending_.size());
    return std::string_view(pending_).substr(std::size_t(from - base_), std::size_t(to - from));
}

void XmlCopy::copyTo(std::uint64_t offset) {
    if (offset <= copied_) return;
    const std::string_view copy = bytes(copied_, offset);
    copied_ = offset;
    if (!copy.empty()) keep(out_.write(copy));
}

void XmlCopy::skipTo(std::uint64_t offset) {
    copied_ = std::max(copied_, offset);
}

void XmlCopy::put(std::string_view bytes) {
    // copied_ does not move: the part's own bytes go on from where they stood, so a handler calls
    // copyTo first to choose the place.
    if (!bytes.empty()) keep(out_.write(bytes));
}

// Before more bytes come: those that no event can still change go, and
// the buffer lets go of them once they are half of it, so that a held row
// is moved a few times, not once for each read.
std::expected<void, Failure> XmlCopy::bytes(std::string_view read) {
    // Bytes after final_ may begin a token that the next chunk completes, and the handler may
    // still want to replace them when its event comes. A hold can lower the limit further.
    copyTo(held_ ? std::min(*held_, final_) : final_);
    if (out_.failed()) return out_.status();
    const std::uint64_t keepFrom = held_ ? std::min(*held_, copied_) : copied_;
    // With base_ 1000 and 600 bytes pending, a keepFrom of 1200 erases nothing, while 1300 drops
    // 300 bytes. base_ must move by the same amount, or later offsets would point at the wrong
    // bytes.
    if (keepFrom > base_ && (keepFrom - base_) * 2 >= pending_.size()) {
        pending_.erase(0, std::size_t(keepFrom - base_));
        base_ = keepFrom;
    }
    pending_.append(read);
    return {};
}

void XmlCopy::start(XmlStream& stream, XmlName name, const XmlAttributes& attributes) {
    handler_.start(stream, name, attributes);
    passed();
}

void XmlCopy::end(XmlStream& stream, XmlName name) {
    handler_.end(stream, name);
    passed();
}

void XmlCopy::text(XmlStream& stream, std::string_view text) {
    handler_.text(stream, text);
    passed();
}

void XmlCopy::declared(XmlStream& stream, std::string_view prefix, std::string_view uri) {
    // A declaration is heard before the start event of its own tag, and that event makes the tag's
    // bytes final, so passed() is not called here.
    handler_.declared(stream, prefix, uri);
}

std::expected<bool, Failure> XmlCopy::run() {
    auto more = stream_.run();
    if (!more) return more;
    if (out_.failed()) return std::unexpected(out_.status().error());
    return more;
}

std::expected<void, Failure> XmlCopy::runToEnd() {
    for (;;) {
        const auto more = run();
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
    }
    release();
    // Bytes after the last event, such as line ends or a comment after the root's end tag, have
    // had no event to make them final.
    copyTo(base_ + pending_.size());
    if (out_.failed()) return out_.status();
    return {};
}

void Namespaces::declare(std::string_view prefix, std::string_view uri) {
    // Declarations stay listed after their element ends, and the first match answers a lookup.
    // Views handed out point into this list, and another declare() may move what they point to.
    declared_.emplace_back(prefix, uri);
}

std::optional<std::string_view> Namespaces::prefixOf(std::string_view uri) const {
    // The empty prefix is the default namespace, which does not apply to attributes, so it cannot
    // qualify one.
    for (const auto& [prefix, declaredUri] : declared_)
        if (declaredUri == uri && !prefix.empty()) return std::string_view(prefix);
    return std::nullopt;
}

std::optional<std::string_view> Namespaces::uriOf(std::string_view prefix) const {
    for (const auto& [declaredPrefix, uri] : declared_)
        if (declaredPrefix == prefix) return std::string_view(uri);
    return std::nullopt;
}

RawTag::RawTag(std::string_view tag) {
    std::size_t at = 1;  // past "<"
    const auto skipBlanks = [&] {
        const std::size_t from = at;
        while (at < tag.size() && IsBlank(tag[at])) ++at;
        return std::string(tag.substr(from, at - from));
    };
    while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != '>' && tag[at] != '/') ++at;
    name_ = std::string(tag.substr(1, at - 1));
    for (;;) {
        std::string before = skipBlanks();
        if (at >= tag.size() || tag[at] == '>' || tag[at] == '/') {
            tail_ = std::move(before);
            closed_ = at < tag.size() && tag[at] == '/';
            return;
        }
        Attribute attribute;
        attribute.before = std::move(before);
        const std::size_t nameFrom = at;
        while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != '=') ++at;
        attribute.name = std::string(tag.substr(nameFrom, at - nameFrom));
        const std::size_t betweenFrom = at;
        while (at < tag.size() && tag[at] != '"' && tag[at] != '\'') ++at;
        attribute.between = std::string(tag.substr(betweenFrom, at - betweenFrom));
        if (at >= tag.size()) return;  // expat has read the tag: never so
        attribute.quote = tag[at++];
        // Only the quote that opened the value ends it, so a slash, a > or the other kind of quote
        // inside is kept.
        const std::size_t valueFrom = at;
        while (at < tag.size() && tag[at] != attribute.quote) ++at;
        attribute.value = std::string(tag.substr(valueFrom, at - valueFrom));
        ++at;
        attributes_.push_back(std::move(attribute));
    }
}

std::string_view RawTag::prefix() const {
    return PrefixOf(name_);
}

std::optional<std::string_view> RawTag::value(std::string_view qualified) const {
    for (const Attribute& attribute : attributes_)
        if (attribute.name == qualified) return std::string_view(attribute.value);
    return std::nullopt;
}

std::optional<std::string> RawTag::qualified(const Namespaces& namespaces, std::string_view uri,
                                             std::string_view local) const {
    // The tag's own declarations first, then the document's.
    for (const Attribute& attribute : attributes_)
        if (LocalOf(attribute.name) == local && !PrefixOf(attribute.name).empty()) {
            const std::string_view prefix = PrefixOf(attribute.name);
            const std::string declaration = "xmlns:" + std::string(prefix);
            // A declaration on the tag itself overrides the document's: for r:id, an xmlns:r here
            // decides alone, and `namespaces` is asked only when there is none.
            const auto own = value(declaration);
            if (own ? *own == uri : namespaces.uriOf(prefix) == uri) return attribute.name;
        }
    const auto prefix = namespaces.prefixOf(uri);
    if (!prefix) return std::nullopt;
    // The tag need not have this attribute: set() can add it under this name, and value() finds
    // nothing under it.
    return std::string(*prefix) + ":" + std::string(local);
}

std::optional<std::string_view> RawTag::value(const Namespaces& namespaces, std::string_view uri,
                                              std::string_view local) const {
    const auto name = qualified(namespaces, uri, local);
    if (!name) return std::nullopt;
    return value(*name);
}

void RawTag::set(std::string_view qualified, std::optional<std::string> value) {
    const auto found = std::find_if(attributes_.begin(), attributes_.end(),
                                    [&](const Attribute& a) { return a.name == qualified; });
    if (!value) {
        if (found != attributes_.end()) attributes_.erase(found);
        return;
    }
    if (found != attributes_.end()) {
        found->value = std::move(*value);
        // A value written in the other quotes would end early.
        if (found->value.find(found->quote) != std::string::npos) found->quote = '"';
        return;
    }
    attributes_.push_back({" ", std::string(qualified), "=", '"', std::move(*value)});
}

std::string RawTag::text() const {
    std::string out = "<" + name_;
    for (const Attribute& attribute : attributes_)
        out += attribute.before + attribute.name + attribute.between + attribute.quote +
               attribute.value + attribute.quote;
    out += tail_;
    out += closed_ ? "/>" : ">";
    return out;
}

std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        // At least one byte is taken each time, so the loop ends; a malformed sequence gives
        // U+FFFD for its first byte, and decoding goes on at the next.
        const auto [code, length] = DecodeUtf8(text);
        text.remove_prefix(length);
        if (code == '&') {
            out += "&amp;";
        } else if (code == '<') {
            out += "&lt;";
        } else if (code == '>') {
            out += "&gt;";
        } else if (code == '"') {
            out += "&quot;";
        } else if (code == '\'') {
            out += "&apos;";
        } else if (code < 0x80 && code >= 0x20) {
            out += char(code);
        } else {
            // Line ends and tabs too, which an attribute's value would
            // otherwise read as spaces.
            out += "&#x" +
                   [](std::uint32_t c) {
                       char digits[8];
                       int n = 0;
                       // The lowest digit comes first and the second loop turns them round: 0xE9
                       // gives 9, then E, and so E9.
                       do digits[n++] = "0123456789ABCDEF"[c & 0xF];
                       while ((c >>= 4) != 0);
                       std::string hex;
                       while (n > 0) hex += digits[--n];
                       return hex;
                   }(XmlHolds(code) ? code : 0xFFFD) +
                   ";";
        }
    }
    return out;
}

std::expected<void, Failure> CopyWithInsertions(const ZipArchive& archive, std::string_view part,
                                                std::span<const Insertion> insertions,
                                                ZipCopyWriter& out) {
    // The encoding is not checked here; InUtf8 is a separate call. An insertion whose element does
    // not come is passed over without a failure.
    auto opened = archive.open(part);
    if (!opened) return std::unexpected(opened.error());
    Insertions handler(insertions);
    XmlCopy copy(std::move(*opened), handler, out);
    handler.copy = &copy;
    return copy.runToEnd();
}

std::expected<void, Failure> InUtf8(const ZipArchive& archive, std::string_view name) {
    auto part = archive.open(name);
    if (!part) return std::unexpected(part.error());
    char head[4] = {};
    std::size_t got = 0;
    // A read may give fewer bytes than asked for. A part shorter than four bytes is judged by what
    // it has, and an empty one passes.
    while (got < sizeof head) {
        const auto read = (*part)->read(head + got, sizeof head - got);
        if (!read) return std::unexpected(read.error());
        if (*read == 0) break;
        got += *read;
    }
    const std::string_view start(head, got);
    // Either byte order mark of UTF-16, or a zero byte: without a mark, UTF-16 holds the opening
    // bracket as 3C 00 or 00 3C.
    const bool wide = start.starts_with("\xFE\xFF") || start.starts_with("\xFF\xFE") ||
                      start.find('\0') != std::string_view::npos;
    if (wide)
        return std::unexpected(Failure::Of(Failure::Kind::WorkbookNotCopied, std::string(name)));
    return {};
}

}  // namespace classlist::workbook
