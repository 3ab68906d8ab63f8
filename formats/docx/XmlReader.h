// A pull reader over one XML part, on libxml2's text reader. It never touches the network, never
// loads a DTD and never substitutes entities, so a part cannot reach outside the package or expand
// itself beyond its size. A malformed part simply ends: Read() returns false where the fault is,
// everything read before it stands, and FailureReason() says where and what the fault was.
// Before the parser sees a part, one pass over its bytes bounds what libxml2 would spend time or
// memory on: element nesting, attributes per element and the length of one text. The part is cut
// at the first element or text beyond those bounds (and at a document type declaration, which a
// package part may not hold), so it reads as damaged from there.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct _xmlTextReader;
struct _xmlNs;
struct _xmlError;

namespace zeda::docx {

enum class XmlNodeType : uint8_t { None, Element, EndElement, Text, CData, Whitespace, SignificantWhitespace, Other };

// The namespaces the reader tells apart. Strict and transitional spellings of a vocabulary are one.
enum class XmlNamespace : uint8_t {
  None,
  WordMain,
  Relationships,
  MarkupCompatibility,
  Package,
  Other,
};

class XmlReader {
 public:
  // Deeper nesting than this is refused: no document nests so deep, and the readers above keep a
  // frame per open element.
  static constexpr int kMaxDepth = 256;
  // More attributes (namespace declarations included) on one element are refused: libxml2 checks
  // each against all before it, so 100,000 of them took two minutes. Root elements carry a few
  // dozen namespace declarations at most.
  static constexpr size_t kMaxAttributes = 1024;
  // The longest text (or CDATA section) read as one node, in bytes of the part.
  static constexpr size_t kMaxTextBytes = size_t{256} << 20;

  // `partName` is the name FailureReason() gives the part ("word/document.xml").
  explicit XmlReader(std::span<const uint8_t> bytes, std::string partName = {});
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // The next node; false at the end of the part or at the first fault.
  bool Read();
  bool Failed() const noexcept { return failed_; }
  // After a fault, one line naming the part, where and what: "word/document.xml is damaged at line
  // 1, column 320: a character XML does not allow". Empty while nothing failed.
  std::string FailureReason() const;
  XmlNodeType NodeType() const noexcept { return type_; }
  std::string_view LocalName() const noexcept { return localName_; }
  bool IsEmptyElement() const;
  int Depth() const;
  // The text of a text, CDATA or whitespace node.
  std::string_view Value() const;
  // Bytes of the part consumed so far.
  int64_t BytePosition() const;

  // The attribute of the current element with that local name in that namespace; none when absent.
  // Values stay valid until the next Read().
  std::optional<std::string_view> Attribute(std::string_view localName, XmlNamespace ns = XmlNamespace::WordMain) const;
  // In the namespace, else without one: attributes some writers leave unqualified.
  std::optional<std::string_view> AttributeOrUnqualified(std::string_view localName,
                                                         XmlNamespace ns = XmlNamespace::WordMain) const;
  // Every attribute of the current element, in order: local name, namespace URI, value.
  template <typename F>
  void ForEachAttribute(F&& f) const;
  // The namespace URI bound to a prefix at the current element; empty when unbound.
  std::string LookupNamespace(std::string_view prefix) const;

  static XmlNamespace Classify(std::string_view uri) noexcept;

 private:
  template <typename F>
  bool VisitAttributes(F&& f) const;
  XmlNamespace ClassifyNs(const _xmlNs* ns) const noexcept;
  static void RecordError(void* self, _xmlError* error);

  _xmlTextReader* reader_ = nullptr;
  XmlNodeType type_ = XmlNodeType::None;
  std::string_view localName_;
  bool failed_ = false;
  std::string partName_;
  // Why the bytes were cut before parsing, with the line and column of the cut; empty when whole.
  std::string cutReason_;
  // The first fatal error libxml2 reported: its code, line, column and message.
  struct ParseError {
    int code = 0;
    int line = 0;
    int column = 0;
    std::string message;
  };
  std::optional<ParseError> parseError_;
  // Attribute values that had to be assembled (entity references inside them).
  mutable std::deque<std::string> assembled_;
  mutable const _xmlNs* lastNs_ = nullptr;
  mutable XmlNamespace lastNsKind_ = XmlNamespace::None;

  friend struct XmlAttributeAccess;
};

struct XmlAttributeAccess {
  static void Visit(const XmlReader& reader,
                    void (*callback)(void* context, std::string_view localName, std::string_view nsUri,
                                     std::string_view value),
                    void* context);
};

template <typename F>
void XmlReader::ForEachAttribute(F&& f) const {
  XmlAttributeAccess::Visit(
      *this,
      [](void* context, std::string_view localName, std::string_view nsUri, std::string_view value) {
        (*static_cast<std::remove_reference_t<F>*>(context))(localName, nsUri, value);
      },
      &f);
}

}  // namespace zeda::docx
