// The document: its content types and piece tables, sections, formatting caches, history and
// options, and the update machinery that batches every change and publishes it once.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/core/ChangeActions.h"
#include "model/document/ContentType.h"
#include "model/document/DeferredChanges.h"
#include "model/document/DocumentCapabilities.h"
#include "model/document/DocumentFormat.h"
#include "model/history/History.h"
#include "model/document/ImportExportOptions.h"
#include "model/fields/FieldValue.h"
#include "model/formatting/UnitConverter.h"
#include "model/text/LastInsertedRunInfo.h"
#include "model/core/MulticastEvent.h"
#include "model/core/ServiceManager.h"
#include "model/protection/DocumentProtection.h"
#include "model/sections/Section.h"
#include "model/text/StructureListener.h"

namespace zeda {
namespace platform {
class IFontCoverage;
}

class PieceTable;
class DocumentCache;
class CharacterProperties;
class ParagraphProperties;
class CharacterStyleCollection;
class ParagraphStyleCollection;
class StyleLinkManager;
class SectionPropertyModifierBase;
class AbstractNumberingList;
class NumberingList;
class TableProperties;
class TableRowProperties;
class TableCellProperties;
class TableStyleCollection;
class TableCellStyleCollection;
class DocumentVariableCollection;
struct CalculateDocumentVariableEventArgs;

// What the document says about itself beside its content (statistics a writer stored).
struct ExtendedDocumentProperties {
  int32_t pages = 0;
  int32_t words = 0;
  int32_t characters = 0;
};

struct DocumentProperties {
  int32_t defaultTabWidth = 720;  // twips
  bool hyphenateDocument = false;
  bool differentOddAndEvenPages = false;
  uint32_t pageBackColor = 0;  // 0: none
  bool displayBackgroundShape = false;
  // Automatic paragraph spacing follows web pages (14 points); off, paragraphs keep their own.
  bool htmlParagraphAutoSpacing = true;
  enum class UpdateDocVariablesBeforePrint : uint8_t { Auto, Always, Never } updateDocVariablesBeforePrint =
      UpdateDocVariablesBeforePrint::Auto;
};

// The divisions a web page saved by a word processor records for itself. Only the HTML writer
// uses them (the body division's margins become the page body's); the DOCX reader and writer keep
// them so they survive a round trip.
struct WebSettingsDivision {
  int32_t id = -1;
  bool bodyDiv = false;
  int32_t marginLeft = 0;  // twips, as stored
  int32_t marginRight = 0;
  int32_t marginTop = 0;
  int32_t marginBottom = 0;
  bool HasMargins() const noexcept {
    return marginLeft != 0 || marginRight != 0 || marginTop != 0 || marginBottom != 0;
  }
  bool operator==(const WebSettingsDivision&) const = default;
};

struct WebSettings {
  std::vector<WebSettingsDivision> divisions;
  // The division that stands for the page body, when one is marked so.
  const WebSettingsDivision* BodyDivision() const noexcept {
    for (const auto& division : divisions)
      if (division.bodyDiv) return &division;
    return nullptr;
  }
  bool HasBodyMargins() const noexcept {
    const WebSettingsDivision* body = BodyDivision();
    return body != nullptr && body->HasMargins();
  }
};

// Whether formatting marks and hidden text are shown. Auto follows the "show all" switch.
enum class FormattingMarkVisibility : uint8_t { Auto, Visible, Hidden };

struct FormattingMarkVisibilityOptions {
  FormattingMarkVisibility hiddenText = FormattingMarkVisibility::Auto;
  bool showHiddenText = false;  // the "show all" switch
  bool ShowsHiddenText() const noexcept {
    return hiddenText == FormattingMarkVisibility::Visible ||
           (hiddenText == FormattingMarkVisibility::Auto && showHiddenText);
  }
};

struct BookmarkOptions {
  bool allowNameResolution = false;
};

struct EditingOptions {
  bool mergeParagraphsContent = true;
  bool mergeUseFirstParagraphStyle = true;
};

struct BehaviorOptions {
  bool useFontSubstitution = true;
  bool allowCreateNew = true;
  bool allowOpen = true;
  bool allowSave = true;
  bool allowSaveAs = true;
};

// Arguments of the end-of-update event: the accumulated actions and range.
struct DocumentUpdateCompleteEventArgs {
  const DocumentModelDeferredChanges* deferredChanges;
};

class DocumentModel {
 public:
  DocumentModel();
  ~DocumentModel();
  DocumentModel(const DocumentModel&) = delete;
  DocumentModel& operator=(const DocumentModel&) = delete;

