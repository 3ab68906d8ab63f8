// A pull reader over one XML part, on libxml2's text reader. It never touches the network, never
// loads a DTD and never substitutes entities, so a part cannot reach outside the package or expand
// itself beyond its size. A malformed part simply ends: Read() returns false where the fault is and
// everything read before it stands.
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
  explicit XmlReader(std::span<const uint8_t> bytes);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // The next node; false at the end of the part or at the first fault.
  bool Read();
  bool Failed() const noexcept { return failed_; }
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

  _xmlTextReader* reader_ = nullptr;
  XmlNodeType type_ = XmlNodeType::None;
  std::string_view localName_;
  bool failed_ = false;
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
