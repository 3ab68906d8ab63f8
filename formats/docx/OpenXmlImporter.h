// The WordprocessingML (DOCX) reader: a package of XML parts turned into a fresh document model.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/DocumentModelImporter.h"
#include "formats/FormatRegistry.h"
#include "formats/docx/Destination.h"
#include "formats/docx/OpenXmlPackage.h"
#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/formatting/TabFormatting.h"

namespace zeda {
struct ImageContent;
class Table;
class TableCell;
class Section;
enum class HeaderFooterType : uint8_t;
class TableStyle;
class NumberingList;
class AbstractNumberingList;
class ListLevel;
}  // namespace zeda

namespace zeda::docx {

class OpenXmlDocumentImporterOptions final : public DocumentImporterOptions {
 public:
  std::unique_ptr<DocumentImporterOptions> Clone() const override {
    return std::make_unique<OpenXmlDocumentImporterOptions>(*this);
  }
  DocumentFormat Format() const override { return DocumentFormat::OpenXml; }
  void Reset() override {
    DocumentImporterOptions::Reset();
    ignoreParseErrors_ = false;
  }
  void CopyFrom(const DocumentImporterOptions& other) override {
    DocumentImporterOptions::CopyFrom(other);
    if (auto* o = dynamic_cast<const OpenXmlDocumentImporterOptions*>(&other)) ignoreParseErrors_ = o->ignoreParseErrors_;
  }
  // A number that cannot be read gives the element's default instead of failing the load.
  bool IgnoreParseErrors() const noexcept { return ignoreParseErrors_; }
  void SetIgnoreParseErrors(bool value) { Set(ignoreParseErrors_, value, "IgnoreParseErrors"); }

 private:
  bool ignoreParseErrors_ = false;
};

// The registry's face of the format.
class OpenXmlDocumentImporter final : public IImporter {
 public:
  DocumentFormat Format() const override { return DocumentFormat::OpenXml; }
  const FileDialogFilter& Filter() const override;
  std::unique_ptr<DocumentImporterOptions> SetupLoading() const override {
    return std::make_unique<OpenXmlDocumentImporterOptions>();
  }
  // 0 unless the stream starts with "PK"; else the number of entries named "*.rels" or "*document.xml".
  int32_t Calculate(const InputStream& stream) const override;
  bool LoadDocument(DocumentModel& model, InputStream& stream, DocumentImporterOptions& options) const override;
};

class ImportOpenXmlFormat final : public ImportFileFormat {
 public:
  DocumentFormat GetDocumentFormat() const override { return DocumentFormat::OpenXml; }
  std::shared_ptr<IImporter> GetDocumentImporter() const override { return importer_; }

 private:
  std::shared_ptr<IImporter> importer_ = std::make_shared<OpenXmlDocumentImporter>();
};

// The damaged-file message of this format.
inline constexpr const char* kInvalidOpenXmlFile = "Invalid OpenXml file";

// --- Importer layers --------------------------------------------------------------------------

// The destination stack and the objects freed when the import ends.
class DestinationBasedImporter : public DocumentModelImporter {
 public:
  using DocumentModelImporter::DocumentModelImporter;
  ~DestinationBasedImporter() override;

 protected:
  void PushDestination(Destination* destination);
  void PopDestination(XmlReader& reader);
  void ClearDestinations(size_t depth);
  std::vector<Destination*> destinations_;
};

// Reading parts: the import loop and the value rules.
class DestinationAndXmlBasedImporter : public DestinationBasedImporter {
 public:
  using DestinationBasedImporter::DestinationBasedImporter;

  // Runs the loop over a part with `first` as the first destination. A fault in the XML ends the
  // part, keeps what was read and reports the document as damaged.
  void ImportContent(XmlReader& reader, Destination* first);