  // --- Content ---------------------------------------------------------------------------------
  PieceTable* MainPieceTable() const noexcept;
  PieceTable* ActivePieceTable() const noexcept { return activePieceTable_; }
  SectionIndex ActiveSectionIndex() const noexcept { return activeSectionIndex_; }
  // A section may not be given with the main piece table; a header or footer piece table must
  // belong to the section given.
  void SetActivePieceTable(PieceTable* pieceTable, Section* section = nullptr);
  // The main piece table, then for each section its headers and footers (first, odd, even; a shared
  // one once), then footnotes, endnotes and comments. Unreferenced stories (a header no section
  // holds, a note no reference points at) only when asked for.
  std::vector<PieceTable*> GetPieceTables(bool includeUnreferenced) const;
  // The stories beside the main text, each owning its piece table. Sections refer to headers and
  // footers by index, reference runs to notes by index.
  const std::vector<std::unique_ptr<SectionHeader>>& Headers() const noexcept { return headers_; }
  const std::vector<std::unique_ptr<SectionFooter>>& Footers() const noexcept { return footers_; }
  const std::vector<std::unique_ptr<FootNote>>& FootNotes() const noexcept { return footNotes_; }
  const std::vector<std::unique_ptr<EndNote>>& EndNotes() const noexcept { return endNotes_; }
  const std::vector<std::unique_ptr<CommentContentType>>& Comments() const noexcept { return comments_; }
  // Which notes a reference run of the main text points at, by index in their lists: one walk over
  // the main text for all of them.
  struct NoteReferences {
    std::vector<bool> footNotes;
    std::vector<bool> endNotes;
  };
  NoteReferences GetNoteReferences() const;
  // Each returns the new object's index in its list.
  int32_t AddHeader(HeaderFooterType type);
  int32_t AddFooter(HeaderFooterType type);
  int32_t AddFootNote();
  int32_t AddEndNote();
  int32_t AddComment();
  // Inserts a section break at the position of the main text in one undoable step: a paragraph
  // ending with a section mark, then the split of the section holding it. Returns the index of the
  // section that begins after the mark.
  SectionIndex InsertSection(DocumentLogPosition logPosition);
  // A new note with an empty story and its reference run at the position of the main text, in one
  // undoable step; the note's index. Nothing (-1) when notes are switched off.
  int32_t InsertFootNote(DocumentLogPosition logPosition);
  int32_t InsertEndNote(DocumentLogPosition logPosition);
  // Hands every section from the one holding `logPositionStart` to the one holding the range's last
  // character to the modifier, in one undoable step.
  void ApplySectionFormatting(DocumentLogPosition logPositionStart, int32_t length,
                              const SectionPropertyModifierBase& modifier);
  SectionCollection& Sections() noexcept { return sections_; }
  const SectionCollection& Sections() const noexcept { return sections_; }
  // Empty main piece table, one section, no non-empty header or footer.
  bool IsEmpty() const;

  // --- Numbering lists ---------------------------------------------------------------------------
  // Appended and never removed while the document lives (an abstract list can be marked deleted).
  const std::vector<std::unique_ptr<AbstractNumberingList>>& AbstractNumberingLists() const noexcept {
    return abstractNumberingLists_;
  }
  const std::vector<std::unique_ptr<NumberingList>>& NumberingLists() const noexcept { return numberingLists_; }
  // A numbering list style is a name for one numbering list.
  struct NumberingListStyle {
    std::u16string name;
    int32_t numberingListIndex = -1;
  };
  std::vector<NumberingListStyle>& NumberingListStyles() noexcept { return numberingListStyles_; }
  const std::vector<NumberingListStyle>& NumberingListStyles() const noexcept { return numberingListStyles_; }
  // Readers fill a new document's lists without history; each returns the new index.
  int32_t AddAbstractNumberingList(std::unique_ptr<AbstractNumberingList> list);
  int32_t AddNumberingList(std::unique_ptr<NumberingList> list);
  // The same as one undoable step.
  int32_t AddAbstractNumberingListUsingHistory(std::unique_ptr<AbstractNumberingList> list);
  int32_t AddNumberingListUsingHistory(std::unique_ptr<NumberingList> list);
  // A list or a level changed: every story counts its numbers again and every paragraph resolves its
  // formatting again.
  void OnNumberingListsChanged();

