#include "formats/docx/XmlReader.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

namespace zeda::docx {

namespace {

std::string_view View(const xmlChar* s) noexcept {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// Some faults (input conversion) go to libxml2's generic channel, which prints to stderr.
void Silent(void*, const char*, ...) {}

// ---- The bounds pass -------------------------------------------------------------------------------

// The part's code units as the scan reads them: bytes of UTF-8 (or of an ASCII-compatible encoding),
// or 16-bit units of UTF-16 in either byte order. Markup is ASCII, so units compare with ASCII.
class UnitView {
 public:
  static constexpr size_t npos = std::string_view::npos;

  UnitView(std::span<const uint8_t> bytes, size_t skip, int width, bool bigEndian)
      : data_(bytes.data() + skip), size_((bytes.size() - skip) / width), width_(width), bigEndian_(bigEndian) {}

  size_t Size() const { return size_; }
  int Width() const { return width_; }
  uint32_t operator[](size_t i) const {
    if (width_ == 1) return data_[i];
    const uint8_t* unit = data_ + 2 * i;
    return bigEndian_ ? (unit[0] << 8 | unit[1]) : (unit[1] << 8 | unit[0]);
  }
  size_t Find(size_t from, uint32_t ch) const {
    if (from >= size_) return npos;
    if (width_ == 1) {
      const void* hit = std::memchr(data_ + from, static_cast<int>(ch), size_ - from);
      return hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - data_) : npos;
    }
    for (size_t i = from; i < size_; ++i)
      if ((*this)[i] == ch) return i;
    return npos;
  }
  bool StartsWith(size_t at, std::string_view ascii) const {
    if (at > size_ || size_ - at < ascii.size()) return false;
    for (size_t k = 0; k < ascii.size(); ++k)
      if ((*this)[at + k] != static_cast<uint8_t>(ascii[k])) return false;
    return true;
  }
  size_t FindSequence(size_t from, std::string_view ascii) const {
    for (size_t at = Find(from, static_cast<uint8_t>(ascii[0])); at != npos;
         at = Find(at + 1, static_cast<uint8_t>(ascii[0])))
      if (StartsWith(at, ascii)) return at;
    return npos;
  }
  // Line and column (from 1, in units) of a unit, for messages.
  std::pair<size_t, size_t> Place(size_t unit) const {
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < unit; ++i)
      if ((*this)[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    return {line, unit - lineStart + 1};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  int width_;
  bool bigEndian_;
};

// Where a part's bytes must end before libxml2 sees them, and the reason (after the part's name);
// the whole part when `reason` is empty.
struct Cut {
  size_t end = 0;
  std::string reason;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

// The encoding the XML declaration names, when it names one.
std::string DeclaredEncoding(const UnitView& units) {
  if (!units.StartsWith(0, "<?xml")) return {};
  const size_t end = units.FindSequence(0, "?>");
  if (end == UnitView::npos) return {};
  const size_t key = units.FindSequence(0, "encoding");
  if (key == UnitView::npos || key > end) return {};
  size_t i = key + 8;
  while (i < end && units[i] != '"' && units[i] != '\'') ++i;
  if (i >= end) return {};
  const uint32_t quote = units[i];
  std::string name;
  for (++i; i < end && units[i] != quote && name.size() < 64; ++i)
    name += units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
  return name;
}

// libxml2 switches its decoder to whatever the declaration names, and a decoder of its choosing
// (UTF-7, EBCDIC) could turn bytes the bounds pass took for text into markup it never saw. Only
// encodings that keep ASCII markup as it is pass, besides the two a package part may be in.
bool KeepsMarkup(const std::string& declared, bool utf16) {
  const std::string name = Lower(declared);
  if (name.empty()) return true;
  if (name == "utf-16" || name == "utf16" || name == "utf-16le" || name == "utf-16be") return true;
  if (utf16) return false;
  return name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii" ||
         name.starts_with("iso-8859-") || name.starts_with("windows-125") || name.starts_with("cp125");
}

Cut CutAt(const UnitView& units, size_t skip, size_t unit, const char* what) {
  const auto [line, column] = units.Place(unit);
  return {skip + unit * static_cast<size_t>(units.Width()),
          " is damaged at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what};
}

// One pass over the markup (tags, comments, processing instructions, CDATA) that finds the first
// place beyond the reader's bounds. Malformed markup ends the pass: the parser stops there anyway
// and says why.
Cut ScanBounds(const UnitView& units, size_t skip) {
  constexpr size_t npos = UnitView::npos;
  const size_t maxText = XmlReader::kMaxTextBytes / static_cast<size_t>(units.Width());
  const Cut whole{skip + units.Size() * static_cast<size_t>(units.Width()), {}};
  size_t depth = 0;
  for (size_t i = 0; i < units.Size();) {
    const size_t open = units.Find(i, '<');
    if ((open == npos ? units.Size() : open) - i > maxText) return CutAt(units, skip, i, "a text longer than 256 MB");
    if (open == npos || open + 1 >= units.Size()) break;
    const uint32_t next = units[open + 1];
    if (next == '?') {
      const size_t end = units.FindSequence(open + 2, "?>");
      if (end == npos) break;
      i = end + 2;
    } else if (units.StartsWith(open, "<!--")) {
      const size_t end = units.FindSequence(open + 4, "-->");
      if (end == npos) break;
      i = end + 3;
    } else if (units.StartsWith(open, "<![CDATA[")) {
      const size_t end = units.FindSequence(open + 9, "]]>");
      if (end == npos) break;
      if (end - open > maxText) return CutAt(units, skip, open, "a text longer than 256 MB");
      i = end + 3;
    } else if (units.StartsWith(open, "<!DOCTYPE")) {
      return CutAt(units, skip, open, "a document type declaration (DTD), which a package part may not have");
    } else if (next == '!') {
      break;
    } else if (next == '/') {
      const size_t end = units.Find(open + 2, '>');
      if (end == npos) break;
      if (depth > 0) --depth;
      i = end + 1;
    } else {
      if (++depth > static_cast<size_t>(XmlReader::kMaxDepth))
        return CutAt(units, skip, open, "elements nested deeper than 256 levels");
      // Every attribute has exactly one quoted value, namespace declarations too.
      size_t attributes = 0;
      size_t j = open + 1;
      for (; j < units.Size(); ++j) {
        const uint32_t ch = units[j];
        if (ch == '>' || ch == '<') break;
        if (ch != '"' && ch != '\'') continue;
        j = units.Find(j + 1, ch);
        if (j == npos) return whole;
        if (++attributes > XmlReader::kMaxAttributes)
          return CutAt(units, skip, open, "an element with more than 1024 attributes");
      }
      if (j >= units.Size() || units[j] != '>') break;
      if (units[j - 1] == '/') --depth;
      i = j + 1;
    }
  }
  return whole;
}

// The bytes libxml2 may see of a part, from the layout of its first bytes (a byte-order mark or
// "<?" in some encoding) and what its declaration names.
Cut CheckPart(std::span<const uint8_t> bytes) {
  const auto starts = [&](std::initializer_list<uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
  };
  if (starts({0, 0, 0xFE, 0xFF}) || starts({0xFF, 0xFE, 0, 0}) || starts({0, 0, 0, '<'}) || starts({'<', 0, 0, 0}))
    return {0, " is in UTF-32 (a package part must be UTF-8 or UTF-16)"};
  if (starts({0x4C, 0x6F, 0xA7, 0x94})) return {0, " is in EBCDIC (a package part must be UTF-8 or UTF-16)"};
  size_t skip = 0;
  int width = 1;
  bool bigEndian = false;
  if (starts({0xEF, 0xBB, 0xBF})) {
    skip = 3;
  } else if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
    skip = 2;
    width = 2;
    bigEndian = bytes[0] == 0xFE;
  } else if (starts({'<', 0, '?', 0}) || starts({0, '<', 0, '?'})) {
    width = 2;
    bigEndian = bytes[0] == 0;
  }
  const UnitView units(bytes, skip, width, bigEndian);
  const std::string declared = DeclaredEncoding(units);
  if (!KeepsMarkup(declared, width == 2))
    return {0, " is in the encoding '" + declared + "' (a package part must be UTF-8 or UTF-16)"};
  return ScanBounds(units, skip);
}

// What a fault of libxml2's means, in words for the user.
std::string DescribeParseError(int code, const std::string& message) {
  switch (code) {
    case XML_ERR_DOCUMENT_EMPTY:
      return "no XML element where the part should start";
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_GT_REQUIRED:
    case XML_ERR_LTSLASH_REQUIRED:
      return "the XML ends before its elements are closed, or goes on after its end";
    case XML_ERR_INVALID_HEX_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_CHAR:
      if (message.starts_with("Input is not proper UTF-8")) return "bytes that are not UTF-8";
      return "a character XML does not allow";
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_ERR_ENCODING_NAME:
    case XML_ERR_INVALID_ENCODING:
    case XML_I18N_CONV_FAILED:
      return "bytes that are not in the part's encoding";
    case XML_ERR_UNDECLARED_ENTITY:
      return "an entity that is not defined";
    case XML_ERR_ATTRIBUTE_REDEFINED:
      return "an attribute given twice";
    case XML_ERR_TAG_NAME_MISMATCH:
      return "an end tag that does not match its start tag";
    default:
      break;
  }
  std::string text = message.substr(0, message.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text.empty() ? "malformed XML" : text;
}

// The faults of a part cut short: what the bounds pass cut shows up as one of these.
bool IsEndOfInput(int code) {
  return code == XML_ERR_DOCUMENT_EMPTY || code == XML_ERR_DOCUMENT_END || code == XML_ERR_TAG_NOT_FINISHED ||
         code == XML_ERR_GT_REQUIRED || code == XML_ERR_LTSLASH_REQUIRED;
}

}  // namespace

void XmlReader::RecordError(void* self, _xmlError* error) {
  auto& reader = *static_cast<XmlReader*>(self);
  // The first fatal error is the one that stops the reader; warnings and namespace errors do not.
  if (!error || error->level != XML_ERR_FATAL || reader.parseError_) return;
  reader.parseError_ = ParseError{error->code, error->line, error->int2, error->message ? error->message : ""};
}

XmlReader::XmlReader(std::span<const uint8_t> bytes, std::string partName) : partName_(std::move(partName)) {
  xmlSetGenericErrorFunc(nullptr, Silent);
  if (bytes.empty()) {
    cutReason_ = " is empty";
    failed_ = true;
    return;
  }
  Cut cut = CheckPart(bytes);
  cutReason_ = std::move(cut.reason);
  bytes = bytes.first(cut.end);
  if (bytes.empty()) {
    failed_ = true;
    return;
  }
  // No entity substitution, no DTD, no network: what a part says is what is read. libxml2's own
  // limits (10 MB of text in one node, 256 levels) would cut well-formed documents, so they are
  // lifted and the bounds pass stands in for them. Lifting them also drops libxml2's checks on
  // entity expansion, which is safe only because no document type declaration gets through.
  const int options =
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT | XML_PARSE_HUGE;
  const int size = bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())
                       ? std::numeric_limits<int>::max()
                       : static_cast<int>(bytes.size());
  reader_ = xmlReaderForMemory(reinterpret_cast<const char*>(bytes.data()), size, nullptr, nullptr, options);
  if (reader_) xmlTextReaderSetStructuredErrorHandler(reader_, RecordError, this);
  else failed_ = true;
}

std::string XmlReader::FailureReason() const {
  if (!failed_) return {};
  const std::string name = partName_.empty() ? "an XML part" : partName_;
  // A fault of the parser's own before the cut says better what is wrong there.
  if (parseError_ && (cutReason_.empty() || !IsEndOfInput(parseError_->code)))
    return name + " is damaged at line " + std::to_string(parseError_->line) + ", column " +
           std::to_string(parseError_->column) + ": " + DescribeParseError(parseError_->code, parseError_->message);
  if (!cutReason_.empty()) return name + cutReason_;
  return name + " is damaged";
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
