#include "formats/docx/XmlReader.h"

#include <libxml/xmlreader.h>

#include <cstring>
#include <limits>

namespace zeda::docx {

namespace {

std::string_view View(const xmlChar* s) noexcept {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

void IgnoreError(void*, xmlErrorPtr) {}

}  // namespace

XmlReader::XmlReader(std::span<const uint8_t> bytes) {
  // No entity substitution, no DTD, no network: what a part says is what is read.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
  const int size = bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())
                       ? std::numeric_limits<int>::max()
                       : static_cast<int>(bytes.size());
  reader_ = xmlReaderForMemory(reinterpret_cast<const char*>(bytes.data()), size, nullptr, nullptr, options);
  if (reader_) xmlTextReaderSetStructuredErrorHandler(reader_, IgnoreError, nullptr);
  else failed_ = true;
}

XmlReader::~XmlReader() {
  if (reader_) xmlFreeTextReader(reader_);
}

bool XmlReader::Read() {
  if (!reader_ || failed_) return false;
  const int result = xmlTextReaderRead(reader_);
  if (result != 1) {
    failed_ = result < 0;
    type_ = XmlNodeType::None;
    return false;
  }
  assembled_.clear();
  switch (xmlTextReaderNodeType(reader_)) {
    case XML_READER_TYPE_ELEMENT:
      type_ = XmlNodeType::Element;
      localName_ = View(xmlTextReaderConstLocalName(reader_));
      break;
    case XML_READER_TYPE_END_ELEMENT:
      type_ = XmlNodeType::EndElement;
      localName_ = View(xmlTextReaderConstLocalName(reader_));
      break;
    case XML_READER_TYPE_TEXT: type_ = XmlNodeType::Text; break;
    case XML_READER_TYPE_CDATA: type_ = XmlNodeType::CData; break;
    case XML_READER_TYPE_WHITESPACE: type_ = XmlNodeType::Whitespace; break;
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE: type_ = XmlNodeType::SignificantWhitespace; break;
    default: type_ = XmlNodeType::Other; break;
  }
  return true;
}

bool XmlReader::IsEmptyElement() const { return reader_ && xmlTextReaderIsEmptyElement(reader_) == 1; }

int XmlReader::Depth() const { return reader_ ? xmlTextReaderDepth(reader_) : 0; }

std::string_view XmlReader::Value() const { return reader_ ? View(xmlTextReaderConstValue(reader_)) : std::string_view(); }

int64_t XmlReader::BytePosition() const { return reader_ ? xmlTextReaderByteConsumed(reader_) : 0; }

XmlNamespace XmlReader::Classify(std::string_view uri) noexcept {
  if (uri.empty()) return XmlNamespace::None;
  if (uri == "http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
      uri == "http://purl.oclc.org/ooxml/wordprocessingml/main")
    return XmlNamespace::WordMain;
  if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
      uri == "http://purl.oclc.org/ooxml/officeDocument/relationships")
    return XmlNamespace::Relationships;
  if (uri == "http://schemas.openxmlformats.org/markup-compatibility/2006") return XmlNamespace::MarkupCompatibility;
  if (uri == "http://schemas.openxmlformats.org/package/2006/relationships") return XmlNamespace::Package;
  return XmlNamespace::Other;
}

XmlNamespace XmlReader::ClassifyNs(const _xmlNs* ns) const noexcept {
  if (!ns) return XmlNamespace::None;
  // A document declares its namespaces once, so the same declaration comes back element after element.
  if (ns != lastNs_) {
    lastNs_ = ns;
    lastNsKind_ = Classify(View(ns->href));
  }
  return lastNsKind_;
}

template <typename F>
bool XmlReader::VisitAttributes(F&& f) const {
  if (!reader_ || type_ != XmlNodeType::Element) return false;
  xmlNodePtr node = xmlTextReaderCurrentNode(reader_);
  if (!node || node->type != XML_ELEMENT_NODE) return false;
  for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
    std::string_view value;
    xmlNodePtr child = attr->children;
    if (child && !child->next && child->type == XML_TEXT_NODE) {
      value = View(child->content);
    } else if (child) {
      // Entity references stay unexpanded: only the literal text counts.
      std::string& text = assembled_.emplace_back();
      for (; child; child = child->next)
        if (child->type == XML_TEXT_NODE && child->content) text += reinterpret_cast<const char*>(child->content);
      value = text;
    }
    if (f(attr, value)) return true;
  }
  return false;
}

std::optional<std::string_view> XmlReader::Attribute(std::string_view localName, XmlNamespace ns) const {
  std::optional<std::string_view> found;
  VisitAttributes([&](xmlAttrPtr attr, std::string_view value) {
    if (View(attr->name) != localName || ClassifyNs(attr->ns) != ns) return false;
    found = value;
    return true;
  });
  return found;
}

std::optional<std::string_view> XmlReader::AttributeOrUnqualified(std::string_view localName, XmlNamespace ns) const {
  std::optional<std::string_view> found;
  std::optional<std::string_view> unqualified;
  VisitAttributes([&](xmlAttrPtr attr, std::string_view value) {
    if (View(attr->name) != localName) return false;
    XmlNamespace kind = ClassifyNs(attr->ns);
    if (kind == ns) {
      found = value;
      return true;
    }
    if (kind == XmlNamespace::None) unqualified = value;
    return false;
  });
  return found ? found : unqualified;
}

void XmlAttributeAccess::Visit(const XmlReader& reader,
                               void (*callback)(void*, std::string_view, std::string_view, std::string_view),
                               void* context) {
  reader.VisitAttributes([&](xmlAttrPtr attr, std::string_view value) {
    callback(context, View(attr->name), attr->ns ? View(attr->ns->href) : std::string_view(), value);
    return false;
  });
}

std::string XmlReader::LookupNamespace(std::string_view prefix) const {
  if (!reader_) return {};
  std::string p(prefix);
  xmlChar* uri = xmlTextReaderLookupNamespace(reader_, p.empty() ? nullptr : reinterpret_cast<const xmlChar*>(p.c_str()));
  if (!uri) return {};
  std::string result(reinterpret_cast<const char*>(uri));
  xmlFree(uri);
  return result;
}

}  // namespace zeda::docx