  // --- Updates ---------------------------------------------------------------------------------
  void BeginUpdate();
  void EndUpdate();
  void CancelUpdate();
  bool IsUpdateLocked() const noexcept { return updateLevel_ > 0; }
  bool IsUpdateLockedOrOverlapped() const noexcept { return updateLevel_ > 0 || inUpdateCallback_; }
  DocumentModelDeferredChanges* DeferredChanges() const noexcept { return deferredChanges_.get(); }
  void ApplyChanges(PieceTable* pieceTable, DocumentModelChangeType changeType, RunIndex startRunIndex,
                    RunIndex endRunIndex);
  void ApplyChangesCore(PieceTable* pieceTable, DocumentModelChangeActions actions, RunIndex startRunIndex,
                        RunIndex endRunIndex);
  void SuppressPerformLayout() noexcept { ++suppressPerformLayoutCount_; }
  void ResumePerformLayout() noexcept { --suppressPerformLayoutCount_; }
  bool IsLayoutSuppressed() const noexcept { return suppressPerformLayoutCount_ > 0; }

  // --- Loading ---------------------------------------------------------------------------------
  void BeginSetContent();
  // With `updateFields`, the fields whose results depend on the moment of loading (dates, page
  // numbers, symbols, hyperlinks) are refreshed as the options say, without history.
  void EndSetContent(DocumentModelChangeType changeType, bool updateFields,
                     const FieldUpdateOnLoadOptions& fieldUpdateOptions = {});
  bool IsSetContentMode() const noexcept { return isSetContentMode_; }
  // Ends a load that failed: whatever was read is dropped and the document ends as a clean empty
  // one, out of the loading mode and the update. Nothing happens outside a load.
  void AbandonSetContent();
  void ClearDocument();
  // The importers' report of a damaged file; the partly read document stays.
  void RaiseInvalidFormatException(std::exception_ptr exception) { onInvalidFormatException_.Raise(exception); }

  // --- History ---------------------------------------------------------------------------------
  DocumentHistory& History() noexcept { return *history_; }
  bool Modified() const { return history_->Modified(); }
  void SetModified(bool value) { history_->SetModified(value); }
  void Undo() { history_->Undo(); }
  void Redo() { history_->Redo(); }
  // The run typed last; see the text inserter.
  zeda::LastInsertedRunInfo& GetLastInsertedRunInfo() noexcept { return lastInsertedRunInfo_; }
  // Ends typing into the last inserted run: the next typed text starts a run and an item of its own.
  void ResetMerging() noexcept { lastInsertedRunInfo_.Reset(); }

  // --- Structure notifications -----------------------------------------------------------------
  // Receives a piece table's notifications after its own dependents.
  IDocumentModelStructureChangedListener& StructureListener() noexcept;
  // Further listeners (selection, search context, tests), notified after the deferred changes.
  void AddStructureListener(IDocumentModelStructureChangedListener* listener);
  void RemoveStructureListener(IDocumentModelStructureChangedListener* listener);
  bool ForceNotifyStructureChanged() const noexcept { return forceNotifyStructureChanged_; }
  void SetForceNotifyStructureChanged(bool value) noexcept { forceNotifyStructureChanged_ = value; }

