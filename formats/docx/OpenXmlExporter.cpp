// The package: parts in their order, relationships, content types, settings, headers and footers,
// notes and pictures.
#include "formats/docx/OpenXmlExporter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "formats/Base64.h"
#include "formats/FileDialogFilter.h"
#include "formats/docx/OLECryptoContainer.h"
#include "model/document/ContentType.h"
#include "model/fields/DocumentVariables.h"
#include "model/sections/Section.h"
#include "model/sections/SectionGroups.h"
#include "model/sections/SectionInfos.h"

namespace zeda::docx {

namespace {

// The namespaces and prefixes this file writes. RelationType and WordContentType only append a
// short name to a prefix, so RelationType("image") is the relationships prefix followed by
// "image", and WordContentType("styles+xml") is the wordprocessingml content-type prefix followed
// by "styles+xml".
constexpr std::string_view kWordMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kRelationTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kWordContentTypeBase = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

std::string RelationType(std::string_view name) { return std::string(kRelationTypeBase) + std::string(name); }
std::string WordContentType(std::string_view name) { return std::string(kWordContentTypeBase) + std::string(name); }

// The extension names the media file and its Default entry in the content types. The content type
// is what that entry declares for every file with the extension.
struct ImageFormatInfo {
  std::string_view extension;
  std::string_view contentType;
};

// The stored format of a picture, from its MIME type; unknown formats are written as PNG.
ImageFormatInfo ImageFormatOf(const ImageContent& image) {
  // The MIME type is looked up in a linear scan and the first match wins, so "image/jpeg" gives
  // "jpg" with "image/jpeg". Both BMP spellings share one entry, as do both EMF spellings and both
  // WMF spellings.
  static const std::pair<std::string_view, ImageFormatInfo> formats[] = {
      {"image/bmp", {"bmp", "image/bitmap"}},         {"image/bitmap", {"bmp", "image/bitmap"}},
      {"image/x-emf", {"emf", "application/x-msmetafile"}}, {"image/emf", {"emf", "application/x-msmetafile"}},
      {"image/gif", {"gif", "image/gif"}},            {"image/x-icon", {"ico", "image/x-icon"}},
      {"image/jpeg", {"jpg", "image/jpeg"}},          {"image/png", {"png", "image/png"}},
      {"image/tiff", {"tif", "image/tiff"}},          {"image/x-wmf", {"wmf", "application/x-msmetafile"}},
      {"image/wmf", {"wmf", "application/x-msmetafile"}}};
  for (const auto& [mime, info] : formats)
    if (image.mimeType == mime) return info;
  return {"png", "image/png"};
}

// Formats one number into a 64-character buffer. ("header%d.xml", 3) gives "header3.xml", and
// ("RelFtr%d", 12) gives "RelFtr12".
std::string Numbered(const char* format, int32_t n) {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// Characters an XML attribute value could carry but a name-encoded value must not: "_xHHHH_".
std::u16string EncodeXmlName(const std::u16string& text) {
  // Each code unit below 0x20, and the two noncharacters 0xFFFE and 0xFFFF, becomes seven ASCII
  // units. A tab (0x09) becomes "_x0009_". Every other unit is copied as it is, so the output is
  // never shorter than the input, which is why the reserve is enough.
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
      char hex[12];
      std::snprintf(hex, sizeof hex, "_x%04X_", static_cast<unsigned>(c));
      for (const char* p = hex; *p; ++p) out.push_back(static_cast<char16_t>(*p));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// The package relationship id comes from the low 32 bits of the steady clock's tick count, written
// as "R" and eight lowercase hex digits. Ticks ending in 0x1234ABCD give "R1234abcd". The 16-byte
// buffer holds those nine characters and the terminator.
OpenXmlExporter::OpenXmlExporter(DocumentModel* documentModel, DocumentExporterOptions& options)
    : WordProcessingMLBaseExporter(documentModel, options) {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  char id[16];
  std::snprintf(id, sizeof id, "R%.8x", static_cast<unsigned>(ticks & 0xFFFFFFFFu));
  documentRelationId_ = id;
}

// Counters restart and a single image table is pushed; that bottom table collects the document
// part's pictures and is later read through front(). The document is written first because writing
// the body fills what the later parts read: note references, header and footer relations, image
// relations and content-type overrides.
void OpenXmlExporter::Export() {
  imageCounter_ = headerCounter_ = footerCounter_ = 0;
  imageStack_.assign(1, ImageTable{});
  AddPackageContent("word\\document.xml", CreateDocumentContent());
  AddPackageContent("word\\styles.xml", CreateXmlContent([&] { ExportStylesContent(); }));
  AddPackageContent("word\\numbering.xml", CreateXmlContent([&] { ExportNumberingContent(); }));
  AddPackageContent("word\\settings.xml", CreateSettingsContent());
  // A notes part is written only if notes are allowed and the body referenced at least one note;
  // the referenced numbers were gathered by WriteNoteReference while the document part was built.
  if (notesAllowed_ && !referencedFootNotes_.empty())
    AddPackageContent("word\\footnotes.xml", CreateNotesContent(false));
  if (notesAllowed_ && !referencedEndNotes_.empty())
    AddPackageContent("word\\endnotes.xml", CreateNotesContent(true));
  // Only when the model gives a web-settings division id. The override is pushed here because
  // CreateWebSettingsContent pushes none.
  if (WebSettingsDivisionId()) {
    AddPackageContent("word\\webSettings.xml", CreateWebSettingsContent());
    overriddenContentTypes_.push_back({"/word/webSettings.xml", WordContentType("webSettings+xml")});
  }
  // Both relationship parts and the content types come last, after every part that adds relations
  // or overrides has been produced.
  AddPackageContent("_rels\\.rels", CreatePackageRelationsContent());
  AddPackageContent("[Content_Types].xml", CreateContentTypesContent());
  AddPackageContent("word\\_rels\\document.xml.rels", CreateDocumentRelationsContent());
}

// Without encryption, the finished package goes straight to the stream. Otherwise the whole
// package is finished first, and its bytes are wrapped in an encrypted compound file under the
// model's password.
void OpenXmlExporter::Export(OutputStream& stream) {
  Export();
  const DocumentEncryptionProperties& encryption = documentModel_->EncryptionProperties();
  if (!encryption.IsEncrypted()) {
    stream.Write(Package().Finish());
    return;
  }
  const auto package = Package().Finish();
  // The span views the local package's characters as bytes; it stays valid because the package
  // lives until Encrypt returns.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(package.data()), package.size());
  stream.Write(OLECryptoContainer::Encrypt(bytes, encryption.Password()));
}

// Every part root gets the same declarations. Through mc:Ignorable, a reader that does not know
// the wp14 prefix may skip what is marked with it, under the markup-compatibility rules.
void OpenXmlExporter::WriteRootNamespaces() {
  XmlWriter& w = Writer();
  w.WriteAttribute("xmlns:w", kWordMain);
  w.WriteAttribute("xmlns:wps", std::string_view("http://schemas.microsoft.com/office/word/2010/wordprocessingShape"));
  w.WriteAttribute("xmlns:mc", std::string_view("http://schemas.openxmlformats.org/markup-compatibility/2006"));
  w.WriteAttribute("xmlns:w10", std::string_view("urn:schemas-microsoft-com:office:word"));
  w.WriteAttribute("xmlns:v", std::string_view("urn:schemas-microsoft-com:vml"));
  w.WriteAttribute("xmlns:wp14", std::string_view("http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"));
  // Drawings need these too; declaring them on the root keeps every picture's markup short.
  w.WriteAttribute("xmlns:r", kRelationshipsNs);
  w.WriteAttribute("xmlns:wp", std::string_view("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"));
  w.WriteAttribute("xmlns:a", std::string_view("http://schemas.openxmlformats.org/drawingml/2006/main"));
  w.WriteAttribute("xmlns:pic", std::string_view("http://schemas.openxmlformats.org/drawingml/2006/picture"));
  w.WriteAttribute("mc:Ignorable", std::string_view("wp14"));
}

std::string OpenXmlExporter::CreateDocumentContent() {
  // The override is recorded before the content is built; the content-types part written later
  // picks it up.
  overriddenContentTypes_.push_back({"/word/document.xml", WordContentType("document.main+xml")});
  return CreateXmlContent([&] {
    XmlWriter& w = Writer();
    w.StartElement("w:document");
    WriteRootNamespaces();
    const uint32_t back = documentModel_->DocumentProperties().pageBackColor;
    // A page background colour of 0 writes no background element at all.
    if (back != 0) {
      w.StartElement("w:background");
      w.WriteAttribute("w:color", ColorText(back));
      w.EndElement();
    }
    w.StartElement("w:body");
    // The section properties of the last section close the body. The reader takes a "sectPr"
    // directly under the body as the last section, while the earlier sections travel inside
    // paragraph properties. A model without sections writes none.
    DocumentModelExporter::Export();
    const auto& sections = documentModel_->Sections();
    if (sections.Count() > 0) WriteSectionProperties(*sections[sections.Count() - 1]);
    w.EndElement();
    w.EndElement();
  });
}

// --- Headers and footers -------------------------------------------------------------------------

// A reader gives a section the headers and footers of the section before it unless it names its own.
// So one that sections share is written once, with the first of them; a section without one where
// the section before has one names an empty one; and a section names its own in the order of the
// model's lists, so that reading them back fills the lists in the same order.
void OpenXmlExporter::ExportSectionHeadersFooters(const Section& section) {
  // The lambda maps a negative or out-of-range index to -1, and -1 is treated as "no header or
  // footer" throughout.
  if (!headersFootersAllowed_) return;
  const Section* previous = section.GetPrevious();
  for (const bool header : {true, false}) {
    auto indexOf = [&](const Section& s, HeaderFooterType type) {
      const int32_t index = header ? s.GetInnerHeaderIndex(type) : s.GetInnerFooterIndex(type);
      const size_t count = header ? documentModel_->Headers().size() : documentModel_->Footers().size();
      return index >= 0 && static_cast<size_t>(index) < count ? index : -1;
    };
    std::vector<HeaderFooterType> types;
    // A type is listed only if this section's index differs from the previous section's. The first
    // section compares against -1, so it lists every type it has. For example, if the previous
    // section has Odd 2 and this one has Odd 2, Odd is skipped. If the previous section has First
    // 0 and this one has none, First is listed with -1 and gets an empty part.
    for (const auto type : {HeaderFooterType::First, HeaderFooterType::Odd, HeaderFooterType::Even})
      if (indexOf(section, type) != (previous ? indexOf(*previous, type) : -1)) types.push_back(type);
    // Indices (First 4, Odd 1, Even -1) sort as Even, Odd, First. The sort is stable, so equal
    // indices keep the order First, Odd, Even.
    std::stable_sort(types.begin(), types.end(), [&](HeaderFooterType a, HeaderFooterType b) {
      return indexOf(section, a) < indexOf(section, b);
    });
    for (const HeaderFooterType type : types) {
      const int32_t index = indexOf(section, type);
      PieceTable* story = nullptr;
      if (index >= 0)
        story = header ? documentModel_->Headers()[static_cast<size_t>(index)]->GetPieceTable()
                       : documentModel_->Footers()[static_cast<size_t>(index)]->GetPieceTable();
      // The key is the pair (header, index), so a story is written as a part only once; the -1 key
      // likewise makes all sections that need an empty header share one empty part. Later sections
      // reuse the stored relation id.
      auto [written, added] = writtenHeaderFooterParts_.try_emplace({header, index});
      if (added) written->second = ExportHeaderFooterPart(story, header);
      // The references stay with the section until WriteSectionHeaderFooterReferences writes them
      // out in this same order.
      sectionReferences_[&section].push_back({header, type, written->second});
    }
  }
}

std::string OpenXmlExporter::ExportHeaderFooterPart(PieceTable* pieceTable, bool header) {
  // Header and footer numbering are separate. The second header becomes "header2.xml" with id
  // "RelHdr2", even when only one footer exists.
  const int32_t n = header ? ++headerCounter_ : ++footerCounter_;
  const std::string fileName = Numbered(header ? "header%d.xml" : "footer%d.xml", n);
  const std::string id = Numbered(header ? "RelHdr%d" : "RelFtr%d", n);
  // A fresh image table makes pictures in this story relations of this part rather than of the
  // document part. It is popped once the content is built.
  imageStack_.push_back(ImageTable{});
  const std::string content = CreateXmlContent([&] {
    Writer().StartElement(header ? "w:hdr" : "w:ftr");
    WriteRootNamespaces();
    if (pieceTable) {
      // Writing the story changes inParagraph_, so the value it had when this part was started is
      // put back afterwards.
      const bool inParagraph = inParagraph_;
      ExportPieceTableContent(pieceTable);
      inParagraph_ = inParagraph;
    } else {
      // A part for a section that drops an inherited header or footer holds just one empty
      // paragraph.
      Writer().WriteEmptyElement("w:p");
    }
    Writer().EndElement();
  });
  ImageTable images = std::move(imageStack_.back());
  imageStack_.pop_back();
  AddPackageContent("word\\" + fileName, content);
  // The part's relationships file is written only if its story contained pictures.
  if (!images.relations.empty())
    AddPackageContent("word\\_rels\\" + fileName + ".rels", CreateRelationsContent(images.relations));
  overriddenContentTypes_.push_back({"/word/" + fileName, WordContentType(header ? "header+xml" : "footer+xml")});
  (header ? headerRelations_ : footerRelations_).push_back({id, RelationType(header ? "header" : "footer"), fileName});
  return id;
}

void OpenXmlExporter::WriteSectionHeaderFooterReferences(const Section& section) {
  auto found = sectionReferences_.find(&section);
  // A section for which ExportSectionHeadersFooters recorded nothing writes no references and
  // inherits everything.
  if (found == sectionReferences_.end()) return;
  static constexpr std::string_view typeNames[] = {"first", "default", "even"};
  XmlWriter& w = Writer();
  for (const HeaderFooterReference& reference : found->second) {
    w.StartElement(reference.header ? "w:headerReference" : "w:footerReference");
    const auto type = static_cast<size_t>(reference.type);
    // The type's value indexes the name table. Index 1 is the format's "default", and it is also
    // used for any value of 3 or more.
    w.WriteAttribute("w:type", typeNames[type < 3 ? type : 1]);
    w.WriteAttribute("r:id", reference.id);
    w.EndElement();
  }
}

// --- Notes ---------------------------------------------------------------------------------------

void OpenXmlExporter::WriteNoteReference(bool endNote, int32_t noteIndex) {
  // The note's model index is written as its id, and the notes part later writes the same index,
  // so the two match.
  Writer().StartElement(endNote ? "w:endnoteReference" : "w:footnoteReference");
  Writer().WriteAttribute("w:id", static_cast<int64_t>(noteIndex));
  Writer().EndElement();
  (endNote ? referencedEndNotes_ : referencedFootNotes_).insert(noteIndex);
}

std::string OpenXmlExporter::CreateNotesContent(bool endNotes) {
  const char* fileName = endNotes ? "endnotes.xml" : "footnotes.xml";
  overriddenContentTypes_.push_back({std::string("/word/") + fileName,
                                     WordContentType(endNotes ? "endnotes+xml" : "footnotes+xml")});
  imageStack_.push_back(ImageTable{});
  std::string content = CreateXmlContent([&] {
    XmlWriter& w = Writer();
    w.StartElement(endNotes ? "w:endnotes" : "w:footnotes");
    WriteRootNamespaces();
    // An index with no note in the model is skipped, so no element is written for it. The override
    // and the part are still written.
    const std::set<int32_t>& referenced = endNotes ? referencedEndNotes_ : referencedFootNotes_;
    for (int32_t index : referenced) {
      PieceTable* pieceTable = nullptr;
      if (endNotes && index >= 0 && static_cast<size_t>(index) < documentModel_->EndNotes().size())
        pieceTable = documentModel_->EndNotes()[static_cast<size_t>(index)]->GetPieceTable();
      if (!endNotes && index >= 0 && static_cast<size_t>(index) < documentModel_->FootNotes().size())
        pieceTable = documentModel_->FootNotes()[static_cast<size_t>(index)]->GetPieceTable();
      if (!pieceTable) continue;
      w.StartElement(endNotes ? "w:endnote" : "w:footnote");
      w.WriteAttribute("w:id", static_cast<int64_t>(index));
      // While a note's story is written, currentNoteIndex_ and currentNoteIsEndNote_ say which
      // note it is; the index goes back to -1 afterwards.
      currentNoteIndex_ = index;
      currentNoteIsEndNote_ = endNotes;
      ExportPieceTableContent(pieceTable);
      currentNoteIndex_ = -1;
      w.EndElement();
    }
    w.EndElement();
  });
  // A part's pictures are its own relationships, as a header's are: readers look them up there.
  ImageTable images = std::move(imageStack_.back());
  imageStack_.pop_back();
  if (!images.relations.empty())
    AddPackageContent(std::string("word\\_rels\\") + fileName + ".rels", CreateRelationsContent(images.relations));
  return content;
}

// --- Settings ------------------------------------------------------------------------------------

std::string OpenXmlExporter::CreateWebSettingsContent() {
  return CreateXmlContent([&] {
    XmlWriter& w = Writer();
    // Both BodyDivision and WebSettingsDivisionId are dereferenced. Export calls this only after
    // WebSettingsDivisionId has given a value.
    const WebSettingsDivision& body = *documentModel_->HtmlSettings().BodyDivision();
    w.StartElement("w:webSettings");
    w.WriteAttribute("xmlns:w", kWordMain);
    w.StartElement("w:divs");
    w.StartElement("w:div");
    w.WriteAttribute("w:id", static_cast<int64_t>(*WebSettingsDivisionId()));
    // bodyDiv 1 marks this single division as the body's division; its four margins follow.
    WriteWpIntValue("w:bodyDiv", 1);
    WriteWpIntValue("w:marLeft", body.marginLeft);
    WriteWpIntValue("w:marRight", body.marginRight);
    WriteWpIntValue("w:marTop", body.marginTop);
    WriteWpIntValue("w:marBottom", body.marginBottom);
    w.EndElement();
    w.EndElement();
    w.EndElement();
  });
}

std::string OpenXmlExporter::CreateSettingsContent() {
  return CreateXmlContent([&] {
    XmlWriter& w = Writer();
    const zeda::DocumentProperties& properties = documentModel_->DocumentProperties();
    w.StartElement("w:settings");
    w.WriteAttribute("xmlns:w", kWordMain);
    if (properties.displayBackgroundShape) w.WriteEmptyElement("w:displayBackgroundShape");
    WriteDocumentProtection();
    // The default tab width is always written, whereas the other switches appear only when they
    // are on.
    WriteWpIntValue("w:defaultTabStop", properties.defaultTabWidth);
    if (properties.hyphenateDocument) WriteWpBoolValue("w:autoHyphenation", true);
    if (properties.differentOddAndEvenPages) WriteWpBoolValue("w:evenAndOddHeaders", true);
    // The document's note options, which the reader gives its first section; the sections write
    // only where they depart from them.
    if (documentModel_->Sections().Count() > 0) {
      const Section& first = *documentModel_->Sections().First();
      // The format's default note options serve as both arguments for comparison.
      const FootNoteInfo footNotes = FootNoteInfo::CreateDefaultFootNote();
      const FootNoteInfo endNotes = FootNoteInfo::CreateDefaultEndNote();
      WriteNoteProperties("w:footnotePr", GetFootNoteInfo(first), footNotes, footNotes);
      WriteNoteProperties("w:endnotePr", GetEndNoteInfo(first), endNotes, endNotes);
    }
    // The compat element is written only to turn HTML paragraph auto-spacing off, which is the
    // case when the model's flag is false.
    if (!properties.htmlParagraphAutoSpacing) {
      w.StartElement("w:compat");
      w.WriteEmptyElement("w:doNotUseHTMLParagraphAutoSpacing");
      w.EndElement();
    }
    const DocumentVariableCollection& variables = documentModel_->Variables();
    if (variables.GetCount() > 0) {
      w.StartElement("w:docVars");
      for (const std::u16string& name : variables.GetVariableNames()) {
        const FieldRawValue& value = variables.GetStoredValue(name);
        // Only text values are stored. A variable with any other kind of value is left out, though
        // the docVars element itself is still written.
        const auto* text = std::get_if<std::u16string>(&value);
        if (!text) continue;
        w.StartElement("w:docVar");
        w.WriteAttribute("w:name", std::u16string_view(name));
        // Only the value goes through EncodeXmlName; the name is written as it is.
        w.WriteAttribute("w:val", std::u16string_view(EncodeXmlName(*text)));
        w.EndElement();
      }
      w.EndElement();
    }
    w.WriteEmptyElement("w:clrSchemeMapping");
    w.EndElement();
  });
}

void OpenXmlExporter::WriteDocumentProtection() {
  const DocumentProtectionProperties& protection = documentModel_->ProtectionProperties();
  // Settings that are not enforced still go out when they name a type: files are to keep them for
  // whoever turns protection on again, and the password stays the one they were made with.
  const bool enforced = protection.GetEnforceProtection();
  const bool readOnly = protection.GetProtectionType() == DocumentProtectionType::ReadOnly;
  // Enforced without read-only gives enforcement "1" and no edit attribute. Read-only without
  // enforcement gives edit "readOnly" and enforcement "0". Neither gives no element at all.
  if (!enforced && !readOnly) return;
  XmlWriter& w = Writer();
  w.StartElement("w:documentProtection");
  if (readOnly) w.WriteAttribute("w:edit", std::string_view("readOnly"));
  w.WriteAttribute("w:enforcement", std::string_view(enforced ? "1" : "0"));
  // The hash attributes appear only if a hash is stored. The salt is written only if the stored
  // prefix is not empty.
  if (!protection.GetPasswordHash().empty()) {
    w.WriteAttribute("w:cryptProviderType", std::string_view("rsaFull"));
    w.WriteAttribute("w:cryptAlgorithmClass", std::string_view("hash"));
    w.WriteAttribute("w:cryptAlgorithmType", std::string_view("typeAny"));
    w.WriteAttribute("w:cryptAlgorithmSid", static_cast<int64_t>(protection.GetHashAlgorithmType()));
    // The count as stored, 0 included: raising it would change the hash the password must give.
    w.WriteAttribute("w:cryptSpinCount", static_cast<int64_t>(protection.GetHashIterationCount()));
    w.WriteAttribute("w:hash", std::string_view(EncodeBase64(protection.GetPasswordHash())));
    if (!protection.GetPasswordPrefix().empty())
      w.WriteAttribute("w:salt", std::string_view(EncodeBase64(protection.GetPasswordPrefix())));
  }
  w.EndElement();
}

// --- Pictures ------------------------------------------------------------------------------------

std::string OpenXmlExporter::RegisterImage(const ImageContent& image) {
  // Pictures register in the table of the part being written. Within that part, the same
  // ImageContent pointer returns the relation it already has. The same picture used in the body
  // and in a header is stored twice, under two numbers, because each part needs its own relation.
  ImageTable& table = imageStack_.back();
  if (auto found = table.exported.find(&image); found != table.exported.end()) return found->second;
  const ImageFormatInfo format = ImageFormatOf(image);
  // The counter spans all parts, so media names never collide. The first JPEG gives "image1.jpg"
  // with relation "Relimage1".
  const std::string imageId = "image" + std::to_string(++imageCounter_);
  const std::string file = imageId + "." + std::string(format.extension);
  const bool alternate = openXmlOptions_ && openXmlOptions_->AlternateImageFolder();
  // The alternate option places media under word\media and makes the relation target
  // "/word/media/..."; otherwise both sit at the package root. Both targets are absolute.
  AddPackageContent((alternate ? "word\\media\\" : "media\\") + file, image.bytes);
  bool known = false;
  // One Default content type is kept per extension, so ten PNG files add a single entry.
  for (const auto& [extension, type] : usedContentTypes_) known = known || extension == format.extension;
  if (!known) usedContentTypes_.push_back({std::string(format.extension), std::string(format.contentType)});
  const std::string relationId = "Rel" + imageId;
  table.relations.push_back({relationId, RelationType("image"), (alternate ? "/word/media/" : "/media/") + file});
  table.exported.emplace(&image, relationId);
  return relationId;
}

void OpenXmlExporter::WritePictureDrawing(const InlinePictureRun& run) {
  // The relation id is resolved against the part currently being written, which is the top of
  // imageStack_.
  const std::string relationId = RegisterImage(*run.Image());
  // One id per drawing serves both docPr and cNvPr.
  const int32_t id = ++drawingElementId_;
  // Model units are twips; DrawingML measures in EMU (635 to the twip).
  const SizeF size = run.GetOriginalSize();
  // Original width × scale percent ÷ 100 × 635. A width of 1440 at 50 % gives 1440 × 0.5 × 635 =
  // 457200. Truncation is clamped to at least 1 so that a tiny or zero-scaled picture keeps a
  // positive extent.
  const int64_t cx = std::max<int64_t>(1, static_cast<int64_t>(size.width * run.GetScaleX() / 100.0 * 635.0));
  const int64_t cy = std::max<int64_t>(1, static_cast<int64_t>(size.height * run.GetScaleY() / 100.0 * 635.0));
  const std::string name = "Picture " + std::to_string(id);
  XmlWriter& w = Writer();
  w.StartElement("w:drawing");
  w.StartElement("wp:inline");
  w.StartElement("wp:extent");
  w.WriteAttribute("cx", cx);
  w.WriteAttribute("cy", cy);
  w.EndElement();
  w.StartElement("wp:effectExtent");
  // No effect extends the picture past its frame, so all four sides are 0.
  for (const char* side : {"l", "t", "r", "b"}) w.WriteAttribute(side, int64_t{0});
  w.EndElement();
  w.StartElement("wp:docPr");
  w.WriteAttribute("id", static_cast<int64_t>(id));
  w.WriteAttribute("name", name);
  w.EndElement();
  w.StartElement("wp:cNvGraphicFramePr");
  w.StartElement("a:graphicFrameLocks");
  w.WriteAttribute("noChangeAspect", std::string_view("1"));
  w.EndElement();
  w.EndElement();
  w.StartElement("a:graphic");
  w.StartElement("a:graphicData");
  w.WriteAttribute("uri", std::string_view("http://schemas.openxmlformats.org/drawingml/2006/picture"));
  w.StartElement("pic:pic");
  w.StartElement("pic:nvPicPr");
  w.StartElement("pic:cNvPr");
  w.WriteAttribute("id", static_cast<int64_t>(id));
  w.WriteAttribute("name", name);
  w.EndElement();
  w.WriteEmptyElement("pic:cNvPicPr");
  w.EndElement();
  w.StartElement("pic:blipFill");
  w.StartElement("a:blip");
  // r:embed resolves through the relations of the current part, which is why each part keeps its
  // own table.
  w.WriteAttribute("r:embed", relationId);
  w.EndElement();
  w.StartElement("a:stretch");
  w.WriteEmptyElement("a:fillRect");
  w.EndElement();
  w.EndElement();
  w.StartElement("pic:spPr");
  w.StartElement("a:xfrm");
  w.StartElement("a:off");
  w.WriteAttribute("x", int64_t{0});
  w.WriteAttribute("y", int64_t{0});
  w.EndElement();
  w.StartElement("a:ext");
  // The shape's extent repeats the inline extent, and the stretched fill spans the full rectangle.
  w.WriteAttribute("cx", cx);
  w.WriteAttribute("cy", cy);
  w.EndElement();
  w.EndElement();
  w.StartElement("a:prstGeom");
  w.WriteAttribute("prst", std::string_view("rect"));
  w.WriteEmptyElement("a:avLst");
  w.EndElement();
  w.EndElement();
  w.EndElement();  // pic
  w.EndElement();  // graphicData
  w.EndElement();  // graphic
  w.EndElement();  // inline
  w.EndElement();  // drawing
}

// --- Relationships and content types -------------------------------------------------------------

std::string OpenXmlExporter::CreateRelationsContent(const std::vector<Relation>& relations) {
  // A separate writer builds a standalone XML document, so relationship parts never pass through
  // the writer that Writer() returns.
  XmlWriter w;
  w.StartDocument();
  w.StartElement("Relationships");
  w.WriteAttribute("xmlns", kPackageRelationshipsNs);
  for (const Relation& relation : relations) {
    w.StartElement("Relationship");
    w.WriteAttribute("Id", relation.id);
    w.WriteAttribute("Type", relation.type);
    w.WriteAttribute("Target", relation.target);
    w.EndElement();
  }
  w.EndElement();
  return w.Finish();
}

std::string OpenXmlExporter::CreatePackageRelationsContent() {
  // The package's only relationship points absolutely to the document part and uses the id made in
  // the constructor.
  return CreateRelationsContent({{documentRelationId_, RelationType("officeDocument"), "/word/document.xml"}});
}

std::string OpenXmlExporter::CreateDocumentRelationsContent() {
  // Styles, numbering and settings are always related with fixed ids and targets relative to the
  // word folder. Web settings and the notes follow the same conditions under which Export writes
  // those parts.
  std::vector<Relation> relations;
  relations.push_back({"RelStyle1", RelationType("styles"), "styles.xml"});
  if (WebSettingsDivisionId())
    relations.push_back({"RelWebSettings1", RelationType("webSettings"), "webSettings.xml"});
  relations.push_back({"RelNum1", RelationType("numbering"), "numbering.xml"});
  relations.push_back({"RelSettings1", RelationType("settings"), "settings.xml"});
  // After the fixed entries come the document part's picture relations from the bottom table, then
  // headers in creation order, then footers.
  for (const Relation& relation : imageStack_.front().relations) relations.push_back(relation);
  for (const Relation& relation : headerRelations_) relations.push_back(relation);
  for (const Relation& relation : footerRelations_) relations.push_back(relation);
  if (notesAllowed_ && !referencedFootNotes_.empty())
    relations.push_back({"RelFnt1", RelationType("footnotes"), "footnotes.xml"});
  if (notesAllowed_ && !referencedEndNotes_.empty())
    relations.push_back({"RelEnt1", RelationType("endnotes"), "endnotes.xml"});
  return CreateRelationsContent(relations);
}

std::string OpenXmlExporter::CreateContentTypesContent() {
  XmlWriter w;
  w.StartDocument();
  w.StartElement("Types");
  w.WriteAttribute("xmlns", kContentTypesNs);
  // Default entries cover extensions: "rels" is always present, then each picture extension used.
  auto defaultEntry = [&](std::string_view extension, std::string_view type) {
    w.StartElement("Default");
    w.WriteAttribute("Extension", extension);
    w.WriteAttribute("ContentType", type);
    w.EndElement();
  };
  defaultEntry("rels", "application/vnd.openxmlformats-package.relationships+xml");
  for (const auto& [extension, type] : usedContentTypes_) defaultEntry(extension, type);
  // Every .xml part this exporter writes gets an Override. The document, headers, footers, notes
  // and web settings collected theirs while being built; styles, settings and numbering are always
  // written, so they are added here.
  std::vector<std::pair<std::string, std::string>> overrides = overriddenContentTypes_;
  overrides.push_back({"/word/styles.xml", WordContentType("styles+xml")});
  overrides.push_back({"/word/settings.xml", WordContentType("settings+xml")});
  overrides.push_back({"/word/numbering.xml", WordContentType("numbering+xml")});
  for (const auto& [part, type] : overrides) {
    w.StartElement("Override");
    w.WriteAttribute("PartName", part);
    w.WriteAttribute("ContentType", type);
    w.EndElement();
  }
  w.EndElement();
  return w.Finish();
}

// --- Registration --------------------------------------------------------------------------------

const FileDialogFilter& OpenXmlDocumentExporter::Filter() const {
  // A single filter, built on first use, offers the "docx" extension.
  static const FileDialogFilter filter("Word Document", {"docx"});
  return filter;
}

// The stream receives the whole package, or its encrypted form, and true is returned whenever
// Export returns.
bool OpenXmlDocumentExporter::SaveDocument(DocumentModel& model, OutputStream& stream,
                                           DocumentExporterOptions& options) const {
  OpenXmlExporter exporter(&model, options);
  exporter.Export(stream);
  return true;
}

}  // namespace zeda::docx