  // --- Values --------------------------------------------------------------------------------
  // On/off: "1", "on", "true" / "0", "off", "false"; other text fails the load. Absent: the default.
  bool GetOnOffValue(XmlReader& reader, std::string_view name, bool defaultValue,
                     XmlNamespace ns = XmlNamespace::WordMain) const;
  bool ConvertToBool(std::string_view value) const;
  // Integers, leniently (blanks, sign, 64-bit, decimals); absent gives `defaultValue`; unreadable text
  // fails the load unless the options ignore parse errors.
  int32_t GetIntegerValue(XmlReader& reader, std::string_view name, int32_t defaultValue,
                          XmlNamespace ns = XmlNamespace::WordMain) const;
  std::optional<int32_t> ParseInteger(std::string_view text) const;
  // The same in 64 bits, saturating beyond them; for values the model keeps in a range of its own.
  static std::optional<int64_t> ParseWideInteger(std::string_view text);
  int64_t GetWideIntegerValue(XmlReader& reader, std::string_view name, int64_t defaultValue) const;
  int32_t GetIntegerValue(std::optional<std::string_view> text, int32_t defaultValue) const;
  // Hexadecimal; absent or unreadable gives the default.
  int32_t GetHexValue(XmlReader& reader, std::string_view name, int32_t defaultValue) const;
  // "auto" and unreadable text give `defaultValue`; else opaque RRGGBB.
  uint32_t GetColorValue(XmlReader& reader, std::string_view name, uint32_t defaultValue) const;
  static std::optional<uint32_t> ParseColor(std::string_view text);
  static std::u16string ToUtf16(std::string_view text);
  std::u16string GetStringValue(XmlReader& reader, std::string_view name,
                                XmlNamespace ns = XmlNamespace::WordMain) const;
  [[noreturn]] void ThrowInvalidOpenXml() const;
  // The same message, then what was wrong ("Invalid OpenXml file: word/document.xml is empty").
  [[noreturn]] void ThrowInvalidOpenXml(const std::string& what) const;

 protected:
  std::string InvalidFileMessage() const override { return kInvalidOpenXmlFile; }
  // Progress is reported as the main part is read: its bytes consumed, scaled to the stream's.
  bool reportProgress_ = false;
  double progressScale_ = 1.0;
  bool IgnoreParseErrors() const;
};

// Filling piece tables: the input position, bookmarks, permissions, fields, tables, sections.
class EditorDestinationAndXmlBasedImporter : public DestinationAndXmlBasedImporter {
 public:
  using DestinationAndXmlBasedImporter::DestinationAndXmlBasedImporter;

  PieceTable* GetPieceTable() const { return pieceTables_.back()->GetPieceTable(); }
  ImportPieceTableInfo& GetPieceTableInfo() const { return *pieceTables_.back(); }
  ImportInputPosition& Position() const { return pieceTables_.back()->Position(); }
  void PushCurrentPieceTable(PieceTable* pieceTable);
  void PopCurrentPieceTable();

  Section* CurrentSection() const noexcept { return currentSection_; }
  void SetCurrentSection(Section* section) noexcept { currentSection_ = section; }

  // Text at the input position with the position's run formatting. Paragraph marks in the text
  // become line breaks.
  void InsertText(std::u16string_view text);
  void InsertText(std::string_view utf8);
  // Ends the paragraph at the position: the mark takes the paragraph-mark formatting, the paragraph
  // the position's paragraph formatting, style, tabs and numbering.
  void InsertParagraph();
  // Ends the paragraph with a section mark and starts a new section.
  void InsertSection();
  // A section starts from what the format assumes where the file says nothing; the model's defaults
  // unless a format has its own.
  virtual void ResetSection(Section& section);
  // The last paragraph of a finished piece table: its formatting from what the reader met last.
  void FixLastParagraph();
  void HideMarkAfterClosingTable(PieceTable& pieceTable, ParagraphIndex last);
  void InsertBookmarks();
  void InsertRangePermissions();
  void FixTables();
  void FixParagraphFramesInTables();