  // --- Protection (protection/Protection.cpp) ---------------------------------------------------
  // Undoable, over the document cache's protection record; recreated at every clear.
  DocumentProtectionProperties& ProtectionProperties() noexcept { return *protectionProperties_; }
  const DocumentProtectionProperties& ProtectionProperties() const noexcept { return *protectionProperties_; }
  int32_t ProtectionPropertiesIndex() const noexcept { return protectionPropertiesIndex_; }
  void SetProtectionPropertiesIndex(int32_t index) noexcept { protectionPropertiesIndex_ = index; }
  // Protection is enforced and read-only.
  bool GetIsDocumentProtectionEnabled() const;
  // In one update: protection on, read-only; with a password its salted hash (SHA-1, 100000
  // rounds, a new 16-byte salt), its legacy key and its SHA-1; without one, no hashes.
  void EnforceDocumentProtection(std::u16string_view password);
  // Protection off when the password is accepted; the stored hashes stay.
  bool RemoveDocumentProtection(std::u16string_view password);
  void ForceRemoveDocumentProtection();
  // Against the hash the document's current format (the save options') stores; a document without a
  // stored hash accepts every password. A stored algorithm that is no supported hash raises "Unsupported hash algorithm
  // (Code: %d).".
  bool CheckDocumentProtectionPassword(std::u16string_view password) const;
  zeda::AuthenticationOptions& AuthenticationOptions() noexcept { return authenticationOptions_; }
  const zeda::AuthenticationOptions& AuthenticationOptions() const noexcept { return authenticationOptions_; }
  zeda::RangePermissionOptions& RangePermissionOptions() noexcept { return rangePermissionOptions_; }

  // --- Bookmarks -------------------------------------------------------------------------------
  std::u16string ValidateBookmarkName(PieceTable* pieceTable, std::u16string_view name) const;

  // --- Options and properties --------------------------------------------------------------------
  DocumentCapabilitiesOptions& DocumentCapabilities() noexcept { return documentCapabilities_; }
  const DocumentCapabilitiesOptions& DocumentCapabilities() const noexcept { return documentCapabilities_; }
  zeda::DocumentImportOptions& DocumentImportOptions() noexcept { return documentImportOptions_; }
  zeda::DocumentExportOptions& DocumentExportOptions() noexcept { return documentExportOptions_; }
  zeda::DocumentSaveOptions& DocumentSaveOptions() noexcept { return documentSaveOptions_; }
  zeda::BookmarkOptions& BookmarkOptions() noexcept { return bookmarkOptions_; }
  zeda::EditingOptions& EditingOptions() noexcept { return editingOptions_; }
  zeda::BehaviorOptions& BehaviorOptions() noexcept { return behaviorOptions_; }
  zeda::DocumentProperties& DocumentProperties() noexcept { return documentProperties_; }
  const zeda::DocumentProperties& DocumentProperties() const noexcept { return documentProperties_; }
  const std::string& DocumentFileName() const noexcept { return documentFileName_; }
  void SetDocumentFileName(std::string value) { documentFileName_ = std::move(value); }
  DocumentFormat GetDocumentFormat() const noexcept { return documentFormat_; }
  void SetDocumentFormat(DocumentFormat value) noexcept { documentFormat_ = value; }
  DocumentEncryptionProperties& EncryptionProperties() noexcept { return encryptionProperties_; }
  const DocumentEncryptionProperties& EncryptionProperties() const noexcept { return encryptionProperties_; }
  zeda::FormattingMarkVisibilityOptions& FormattingMarkVisibilityOptions() noexcept { return formattingMarkVisibility_; }
  const zeda::FormattingMarkVisibilityOptions& FormattingMarkVisibilityOptions() const noexcept {
    return formattingMarkVisibility_;
  }
  // Import and export managers, progress indication and other services of the layers above.
  ServiceManager& Services() noexcept { return services_; }
  const ServiceManager& Services() const noexcept { return services_; }
  char16_t NumberDecimalSeparator() const noexcept { return numberDecimalSeparator_; }
  char16_t NumberGroupSeparator() const noexcept { return numberGroupSeparator_; }

  // --- Units ------------------------------------------------------------------------------------
  // Every stored length is in twips; the layout works in its own unit, 1/300 inch unless the
  // editing surface switches to screen pixels. Changing the unit (or the screen resolution while in
  // pixels) rebuilds the converters and raises onLayoutUnitChanged_, after which every measurement
  // in the old unit is void.
  DocumentLayoutUnit LayoutUnit() const noexcept { return layoutUnit_; }
  void SetLayoutUnit(DocumentLayoutUnit unit);
  float ScreenDpi() const noexcept { return screenDpi_; }
  // A resolution that is not a positive number raises an argument error naming "dpi".
  void SetScreenDpi(float dpi);
  const DocumentModelUnitToLayoutUnitConverter& LayoutUnitConverter() const noexcept { return *layoutUnitConverter_; }
  // Twips to 1/300 inch whatever the layout unit, for what is measured in that unit on every screen.
  const DocumentModelUnitToLayoutUnitConverter& ToDocumentLayoutUnitConverter() const noexcept {
    return *toDocumentLayoutUnitConverter_;
  }
  MulticastEvent<> onLayoutUnitChanged_;

