#include "classlist/workbook/xml_stream.h"

#include "classlist/out_of_memory.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace classlist::workbook {
namespace {

// Expanded names come as "namespace local"; a space stands in no URI.
constexpr char kSeparator = ' ';
constexpr std::size_t kChunk = 64 * 1024;
// A quarter of the largest part: a few scans of the largest token, and
// expat's sizes, which are ints, hold the token and the chunk together.
constexpr std::size_t kLargestChunk = std::size_t(256) << 20;

// A local name holds no space: the last one ends the namespace. One pass
// over the name finds it, and the local name, which is short, is measured.
XmlName Split(const char* expanded) {
    const char* cut = std::strrchr(expanded, kSeparator);
    if (cut == nullptr) return {{}, std::string_view(expanded)};
    return {std::string_view(expanded, std::size_t(cut - expanded)), std::string_view(cut + 1)};
}

// Whether the expanded name is `space` and `local`, compared in place: an
// element's attributes are looked up one by one. Its size tells most names
// apart at once; then the local name, which ends it, and the namespace.
bool Names(const char* expanded, std::string_view space, std::string_view local) {
    const std::size_t size = std::strlen(expanded);
    const std::size_t spaced = space.empty() ? 0 : space.size() + 1;
    if (size != spaced + local.size()) return false;
    const std::string_view name(expanded, size);
    return name.substr(spaced) == local &&
           (space.empty() || (name[space.size()] == kSeparator && name.starts_with(space)));
}

}  // namespace

std::optional<std::string_view> XmlAttributes::find(std::string_view space,
                                                    std::string_view local) const {
    for (const char** pair = pairs_; pair[0] != nullptr; pair += 2)
        if (Names(pair[0], space, local)) return std::string_view(pair[1]);
    return std::nullopt;
}

XmlStream::XmlStream(std::unique_ptr<ZipPart> part, XmlHandler& handler)
    : part_(std::move(part)), handler_(handler), parser_(XML_ParserCreateNS(nullptr, kSeparator)) {
    if (parser_ == nullptr) OutOfMemory();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnText);
    XML_SetEntityDeclHandler(parser_, OnEntity);
    XML_SetSkippedEntityHandler(parser_, OnSkippedEntity);
    XML_SetStartNamespaceDeclHandler(parser_, OnNamespace);
}

XmlStream::~XmlStream() {
    XML_ParserFree(parser_);
}

// Nothing is thrown through expat's own frames, which would leave its
// state half changed.
template <class Call>
void XmlStream::guarded(Call call) {
    sinceEvent_ = 0;
    if (failure_ || thrown_) return;
#if __cpp_exceptions
    try {
        call();
    } catch (...) {
        thrown_ = std::current_exception();
        XML_StopParser(parser_, XML_FALSE);
    }
#else
    call();
#endif
}

void XmlStream::OnStart(void* stream, const char* name, const char** attributes) {
    auto& self = *static_cast<XmlStream*>(stream);
    if (++self.depth_ > kMaxXmlDepth)
        return self.fail(Failure::Of(Failure::Kind::WorkbookNesting, self.partName())
                             .atLine(self.line())
                             .withCount(kMaxXmlDepth));
    self.guarded([&] { self.handler_.start(self, Split(name), XmlAttributes(attributes)); });
}

void XmlStream::OnEnd(void* stream, const char* name) {
    auto& self = *static_cast<XmlStream*>(stream);
    --self.depth_;
    self.guarded([&] { self.handler_.end(self, Split(name)); });
}

void XmlStream::OnText(void* stream, const char* text, int length) {
    auto& self = *static_cast<XmlStream*>(stream);
    self.guarded([&] { self.handler_.text(self, std::string_view(text, std::size_t(length))); });
}

// An entity declaration ends the parse before any entity can be used.
void XmlStream::OnEntity(void* stream, const char*, int, const char*, int, const char*, const char*,
                         const char*, const char*) {
    auto& self = *static_cast<XmlStream*>(stream);
    self.fail(Failure::Of(Failure::Kind::WorkbookEntity, self.partName()).atLine(self.line()));
}

