// Arbitrary bytes as the XML parts of a well-formed package. The input is split at NUL bytes (which
// no XML part may hold) into the main document, styles, numbering, footnotes, endnotes, a header, a
// footer, settings and comments, in that order; parts not given are left out. The package around
// them is fixed, so every input reaches the XML reader and the importer. Built with
// ZEDA_FUZZ_LAYOUT, every document that loads is also laid out into pages with the installed fonts.
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/DocxFuzzSupport.h"
#ifdef ZEDA_FUZZ_LAYOUT
#include "layout/DocumentLayout.h"
#include "layout/ParagraphFinalFormatter.h"
#include "platform/TextMeasurement.h"
#endif

namespace {

#ifdef ZEDA_FUZZ_LAYOUT
void LayOut(zeda::DocumentModel& model) {
  static const std::shared_ptr<zeda::platform::IFontEngine> fonts = zeda::platform::CreateFontEngine();
  zeda::layout::BoxMeasurer measurer(fonts, zeda::layout::UnitsPerInch(model.LayoutUnit()));
  auto laid = zeda::layout::FormatDocument(model, measurer);
  zeda::layout::ParagraphFinalFormatter(model, *laid).FormatPages();
  if (laid->GetPageCount() < 1 || laid->Pages().empty()) std::abort();
}
constexpr void (*kThen)(zeda::DocumentModel&) = LayOut;
#else
constexpr void (*kThen)(zeda::DocumentModel&) = nullptr;
#endif

constexpr std::array<std::string_view, 9> kParts{
    "word/document.xml", "word/styles.xml", "word/numbering.xml", "word/footnotes.xml", "word/endnotes.xml",
    "word/header1.xml",  "word/footer1.xml", "word/settings.xml", "word/comments.xml"};

constexpr std::string_view kPackageRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"word/document.xml\"/></Relationships>";

// The relation ids most documents use for these parts, so that seeds taken from real documents keep
// their header and footer references.
constexpr std::string_view kDocumentRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
    "Target=\"numbering.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes\" "
    "Target=\"footnotes.xml\"/>"
    "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes\" "
    "Target=\"endnotes.xml\"/>"
    "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
    "Target=\"header1.xml\"/>"
    "<Relationship Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
    "Target=\"footer1.xml\"/>"
    "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
    "Target=\"settings.xml\"/>"
    "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
    "Target=\"comments.xml\"/>"
    "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
    "Target=\"media/image1.png\"/>"
    "</Relationships>";

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A ZIP archive of stored entries: no compression, so building it costs next to nothing.
std::vector<uint8_t> StoredZip(const std::vector<std::pair<std::string_view, std::string_view>>& entries) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> directory;
  for (auto& [name, data] : entries) {
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const uint32_t offset = static_cast<uint32_t>(out.size());
    for (int central = 0; central < 2; ++central) {
      std::vector<uint8_t>& to = central ? directory : out;
      Put(to, central ? 0x02014b50 : 0x04034b50, 4);
      if (central) Put(to, 20, 2);
      Put(to, 20, 2);
      Put(to, 0, 2);
      Put(to, 0, 2);  // stored
      Put(to, 0, 4);  // time and date
      Put(to, crc, 4);
      Put(to, static_cast<uint32_t>(data.size()), 4);
      Put(to, static_cast<uint32_t>(data.size()), 4);
      Put(to, static_cast<uint32_t>(name.size()), 2);
      Put(to, 0, 2);
      if (central) {
        Put(to, 0, 2);  // comment
        Put(to, 0, 2);  // disk
        Put(to, 0, 2);  // internal attributes
        Put(to, 0, 4);  // external attributes
        Put(to, offset, 4);
      }
      to.insert(to.end(), name.begin(), name.end());
      if (!central) to.insert(to.end(), data.begin(), data.end());
    }
  }
  const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  Put(out, 0x06054b50, 4);
  Put(out, 0, 4);
  Put(out, static_cast<uint32_t>(entries.size()), 2);
  Put(out, static_cast<uint32_t>(entries.size()), 2);
  Put(out, static_cast<uint32_t>(directory.size()), 4);
  Put(out, directoryOffset, 4);
  Put(out, 0, 2);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::pair<std::string_view, std::string_view>> entries{
      {"_rels/.rels", kPackageRels}, {"word/_rels/document.xml.rels", kDocumentRels}};
  size_t start = 0;
  for (size_t part = 0; part < kParts.size() && start <= input.size(); ++part) {
    size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    entries.emplace_back(kParts[part], input.substr(start, end - start));
    start = end + 1;
  }
  // A picture part that is not a picture, for the relations that point at "rId9".
  entries.emplace_back("word/media/image1.png", "\x89PNG\r\n\x1a\n");
  zeda::fuzz::LoadAndCheck(StoredZip(entries), kThen);
  return 0;
}