  // --- Fonts -------------------------------------------------------------------------------------
  // What the installed fonts cover; the system's fonts unless a test gives its own answers. Asked
  // only when a run holds text beyond ASCII, which every text font is taken to cover.
  platform::IFontCoverage& FontCoverage();
  void SetFontCoverage(std::shared_ptr<platform::IFontCoverage> coverage) { fontCoverage_ = std::move(coverage); }
  // Splits the text runs of `runIndices` wherever their font lacks a character and another installed
  // font has it, giving each such stretch that font (when font substitution is on).
  void SplitRunsByCharset(PieceTable* pieceTable, const std::set<RunIndex>& runIndices);
  void SplitAllRunsByCharset(PieceTable* pieceTable);
  // Marks a run for that split at the end of the open update, without publishing any change action
  // (inserted text reports its own); nothing while loading, which splits everything at its end.
  void RequestRunSplitByCharset(PieceTable* pieceTable, RunIndex runIndex);

  // --- Formatting and styles -------------------------------------------------------------------
  // Recreated at every clear, so references must not outlive a ClearDocument.
  DocumentCache& Cache() noexcept { return *cache_; }
  const DocumentCache& Cache() const noexcept { return *cache_; }
  CharacterStyleCollection& CharacterStyles() noexcept { return *characterStyles_; }
  const CharacterStyleCollection& CharacterStyles() const noexcept { return *characterStyles_; }
  ParagraphStyleCollection& ParagraphStyles() noexcept { return *paragraphStyles_; }
  const ParagraphStyleCollection& ParagraphStyles() const noexcept { return *paragraphStyles_; }
  zeda::StyleLinkManager& StyleLinkManager() noexcept { return *styleLinkManager_; }
  const zeda::StyleLinkManager& StyleLinkManager() const noexcept { return *styleLinkManager_; }
  // Start at formatting index 1: every property set to the cache default.
  CharacterProperties& DefaultCharacterProperties() noexcept { return *defaultCharacterProperties_; }
  const CharacterProperties& DefaultCharacterProperties() const noexcept { return *defaultCharacterProperties_; }
  ParagraphProperties& DefaultParagraphProperties() noexcept { return *defaultParagraphProperties_; }
  const ParagraphProperties& DefaultParagraphProperties() const noexcept { return *defaultParagraphProperties_; }
  // Forgets the resolved formatting of every run and paragraph (a style or a default changed).
  void ResetMergedFormattingCaches();
  TableStyleCollection& TableStyles() noexcept { return *tableStyles_; }
  const TableStyleCollection& TableStyles() const noexcept { return *tableStyles_; }
  TableCellStyleCollection& TableCellStyles() noexcept { return *tableCellStyles_; }
  const TableCellStyleCollection& TableCellStyles() const noexcept { return *tableCellStyles_; }
  // The last source of every table, row and cell value.
  TableProperties& DefaultTableProperties() noexcept { return *defaultTableProperties_; }
  TableRowProperties& DefaultTableRowProperties() noexcept { return *defaultTableRowProperties_; }
  TableCellProperties& DefaultTableCellProperties() noexcept { return *defaultTableCellProperties_; }

  // --- Fields ------------------------------------------------------------------------------------
  zeda::FieldOptions& FieldOptions() noexcept { return fieldOptions_; }
  const zeda::FieldOptions& FieldOptions() const noexcept { return fieldOptions_; }
  DocumentVariableCollection& Variables() noexcept { return *variables_; }
  const DocumentVariableCollection& Variables() const noexcept { return *variables_; }
  // The value of a document variable: a handler of onCalculateDocumentVariable_ may answer;
  // otherwise the stored value, or the empty value for an unknown name.
  FieldRawValue GetVariableValue(const std::u16string& name, const std::vector<std::u16string>& arguments);
  ExtendedDocumentProperties& ExtendedProperties() noexcept { return extendedProperties_; }
  zeda::WebSettings& HtmlSettings() noexcept { return htmlSettings_; }
  const zeda::WebSettings& HtmlSettings() const noexcept { return htmlSettings_; }
  const ExtendedDocumentProperties& ExtendedProperties() const noexcept { return extendedProperties_; }
  MailMergeDataMode GetMailMergeDataMode() const noexcept { return mailMergeDataMode_; }
  void SetMailMergeDataMode(MailMergeDataMode mode) noexcept { mailMergeDataMode_ = mode; }
  // Every story's top-level fields, in one update; a load-time update follows the options given.
  void UpdateFields(UpdateFieldOperationType updateType, const FieldUpdateOnLoadOptions* options = nullptr);
  // Every field of every story shows its code (or its result), in one update.
  void ToggleAllFieldCodes(bool showCodes);
  // A new empty document for a field's rich result, with this document's field options.
  std::unique_ptr<DocumentModel> GetFieldResultModel() const;
  bool IsFieldResultModel() const noexcept { return fieldResultModel_; }

