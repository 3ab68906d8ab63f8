// The DOCX writer: the document walk turned into WordprocessingML parts inside a ZIP package.
//
// XmlBasedDocumentModelExporter  the current part's XML writer and the package the parts go into
// WordProcessingMLBaseExporter   every piece of WordprocessingML markup: body, properties, tables,
//                                styles, numbering
// OpenXmlExporter                the package: parts in their order, relationships, content types,
//                                settings, headers, footers, notes, pictures
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/DocumentModelExporter.h"
#include "formats/FormatRegistry.h"
#include "formats/docx/InternalZipArchive.h"
#include "formats/docx/XmlWriter.h"
#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/formatting/ParagraphFrameFormatting.h"

namespace zeda {
class TabFormattingInfo;
class BorderInfo;
class FootNoteInfo;
class TableProperties;
class TableRowProperties;
class TableCellProperties;
struct TablePropertiesInfo;
struct TableRowPropertiesInfo;
struct TableCellPropertiesInfo;
class AbstractNumberingList;
class ListLevel;
}  // namespace zeda

namespace zeda::docx {

class OpenXmlDocumentExporterOptions final : public DocumentExporterOptions {
 public:
  std::unique_ptr<DocumentExporterOptions> Clone() const override {
    return std::make_unique<OpenXmlDocumentExporterOptions>(*this);
  }
  DocumentFormat Format() const override { return DocumentFormat::OpenXml; }
  void Reset() override {
    DocumentExporterOptions::Reset();
    alternateImageFolder_ = false;
    limitBookmarkNameTo40Chars_ = true;
    limitStyleNameTo253Chars_ = true;
    allowAlternateStyleNames_ = false;
  }
  void CopyFrom(const DocumentExporterOptions& other) override {
    DocumentExporterOptions::CopyFrom(other);
    if (auto* o = dynamic_cast<const OpenXmlDocumentExporterOptions*>(&other)) {
      alternateImageFolder_ = o->alternateImageFolder_;
      limitBookmarkNameTo40Chars_ = o->limitBookmarkNameTo40Chars_;
      limitStyleNameTo253Chars_ = o->limitStyleNameTo253Chars_;
      allowAlternateStyleNames_ = o->allowAlternateStyleNames_;
    }
  }
  bool AlternateImageFolder() const noexcept { return alternateImageFolder_; }
  void SetAlternateImageFolder(bool value) { Set(alternateImageFolder_, value, "AlternateImageFolder"); }
  bool LimitBookmarkNameTo40Chars() const noexcept { return limitBookmarkNameTo40Chars_; }
  void SetLimitBookmarkNameTo40Chars(bool value) { Set(limitBookmarkNameTo40Chars_, value, "LimitBookmarkNameTo40Chars"); }
  bool LimitStyleNameTo253Chars() const noexcept { return limitStyleNameTo253Chars_; }
  void SetLimitStyleNameTo253Chars(bool value) { Set(limitStyleNameTo253Chars_, value, "LimitStyleNameTo253Chars"); }
  bool AllowAlternateStyleNames() const noexcept { return allowAlternateStyleNames_; }
  void SetAllowAlternateStyleNames(bool value) { Set(allowAlternateStyleNames_, value, "AllowAlternateStyleNames"); }

 private:
  bool alternateImageFolder_ = false;
  bool limitBookmarkNameTo40Chars_ = true;
  bool limitStyleNameTo253Chars_ = true;
  bool allowAlternateStyleNames_ = false;
};

// Spellings shared by every writer of the vocabulary.
std::string ColorText(uint32_t color);  // "ff0000"; "auto" for no colour
// Cuts a name to `limit` characters and makes it unique among `used` (which it joins): while the cut
// name is taken, it is cut shorter and 2, 3, ... appended, so the result still has `limit` characters.
std::u16string MakeUniqueLimitedName(const std::u16string& name, size_t limit, std::set<std::u16string>& used);

class XmlBasedDocumentModelExporter : public DocumentModelExporter {
 public:
  XmlBasedDocumentModelExporter(DocumentModel* documentModel, DocumentExporterOptions& options)
      : DocumentModelExporter(documentModel, options) {}