  // Permissions, collected by the file's ids in the piece table being read, like bookmarks.
  std::map<std::u16string, ImportRangePermissionInfo>& Permissions() { return GetPieceTableInfo().RangePermissions(); }

  // Fields.
  void BeginField(bool disableUpdate);
  void EndFieldCode();
  // The index of the field made; -1 when none was open.
  int32_t EndField();
  bool HasOpenField() const { return !GetPieceTableInfo().FieldInfoStack().empty(); }
  // Whether what is read now lies in the result of a table of contents.
  bool InTableOfContentsResult() const;

  // Tables: depth of nesting and the innermost cell being read (none outside tables).
  int32_t TableDepth() const noexcept { return tableDepth_; }
  bool IsInsideTable() const noexcept { return tableDepth_ > 0; }
  void BeginTable() noexcept { ++tableDepth_; }
  void EndTable() noexcept { --tableDepth_; }

  // Counts of content the reader leaves out, for the CLI's report.
  struct SkippedContent {
    int32_t drawings = 0;
    int32_t pictures = 0;
    int32_t objects = 0;
    int32_t comments = 0;
    int32_t altChunks = 0;
  };
  SkippedContent& Skipped() noexcept { return skipped_; }

  // Every paragraph the file describes costs it at least a few bytes of XML ("<p/>"), whatever
  // refers to it; more paragraphs than that means some structure is being multiplied, and the
  // import is refused rather than left to fill memory.
  static constexpr int64_t kBytesPerParagraph = 4;
  static constexpr int64_t kParagraphAllowance = 4096;
  int64_t ParagraphLimit() const noexcept { return kParagraphAllowance + partBytes_ / kBytesPerParagraph; }

 protected:
  // Raises the refusal when `count` more paragraphs would pass the bound.
  void CountParagraphs(int64_t count);
  // The inflated bytes of the parts read so far, each counted once.
  int64_t partBytes_ = 0;
  int64_t paragraphsMade_ = 0;
  std::vector<std::unique_ptr<ImportPieceTableInfo>> pieceTables_;
  Section* currentSection_ = nullptr;
  int32_t tableDepth_ = 0;
  SkippedContent skipped_;
  std::u16string textScratch_;

 private:
  void ApplyParagraphFormatting(Paragraph& paragraph, ImportInputPosition& position);
};

// Style, numbering and table bookkeeping.
struct OpenXmlStyleInfo {
  std::string styleId;
  std::string parentStyleId;
  std::string linkedStyleId;
  std::string nextStyleId;
  int32_t styleIndex = -1;
  int32_t numberingId = ImportInputPosition::kNotGiven;
  int32_t listLevelIndex = 0;
};

// Style ids to the model's style indices, for one kind of style.
struct StyleIdIndex {
  std::unordered_map<std::string, int32_t> byId;
  size_t indexed = 0;
};

struct OpenXmlAbstractNumberingInfo {
  std::string abstractNumberingListId;
  int32_t abstractNumberingIndex = -1;
};

struct OpenXmlListLevelOverride {
  int32_t levelIndex = 0;
  std::shared_ptr<ListLevel> overrideListLevel;
  bool overrideStart = false;
  int32_t newStart = 0;
};

struct OpenXmlNumberingListInfo {
  int32_t id = 0;
  std::string abstractNumberingListId;
  std::vector<OpenXmlListLevelOverride> levelOverrides;
  int32_t listIndex = -1;
};

class WordProcessingMLBaseImporter : public EditorDestinationAndXmlBasedImporter {
 public:
  using EditorDestinationAndXmlBasedImporter::EditorDestinationAndXmlBasedImporter;