  // --- Events ----------------------------------------------------------------------------------
  MulticastEvent<CalculateDocumentVariableEventArgs&> onCalculateDocumentVariable_;
  MulticastEvent<> onBeginDocumentUpdate_;
  MulticastEvent<const DocumentUpdateCompleteEventArgs&> onBeforeEndDocumentUpdate_;
  MulticastEvent<const DocumentUpdateCompleteEventArgs&> onEndDocumentUpdate_;
  MulticastEvent<const DocumentUpdateCompleteEventArgs&> onAfterEndDocumentUpdate_;
  MulticastEvent<> onModifiedChanged_;
  MulticastEvent<> onInnerContentChanged_;
  MulticastEvent<> onContentChanged_;
  MulticastEvent<> onInnerDocumentCleared_;
  MulticastEvent<> onDocumentCleared_;
  MulticastEvent<std::exception_ptr> onInvalidFormatException_;
  MulticastEvent<DocumentFormat, DocumentImporterOptions&> onBeforeImport_;
  MulticastEvent<DocumentFormat, DocumentExporterOptions&> onBeforeExport_;
  MulticastEvent<DocumentFormat, DocumentExporterOptions&> onAfterExport_;
  MulticastEvent<> onPageBackgroundChanged_;
  // At the end of an update that changed the protection settings.
  MulticastEvent<> onDocumentProtectionChanged_;
  // An encrypted file being opened needs a password.
  MulticastEvent<EncryptionPasswordQueryEventArgs&> onEncryptionPasswordQuery_;
  // The index of the section inserted or removed (the split, the deletion of its mark, their undo).
  MulticastEvent<SectionIndex> onSectionInserted_;
  MulticastEvent<SectionIndex> onSectionRemoved_;

 private:
  class StructureForwarder;
  friend class StructureForwarder;

  void ClearDocumentCore();
  // Ends a load that cannot finish normally: normal history back, loading mode and update closed.
  void LeaveSetContent() noexcept;
  void OnFirstBeginUpdate();
  void OnLastEndUpdate();
  void InstallHistory(std::unique_ptr<DocumentHistory> history);
  std::unique_ptr<DocumentHistory> CreateNormalHistory();
  void OnHistoryModifiedChanged();
  void OnHistoryOperationCompleted();
  void TakeCultureSeparators();
  void CreateFormattingState();

  std::vector<std::unique_ptr<ContentTypeBase>> contentTypes_;
  std::shared_ptr<platform::IFontCoverage> fontCoverage_;
  DocumentLayoutUnit layoutUnit_ = DocumentLayoutUnit::Document;
  float screenDpi_ = 96.0f;
  std::unique_ptr<DocumentModelUnitToLayoutUnitConverter> layoutUnitConverter_ =
      DocumentModelUnitTwipsConverter::CreateConverterToLayoutUnits(DocumentLayoutUnit::Document, 96.0f);
  std::unique_ptr<DocumentModelUnitToLayoutUnitConverter> toDocumentLayoutUnitConverter_ =
      DocumentModelUnitTwipsConverter::CreateConverterToLayoutUnits(DocumentLayoutUnit::Document, 96.0f);
  MainContentType* mainContentType_ = nullptr;
  std::vector<std::unique_ptr<SectionHeader>> headers_;
  std::vector<std::unique_ptr<SectionFooter>> footers_;
  std::vector<std::unique_ptr<FootNote>> footNotes_;
  std::vector<std::unique_ptr<EndNote>> endNotes_;
  std::vector<std::unique_ptr<CommentContentType>> comments_;
  std::vector<std::unique_ptr<AbstractNumberingList>> abstractNumberingLists_;
  std::vector<std::unique_ptr<NumberingList>> numberingLists_;
  std::vector<NumberingListStyle> numberingListStyles_;
  PieceTable* activePieceTable_ = nullptr;
  SectionIndex activeSectionIndex_ = -1;
  SectionCollection sections_;
  std::unique_ptr<DocumentHistory> history_;
  zeda::LastInsertedRunInfo lastInsertedRunInfo_;
  std::unique_ptr<DocumentModelDeferredChanges> deferredChanges_;
  std::unique_ptr<StructureForwarder> structureForwarder_;
  std::vector<IDocumentModelStructureChangedListener*> structureListeners_;
  int32_t updateLevel_ = 0;
  bool inUpdateCallback_ = false;
  int32_t suppressPerformLayoutCount_ = 0;
  bool isSetContentMode_ = false;
  bool forceNotifyStructureChanged_ = false;
  bool isDestroying_ = false;