 protected:
  // The part being written; valid inside CreateXmlContent.
  XmlWriter& Writer() { return *writer_; }
  // Runs `write` against a fresh XML writer and returns the part's bytes. Nests: a header part is
  // made while the body is being written.
  template <typename F>
  std::string CreateXmlContent(F&& write) {
    XmlWriter writer;
    XmlWriter* outer = writer_;
    writer_ = &writer;
    struct Restore {
      XmlWriter*& slot;
      XmlWriter* outer;
      ~Restore() { slot = outer; }
    } restore{writer_, outer};
    writer.StartDocument();
    write();
    return writer.Finish();
  }
  void AddPackageContent(std::string_view entryName, std::string bytes) { package_.Add(entryName, std::move(bytes)); }
  InternalZipArchive& Package() { return package_; }

 private:
  XmlWriter* writer_ = nullptr;
  InternalZipArchive package_;
};

class WordProcessingMLBaseExporter : public XmlBasedDocumentModelExporter {
 public:
  WordProcessingMLBaseExporter(DocumentModel* documentModel, DocumentExporterOptions& options);

 protected:
  // Everything is written: hidden text keeps its flag, field codes go into instrText.
  bool ShouldExportHiddenText() const override { return true; }
  const OpenXmlDocumentExporterOptions* OpenXmlOptions() const { return openXmlOptions_; }

  // --- Values ----------------------------------------------------------------------------------
  void WriteWpBoolValue(std::string_view tag, bool value);
  void WriteWpIntValue(std::string_view tag, int64_t value);
  void WriteWpStringValue(std::string_view tag, std::string_view value);
  // "w" and "type" of a width; nothing for a Nil width of 0.
  void WriteWidth(std::string_view tag, int32_t value, int32_t unitType /* WidthUnitType */);
  void WriteBorder(std::string_view tag, const BorderInfo& border);
  void WriteShading(uint32_t backColor);  // "shd" val clear, fill colour or auto

  // --- Properties ------------------------------------------------------------------------------
  // "rPr" when anything is to be written; the style index is the run's character style.
  void WriteRunProperties(const CharacterFormattingBase& formatting, int32_t characterStyleIndex);
  bool HasRunProperties(const CharacterFormattingBase& formatting, int32_t characterStyleIndex) const;
  void WriteRunPropertiesContent(const CharacterFormattingBase& formatting);
  // The children of "pPr" for a formatting record, in schema order, framed by what the caller adds
  // (style, numbering, tabs, the mark's run properties, the section).
  struct ParagraphPropertiesParts {
    int32_t styleIndex = 0;
    const ParagraphFormattingBase* formatting = nullptr;
    const TabFormattingInfo* tabs = nullptr;
    // Numbering: listIndex -1 writes nothing, -2 writes numId 0.
    int32_t listIndex = -1;
    int32_t listLevel = 0;
    bool writeNumberingWithoutLevel = false;  // a style's numPr holds numId only
    const CharacterFormattingBase* markFormatting = nullptr;
    int32_t markStyleIndex = 0;
    const Section* section = nullptr;
    const ParagraphFrameFormattingInfo* frame = nullptr;
    // The web-settings division every body paragraph names when the web body has margins.
    std::optional<int32_t> webDivisionId;
  };
  void WriteParagraphProperties(const ParagraphPropertiesParts& parts);
  void WriteFrameProperties(const ParagraphFrameFormattingInfo& frame);
  bool HasParagraphProperties(const ParagraphPropertiesParts& parts) const;
  // The number paragraphs and the web-settings part share; none when the web body has no margins.
  std::optional<int32_t> WebSettingsDivisionId() const;
  void WriteTabs(const TabFormattingInfo& tabs);

