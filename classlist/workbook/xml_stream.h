#pragma once

// A part's XML parsed with expat as it is read, never loaded whole. A
// handler hears each element and its text, and may suspend the parse (a
// reader hands out one row at a time) or fail it. Entity declarations are
// refused, and so is a reference to an entity that is not declared:
// nothing is ever expanded, and no text silently vanishes. Elements nest
// at most kMaxXmlDepth deep, so that expat's stack of open elements stays
// small. Running out of memory, in a handler or in expat, is
// std::bad_alloc, thrown from run() once expat has returned.

#include "classlist/failure.h"
#include "classlist/workbook/zip_archive.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

struct XML_ParserStruct;

namespace classlist::workbook {

// Deeper than any workbook's XML nests.
inline constexpr std::size_t kMaxXmlDepth = 256;

// An element's name: its namespace and its local name.
struct XmlName {
    std::string_view space;
    std::string_view local;
    bool is(std::string_view inSpace, std::string_view name) const {
        return local == name && space == inSpace;
    }
};

// An element's attributes, looked up by namespace and local name.
class XmlAttributes {
  public:
    explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}
    std::optional<std::string_view> find(std::string_view space, std::string_view local) const;

  private:
    const char** pairs_;
};

class XmlStream;

class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void start(XmlStream& stream, XmlName name, const XmlAttributes& attributes) = 0;
    virtual void end(XmlStream& stream, XmlName name) = 0;
    virtual void text(XmlStream&, std::string_view) {}
    // A namespace declared on the element that starts next; `prefix` empty
    // for the default namespace.
    virtual void declared(XmlStream&, std::string_view /*prefix*/, std::string_view /*uri*/) {}
};

// Hears the part's bytes as they are read, before expat parses them: a
// writer that copies the part keeps them. A failure ends the parse.
class ByteTap {
  public:
    virtual ~ByteTap() = default;
    virtual std::expected<void, Failure> bytes(std::string_view read) = 0;
};

class XmlStream {
  public:
    XmlStream(std::unique_ptr<ZipPart> part, XmlHandler& handler);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Parses on until a handler suspends (true) or the part ends (false).
    std::expected<bool, Failure> run();
    // Parses the whole part.
    std::expected<void, Failure> runToEnd();
    // Reads the rest of the part unparsed, so that its checksum is checked.
    std::expected<void, Failure> drain();

    // For handlers: stop after this element, to go on with the next run().
    void suspend();
    // For handlers: end the parse with this failure.
    void fail(Failure failure);
    // The line being parsed, for a failure.
    std::size_t line() const;
    // For handlers: where the bytes of the event being handled start in
    // the part, and how many they are (0 for the end of an element written
    // <a/>, which stands just after it).
    std::uint64_t eventOffset() const;
    std::size_t eventSize() const;
    // Every byte read from the part goes to `tap` too, from the next read on.
    void setTap(ByteTap* tap) { tap_ = tap; }
    const std::string& partName() const { return part_->name(); }

  private:
    static void OnStart(void* stream, const char* name, const char** attributes);
    static void OnEnd(void* stream, const char* name);
    static void OnText(void* stream, const char* text, int length);
    static void OnEntity(void* stream, const char*, int, const char*, int, const char*, const char*,
                         const char*, const char*);
    static void OnSkippedEntity(void* stream, const char*, int);
    static void OnNamespace(void* stream, const char* prefix, const char* uri);
    // Runs a handler; what it throws waits in `thrown_` until expat returns.
    template <class Call>
    void guarded(Call call);
    std::expected<bool, Failure> outcome(int status);
    // The failure of expat's own error.
    Failure error() const;

    std::unique_ptr<ZipPart> part_;
    XmlHandler& handler_;
    ByteTap* tap_ = nullptr;
    XML_ParserStruct* parser_;
    std::optional<Failure> failure_;
    std::exception_ptr thrown_;
    std::size_t depth_ = 0;       // of the elements open
    std::size_t sinceEvent_ = 0;  // bytes given to expat since it last called a handler
    bool suspended_ = false;
    bool final_ = false;
};

}  // namespace classlist::workbook