// Expat skips, rather than refuses, an undeclared entity where a DTD that
// it does not read might declare it (an external subset, a parameter
// entity): its text would vanish.
void XmlStream::OnSkippedEntity(void* stream, const char*, int) {
    auto& self = *static_cast<XmlStream*>(stream);
    self.fail(
        Failure::Of(Failure::Kind::WorkbookEntityReference, self.partName()).atLine(self.line()));
}

void XmlStream::OnNamespace(void* stream, const char* prefix, const char* uri) {
    auto& self = *static_cast<XmlStream*>(stream);
    self.guarded([&] {
        self.handler_.declared(self, prefix != nullptr ? prefix : "", uri != nullptr ? uri : "");
    });
}

void XmlStream::suspend() {
    XML_StopParser(parser_, XML_TRUE);
}

void XmlStream::fail(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
    XML_StopParser(parser_, XML_FALSE);
}

std::size_t XmlStream::line() const {
    return std::size_t(XML_GetCurrentLineNumber(parser_));
}

std::uint64_t XmlStream::eventOffset() const {
    return std::uint64_t(std::max<XML_Index>(0, XML_GetCurrentByteIndex(parser_)));
}

std::size_t XmlStream::eventSize() const {
    return std::size_t(std::max(0, XML_GetCurrentByteCount(parser_)));
}

std::expected<bool, Failure> XmlStream::outcome(int status) {
    if (thrown_) std::rethrow_exception(thrown_);
    if (failure_) return std::unexpected(*failure_);
    if (status == XML_STATUS_ERROR) return std::unexpected(error());
    suspended_ = status == XML_STATUS_SUSPENDED;
    return suspended_;
}

Failure XmlStream::error() const {
    switch (XML_GetErrorCode(parser_)) {
        case XML_ERROR_NO_MEMORY:
            OutOfMemory();
        case XML_ERROR_UNDEFINED_ENTITY:
            return Failure::Of(Failure::Kind::WorkbookEntityReference, partName()).atLine(line());
        default:
            return Failure::Of(Failure::Kind::DamagedWorkbook, partName()).atLine(line());
    }
}

std::expected<bool, Failure> XmlStream::run() {
    if (failure_) return std::unexpected(*failure_);
    if (suspended_) {
        const auto resumed = outcome(XML_ResumeParser(parser_));
        if (!resumed || *resumed) return resumed;
    }
    while (!final_) {
        // Expat scans a token that a chunk cuts again from its start with
        // each chunk: they grow with the bytes that no event has ended yet,
        // so that a large token costs a few scans of it, not one per chunk.
        const std::size_t chunk = std::min(std::max(kChunk, sinceEvent_), kLargestChunk);
        void* buffer = XML_GetBuffer(parser_, int(chunk));
        if (buffer == nullptr) return std::unexpected(error());
        const auto got = part_->read(static_cast<char*>(buffer), chunk);
        if (!got) return std::unexpected(got.error());
        final_ = *got == 0;
        sinceEvent_ += *got;
        if (tap_ != nullptr)
            if (auto tapped = tap_->bytes(std::string_view(static_cast<char*>(buffer), *got));
                !tapped)
                return std::unexpected(tapped.error());
        const auto parsed = outcome(XML_ParseBuffer(parser_, int(*got), final_));
        if (!parsed || *parsed) return parsed;
    }
    return false;
}

std::expected<void, Failure> XmlStream::drain() {
    std::vector<char> scratch(kChunk);
    for (;;) {
        const auto got = part_->read(scratch.data(), scratch.size());
        if (!got) return std::unexpected(got.error());
        if (*got == 0) return {};
    }
}

std::expected<void, Failure> XmlStream::runToEnd() {
    for (;;) {
        const auto more = run();
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
    }
}

}  // namespace classlist::workbook