  std::unique_ptr<DocumentCache> cache_;
  std::unique_ptr<CharacterStyleCollection> characterStyles_;
  std::unique_ptr<ParagraphStyleCollection> paragraphStyles_;
  std::unique_ptr<zeda::StyleLinkManager> styleLinkManager_;
  int32_t defaultCharacterPropertiesIndex_ = 1;
  int32_t defaultParagraphPropertiesIndex_ = 1;
  std::unique_ptr<CharacterProperties> defaultCharacterProperties_;
  std::unique_ptr<ParagraphProperties> defaultParagraphProperties_;
  std::unique_ptr<TableStyleCollection> tableStyles_;
  std::unique_ptr<TableCellStyleCollection> tableCellStyles_;
  int32_t defaultTablePropertiesIndex_ = 0;
  int32_t defaultTableRowPropertiesIndex_ = 0;
  int32_t defaultTableCellPropertiesIndex_ = 0;
  std::unique_ptr<TableProperties> defaultTableProperties_;
  std::unique_ptr<TableRowProperties> defaultTableRowProperties_;
  std::unique_ptr<TableCellProperties> defaultTableCellProperties_;
  int32_t protectionPropertiesIndex_ = 0;
  std::unique_ptr<DocumentProtectionProperties> protectionProperties_;
  zeda::AuthenticationOptions authenticationOptions_;
  zeda::RangePermissionOptions rangePermissionOptions_;

  DocumentCapabilitiesOptions documentCapabilities_;
  zeda::DocumentImportOptions documentImportOptions_;
  zeda::DocumentExportOptions documentExportOptions_;
  zeda::DocumentSaveOptions documentSaveOptions_;
  zeda::BookmarkOptions bookmarkOptions_;
  zeda::EditingOptions editingOptions_;
  zeda::BehaviorOptions behaviorOptions_;
  zeda::DocumentProperties documentProperties_;
  zeda::FormattingMarkVisibilityOptions formattingMarkVisibility_;
  ServiceManager services_;
  zeda::FieldOptions fieldOptions_;
  std::unique_ptr<DocumentVariableCollection> variables_;
  ExtendedDocumentProperties extendedProperties_;
  zeda::WebSettings htmlSettings_;
  MailMergeDataMode mailMergeDataMode_ = MailMergeDataMode::None;
  bool fieldResultModel_ = false;
  std::string documentFileName_;
  DocumentFormat documentFormat_ = DocumentFormat::Rtf;
  DocumentEncryptionProperties encryptionProperties_;
  char16_t numberDecimalSeparator_ = u'.';
  char16_t numberGroupSeparator_ = u',';
};

// Opens an update for the lifetime of the object; closed even when the operation fails.
class DocumentModelUpdateScope {
 public:
  explicit DocumentModelUpdateScope(DocumentModel& model) : model_(model) { model_.BeginUpdate(); }
  ~DocumentModelUpdateScope() { model_.EndUpdate(); }
  DocumentModelUpdateScope(const DocumentModelUpdateScope&) = delete;
  DocumentModelUpdateScope& operator=(const DocumentModelUpdateScope&) = delete;

 private:
  DocumentModel& model_;
};

}  // namespace zeda