  std::vector<OpenXmlStyleInfo>& ParagraphStyleInfos() { return paragraphStyleInfos_; }
  std::vector<OpenXmlStyleInfo>& CharacterStyleInfos() { return characterStyleInfos_; }
  std::vector<OpenXmlStyleInfo>& TableStyleInfos() { return tableStyleInfos_; }
  std::vector<OpenXmlStyleInfo>& TableCellStyleInfos() { return tableCellStyleInfos_; }
  std::vector<OpenXmlStyleInfo>& NumberingStyleInfos() { return numberingStyleInfos_; }
  std::vector<OpenXmlAbstractNumberingInfo>& AbstractListInfos() { return abstractListInfos_; }
  std::vector<OpenXmlNumberingListInfo>& ListInfos() { return listInfos_; }

  // The model style index the id was read into; -1 when unknown.
  int32_t LookupParagraphStyleIndex(std::string_view styleId) const;
  int32_t LookupCharacterStyleIndex(std::string_view styleId) const;
  int32_t LookupTableStyleIndex(std::string_view styleId) const;
  int32_t LookupTableCellStyleIndex(std::string_view styleId) const;
  int32_t LookupNumberingStyleIndex(std::string_view styleId) const;
  // The model numbering list made from the file's numId; -1 when there is none.
  int32_t LookupListIndexByNumId(int32_t numId) const;

  // The numbering style of that name, made when there is none.
  int32_t TakeNumberingStyle(const std::u16string& name);

  // "basedOn" chains longer than this are cut (see CreateStylesHierarchy).
  static constexpr int32_t kMaxStyleChainDepth = 64;

  bool defaultParagraphStyleProcessed_ = false;
  bool defaultCharacterStyleProcessed_ = false;
  bool defaultTableStyleProcessed_ = false;

  // After the styles part: parents, then links and next styles.
  void CreateStylesHierarchy();
  void LinkStyles();
  // After the numbering part: the numbering lists of the list infos.
  void CreateNumberingLists();
  // After all parts.
  void LinkParagraphStylesWithNumberingLists();
  void LinkNumberingListStyles();

 protected:
  std::vector<OpenXmlStyleInfo> paragraphStyleInfos_;
  std::vector<OpenXmlStyleInfo> characterStyleInfos_;
  std::vector<OpenXmlStyleInfo> tableStyleInfos_;
  std::vector<OpenXmlStyleInfo> tableCellStyleInfos_;
  std::vector<OpenXmlStyleInfo> numberingStyleInfos_;
  std::vector<OpenXmlAbstractNumberingInfo> abstractListInfos_;
  std::vector<OpenXmlNumberingListInfo> listInfos_;
  std::unordered_map<int32_t, int32_t> listIndexByNumId_;

 private:
  mutable StyleIdIndex paragraphStyleIds_;
  mutable StyleIdIndex characterStyleIds_;
  mutable StyleIdIndex tableStyleIds_;
  mutable StyleIdIndex tableCellStyleIds_;
  mutable StyleIdIndex numberingStyleIds_;
  std::unordered_map<std::u16string, int32_t> numberingStyleByName_;
  size_t numberingStylesIndexed_ = 0;
};

struct AltChunkInfo {
  std::string relationId;
  PieceTable* pieceTable = nullptr;
  DocumentLogPosition logPosition = 0;
};

class OpenXmlImporter final : public WordProcessingMLBaseImporter {
 public:
  OpenXmlImporter(DocumentModel* model, DocumentImporterOptions& options);
  ~OpenXmlImporter() override;