  // --- Body ------------------------------------------------------------------------------------
  void ExportParagraph(ParagraphIndex paragraphIndex) override;
  void ExportTextRun(const TextRun& run) override;
  void ExportFieldCodeStartRun(const FieldCodeStartRun& run) override;
  void ExportFieldCodeEndRun(const FieldCodeEndRun& run) override;
  void ExportFieldResultEndRun(const FieldResultEndRun& run) override;
  void ExportFootNoteRun(const FootNoteRun& run, const NoteExportInfo& info) override;
  void ExportEndNoteRun(const EndNoteRun& run, const NoteExportInfo& info) override;
  void ExportBookmarkStart(const Bookmark& bookmark) override;
  void ExportBookmarkEnd(const Bookmark& bookmark) override;
  void ExportRangePermissionStart(const RangePermission& permission) override;
  void ExportRangePermissionEnd(const RangePermission& permission) override;
  void ExportInlinePictureRun(const InlinePictureRun& run) override;
  void ExportSeparatorTextRun(const SeparatorTextRun& run) override;
  // The piece table's content as "p" and "tbl" elements.
  void ExportPieceTableContent(PieceTable* pieceTable);

  void StartRun(const TextRunBase& run);
  void EndRun() { Writer().EndElement(); }
  void WriteFieldChar(const TextRunBase& run, std::string_view type, const class Field* field);
  // Text split at tabs and breaks into "t"/"instrText", "tab" and "br".
  void WriteRunText(std::u16string_view text);
  void WriteTextElement(std::u16string_view text);

  // Whether the section properties of this paragraph's section go into its "pPr".
  bool ParagraphEndsSection(ParagraphIndex paragraphIndex) const;
  // "sectPr" with its references, properties and columns.
  void WriteSectionProperties(const Section& section);
  // "footnotePr" / "endnotePr" with the children in which `info` differs from either reference;
  // nothing at all when it differs from neither.
  void WriteNoteProperties(std::string_view tag, const FootNoteInfo& info, const FootNoteInfo& reference,
                           const FootNoteInfo& inherited);
  virtual void WriteSectionHeaderFooterReferences(const Section&) {}
  virtual void WritePictureDrawing(const InlinePictureRun& run) = 0;
  virtual void WriteNoteReference(bool endNote, int32_t noteIndex) = 0;

  // --- Tables ----------------------------------------------------------------------------------
  void ExportTableStart(const Table& table) override;
  void ExportTableEnd(const Table& table) override;
  void ExportRowStart(const TableRow& row) override;
  void ExportRowEnd(const TableRow& row) override;
  void ExportCellStart(const TableCell& cell) override;
  void ExportCellEnd(const TableCell& cell) override;
  void WriteTableProperties(const Table& table);
  void WriteTablePropertiesContent(const TableProperties& properties, bool exception);
  void WriteTableRowProperties(const TableRow& row);
  void WriteTableCellProperties(const TableCell& cell);
  // The children of "trPr" and "tcPr" alone, for table styles and their conditional formats too.
  void WriteTableRowPropertiesContent(const TableRowProperties& properties);
  void WriteTableCellPropertiesContent(const TableCellProperties& properties);
  // The same over the records, for tables, rows and cells reached through const references.
  void WriteTablePropertiesContent(const TablePropertiesInfo& info, bool exception);
  void WriteTableRowPropertiesContent(const TableRowPropertiesInfo& info);
  void WriteTableCellPropertiesContent(const TableCellPropertiesInfo& info);
  // "tblGrid" with the grid columns' widths where the table's widths give them.
  void WriteTableGrid(const Table& table);

  // --- Styles and numbering parts ----------------------------------------------------------------
  void ExportStylesContent();
  void ExportNumberingContent();
  std::u16string StyleName(const std::u16string& name);