  // --- Package services -----------------------------------------------------------------------
  const std::string& DocumentRootFolder() const noexcept { return documentRootFolder_; }
  OpenXmlRelationCollection& CurrentRelations() { return relationsStack_.back(); }
  // The theme's Latin typefaces for headings and body text; empty when the package has no theme.
  const std::u16string& ThemeMajorFont() const noexcept { return themeMajorFont_; }
  const std::u16string& ThemeMinorFont() const noexcept { return themeMinorFont_; }
  const std::u16string& ThemeMajorEastAsiaFont() const noexcept { return themeMajorEastAsiaFont_; }
  const std::u16string& ThemeMinorEastAsiaFont() const noexcept { return themeMinorEastAsiaFont_; }
  // The part a relation of the current part leads to, resolved as the package does.
  std::string LookupRelationTargetById(const OpenXmlRelationCollection& relations, std::string_view id,
                                       std::string_view defaultFileName, std::string_view rootFolder) const;
  std::string LookupRelationTargetByType(const OpenXmlRelationCollection& relations, std::string_view typeName,
                                         std::string_view defaultFileName, std::string_view rootFolder) const;
  PackagePart GetPackageFile(std::string_view name);
  // The picture a relation of the current part embeds, read once per part; none when the part is
  // missing or empty.
  std::shared_ptr<const ImageContent> LookupImageByRelationId(std::string_view id);
  // Reads another part nested in the current one (a header, a footer): pushes its relationships.
  void PushPartContext(const std::string& partName);
  void PopPartContext();

  // Notes.
  int32_t RegisterFootNote(std::string_view id, int32_t noteIndex);
  int32_t RegisterEndNote(std::string_view id, int32_t noteIndex);
  // The model's index of the note the file calls `id`; -1 when none was read.
  int32_t LookupFootNote(std::string_view id) const;
  int32_t LookupEndNote(std::string_view id) const;
  // Inside a note being read: its kind and the self-reference runs waiting for its index.
  struct NoteContext {
    bool endNote = false;
    int32_t noteIndex = -1;
    std::vector<std::pair<PieceTable*, RunIndex>> selfReferences;
  };
  std::vector<NoteContext>& NoteContexts() { return noteContexts_; }

  void AddAltChunkInfo(AltChunkInfo info) { altChunkInfos_.push_back(std::move(info)); }

  // The model's header (or footer) read from the part a header or footer reference names. A part
  // is read once for each kind of page it serves; the sections naming it share the story.
  int32_t ImportHeaderFooter(std::string_view relationId, bool header, HeaderFooterType type);

 protected:
  void ImportCore(InputStream& stream) override;
  void ResetSection(Section& section) override;
  void SetDefaultPageMargins(Section& section);

 private:
  void ImportMainDocument(XmlReader& reader);
  void BeforeImportMainDocument();
  void ImportThemeFonts();
  void AfterImportMainDocument();
  // A secondary part found by relation type; skipped when missing or of another root element.
  bool ImportPart(std::string_view relationType, std::string_view defaultFileName, std::string_view rootElement,
                  Destination* (*factory)(OpenXmlImporter&));
  void InsertAltChunks();
  // The part and the index of its entry.
  PackagePart FindPackageFile(std::string_view name, int32_t& entry);

  // The package taken out of an encrypted container; the package reads from it.
  std::vector<uint8_t> decryptedPackage_;
  std::unique_ptr<OpenXmlPackage> package_;
  std::string documentRootFolder_;
  std::u16string themeMajorFont_;
  std::u16string themeMinorFont_;
  std::u16string themeMajorEastAsiaFont_;
  std::u16string themeMinorEastAsiaFont_;
  std::vector<OpenXmlRelationCollection> relationsStack_;
  std::vector<AltChunkInfo> altChunkInfos_;
  std::map<std::string, std::shared_ptr<const ImageContent>, std::less<>> images_;
  std::unordered_map<std::string, int32_t> footNotes_;
  std::unordered_map<std::string, int32_t> endNotes_;
  std::vector<NoteContext> noteContexts_;
  // Headers and footers by part, header or footer, and kind of page.
  std::map<std::tuple<std::string, bool, HeaderFooterType>, int32_t> headerFooterStories_;
  // Parts read so far, counted once each, for the paragraph bound.
  std::unordered_set<int32_t> countedParts_;
};

// Reads the root element of a part and positions the reader on it; false for an empty or malformed
// part.
bool ReadRootElement(XmlReader& reader);

}  // namespace zeda::docx