  const OpenXmlDocumentExporterOptions* openXmlOptions_ = nullptr;
  std::set<std::u16string> bookmarkNames_;
  std::set<std::u16string> styleNames_;
  std::map<const Bookmark*, std::u16string> exportedBookmarkNames_;
  int32_t fieldCodeDepth_ = 0;
  int32_t rangePermissionCounter_ = 0;
  std::map<const RangePermission*, int32_t> rangePermissionIds_;
  bool sectionsAllowed_ = true;
  bool notesAllowed_ = true;
  bool headersFootersAllowed_ = true;
  bool numberingAllowed_ = true;
  // The note whose own text is being written, for its self-reference.
  int32_t currentNoteIndex_ = -1;
  bool currentNoteIsEndNote_ = false;
  bool inParagraph_ = false;
};

class OpenXmlExporter final : public WordProcessingMLBaseExporter {
 public:
  OpenXmlExporter(DocumentModel* documentModel, DocumentExporterOptions& options);
  // The whole package into the stream.
  void Export(OutputStream& stream);

 protected:
  void Export() override;
  void ExportSectionHeadersFooters(const Section& section) override;
  void WriteSectionHeaderFooterReferences(const Section& section) override;
  void WritePictureDrawing(const InlinePictureRun& run) override;
  void WriteNoteReference(bool endNote, int32_t noteIndex) override;

 private:
  struct HeaderFooterReference {
    bool header;
    HeaderFooterType type;
    std::string id;
  };
  struct Relation {
    std::string id;
    std::string type;
    std::string target;
  };
  // The pictures of one part: image bytes → relationship id, and the part's relationships.
  struct ImageTable {
    std::map<const ImageContent*, std::string> exported;
    std::vector<Relation> relations;
  };

  std::string CreateDocumentContent();
  std::string CreateSettingsContent();
  std::string CreateWebSettingsContent();
  void WriteDocumentProtection();
  std::string CreateNotesContent(bool endNotes);
  std::string CreateContentTypesContent();
  std::string CreatePackageRelationsContent();
  std::string CreateDocumentRelationsContent();
  static std::string CreateRelationsContent(const std::vector<Relation>& relations);
  void WriteRootNamespaces();
  // Writes a header or footer part with its relationships; returns its relationship id. Without a
  // story the part holds one empty paragraph.
  std::string ExportHeaderFooterPart(PieceTable* pieceTable, bool header);
  std::string RegisterImage(const ImageContent& image);

  std::string documentRelationId_;
  int32_t imageCounter_ = 0;
  int32_t headerCounter_ = 0;
  int32_t footerCounter_ = 0;
  int32_t drawingElementId_ = 0;
  std::vector<ImageTable> imageStack_;
  std::vector<Relation> headerRelations_;
  std::vector<Relation> footerRelations_;
  std::vector<std::pair<std::string, std::string>> usedContentTypes_;
  std::vector<std::pair<std::string, std::string>> overriddenContentTypes_;
  std::set<int32_t> referencedFootNotes_;
  std::set<int32_t> referencedEndNotes_;
  // Written when the section starts, referred to from its properties when it ends.
  std::map<const Section*, std::vector<HeaderFooterReference>> sectionReferences_;
  // The relation of each header or footer story already written (-1: the empty one), by header or
  // footer and index, so that sections apart from each other name one part instead of copies.
  std::map<std::pair<bool, int32_t>, std::string> writtenHeaderFooterParts_;
};

class OpenXmlDocumentExporter final : public IExporter {
 public:
  DocumentFormat Format() const override { return DocumentFormat::OpenXml; }
  const FileDialogFilter& Filter() const override;
  std::unique_ptr<DocumentExporterOptions> SetupSaving() const override {
    return std::make_unique<OpenXmlDocumentExporterOptions>();
  }
  bool SaveDocument(DocumentModel& model, OutputStream& stream, DocumentExporterOptions& options) const override;
  bool SupportsEncryption() const override { return true; }
};

class ExportOpenXmlFormat final : public ExportFileFormat {
 public:
  DocumentFormat GetDocumentFormat() const override { return DocumentFormat::OpenXml; }
  std::shared_ptr<IExporter> GetDocumentExporter() const override { return exporter_; }

 private:
  std::shared_ptr<IExporter> exporter_ = std::make_shared<OpenXmlDocumentExporter>();
};

}  // namespace zeda::docx
