// A piece table: the text of one story (the main text, a header, a note, a text box) as runs over an
// append-only buffer, cut into paragraphs, with its fields, bookmarks and hyperlink records.
//
// Structural edits come in two layers. The *Core methods change the structure directly and send the
// structure notifications; history items and importers call them. The editing methods (InsertText,
// InsertParagraph, DeleteContent, ...) run inside an update and record undoable history items.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/ChangeActions.h"
#include "model/text/ChunkedStringBuilder.h"
#include "model/text/DocumentIntervals.h"
#include "model/text/DocumentModelPosition.h"
#include "model/fields/Fields.h"
#include "model/fields/HyperlinkInfo.h"
#include "model/text/ParagraphCollection.h"
#include "model/text/RunCollection.h"
#include "model/text/StructureListener.h"
#include "model/tables/TableInfos.h"

namespace zeda {

class ContentTypeBase;
class DocumentModel;
class CharacterProperties;
class ParagraphProperties;
class TabProperties;
class CharacterFormattingInfo;
class ParagraphFormattingInfo;
class TabFormattingInfo;
class RunPropertyModifierBase;
class ParagraphPropertyModifierBase;
class VisibleTextFilterBase;
class NumberingListCalculatorCache;
class TableCellsManager;
class TableCollection;
class TableCell;
class TableRow;
class Table;
class FieldUpdater;
class FieldResultFormatting;
class RangePermissionInfo;

enum class CaseConversion : uint8_t;
struct DocumentModelCopyOptions;

// The options of a deletion (PieceTableDeleteTextCommand).
struct DeleteContentOptions {
  bool backspacePressed = false;
  // Deleting the whole result of a field leaves the field (with an empty result).
  bool leaveFieldIfResultIsRemoved = false;
  // Fields hidden by their parent go even when the parent stays.
  bool forceRemoveInnerFields = false;
  // Field marks inside the range go too; the fields they belonged to are removed, their text kept.
  bool allowPartiallyDeletingField = false;
  // The range goes even where an enclosing field hides it (a nested field's result inside a code
  // shown as result); the enclosing fields' marks stay. Field updates replace results this way.
  bool deleteHiddenFieldParts = false;
  bool documentLastParagraphSelected = false;
};

// Where the next imported text goes and with what formatting.
struct InputPosition {
  PieceTable* pieceTable = nullptr;
  DocumentLogPosition logPosition = 0;
  ParagraphIndex paragraphIndex = 0;
  int32_t characterPropertiesIndex = 0;
  int32_t characterStyleIndex = 0;
};

// Removed runs kept by a deletion so it can be undone.
struct RemovedRuns {
  ParagraphIndex paragraphIndex = 0;
  RunIndex firstRunIndex = 0;
  std::vector<std::unique_ptr<TextRunBase>> runs;  // in document order
  std::vector<int32_t> notificationIds;
};

class PieceTable {
 public:
  PieceTable(DocumentModel* documentModel, ContentTypeBase* contentType);
  ~PieceTable();
  PieceTable(const PieceTable&) = delete;
  PieceTable& operator=(const PieceTable&) = delete;

  DocumentModel* GetDocumentModel() const noexcept { return documentModel_; }
  ContentTypeBase* GetContentType() const noexcept { return contentType_; }
  ParagraphCollection& Paragraphs() noexcept { return paragraphs_; }
  const ParagraphCollection& Paragraphs() const noexcept { return paragraphs_; }
  RunCollection& Runs() noexcept { return runs_; }
  const RunCollection& Runs() const noexcept { return runs_; }
  FieldCollection& Fields() noexcept { return fields_; }
  const FieldCollection& Fields() const noexcept { return fields_; }
  HyperlinkInfoCollection& HyperlinkInfos() noexcept { return hyperlinkInfos_; }
  const HyperlinkInfoCollection& HyperlinkInfos() const noexcept { return hyperlinkInfos_; }
  ChunkedStringBuilder& TextBuffer() noexcept { return textBuffer_; }
  const ChunkedStringBuilder& TextBuffer() const noexcept { return textBuffer_; }
  BookmarkCollection& Bookmarks() noexcept { return bookmarks_; }
  const BookmarkCollection& Bookmarks() const noexcept { return bookmarks_; }
  RangePermissionCollection& RangePermissions() noexcept { return rangePermissions_; }
  const RangePermissionCollection& RangePermissions() const noexcept { return rangePermissions_; }
  // The tables of this story and the index of their cells by paragraph.
  TableCellsManager& MyTables() noexcept { return *myTables_; }
  const TableCellsManager& MyTables() const noexcept { return *myTables_; }
  TableCollection& Tables() noexcept;
  const TableCollection& Tables() const noexcept;

  bool GetIsMain() const;
  bool GetIsHeaderFooter() const;
  bool GetIsNote() const;
  bool GetIsTextBox() const;
  bool GetIsHeader() const;
  bool GetIsFooter() const;
  bool GetIsFootNote() const;
  bool GetIsEndNote() const;
  bool GetIsComment() const;
  bool GetIsReferenced() const;
  // The visible-text filter in force: fields by their view, hidden text by the formatting-mark
  // options.
  VisibleTextFilterBase& VisibleTextFilter();

  // --- Queries -------------------------------------------------------------------------------
  DocumentLogPosition GetDocumentStartLogPosition() const noexcept { return 0; }
  // The position of the last paragraph mark.
  DocumentLogPosition GetDocumentEndLogPosition() const;
  // One paragraph holding only its mark.
  bool GetIsEmpty() const;
  int32_t GetParagraphCount() const noexcept { return paragraphs_.Count(); }
  // Past the end yields the last paragraph; a negative position raises an error naming "logPosition".
  ParagraphIndex FindParagraphIndex(DocumentLogPosition logPosition, bool strictSearch = false) const;
  // The run of `paragraph` containing the position and that run's start; -1 outside the paragraph.
  DocumentLogPosition FindRunStartLogPosition(const Paragraph* paragraph, DocumentLogPosition logPosition,
                                              RunIndex& runIndex) const;
  DocumentLogPosition GetRunLogPosition(RunIndex runIndex) const;
  // Searches only the run's paragraph range.
  RunIndex CalculateRunIndex(const RunBase* run, RunIndex defaultValue) const;
  RunInfo FindRunInfo(DocumentLogPosition start, int32_t length);
  // One end of a run interval: the start at the position, the end just before it (an interval of
  // [start, start + length) ends at start + length). Positions past the end stop after the last mark.
  void CalculateRunInfoStart(DocumentLogPosition logPosition, RunInfo& result);
  void CalculateRunInfoEnd(DocumentLogPosition logPosition, RunInfo& result);
  // Bookmarks that touch [start, start + length] (a collapsed one at either end included), in order.
  std::vector<Bookmark*> GetBookmarks(DocumentLogPosition start, int32_t length) const;
  // Bookmarks lying wholly inside [start, start + length].
  std::vector<Bookmark*> GetEntireBookmarks(DocumentLogPosition start, int32_t length) const;
  // Fields whose every run lies in [firstRunIndex, lastRunIndex], nested ones before their parents.
  std::vector<Field*> GetFieldsInsideInterval(RunIndex firstRunIndex, RunIndex lastRunIndex) const;
  // The same for a log interval [start, start + length).
  std::vector<Field*> GetEntireFieldsFromInterval(DocumentLogPosition start, int32_t length) const;
  // Fields whose code starts with the keyword TOC, in document order of their ends.
  std::vector<Field*> GetTocFields() const;
  // The text of a field's code, between its start and end marks.
  std::u16string GetFieldCodeText(const Field& field) const;
  std::u16string GetRunText(RunIndex runIndex) const;
  std::u16string GetRunPlainText(RunIndex runIndex) const;
  // Buffer text of [start, end), special-run characters included.
  std::u16string GetText(DocumentLogPosition start, DocumentLogPosition end) const;
  // Plain text of [start, end): paragraph marks as CR LF, field marks as U+0013/U+0015.
  std::u16string GetPlainText(DocumentLogPosition start, DocumentLogPosition end) const;
  // The plain text of the runs of [start, end) that the filter shows (the piece table's own filter
  // when none is given).
  std::u16string GetFilteredPlainText(DocumentLogPosition start, DocumentLogPosition end,
                                      VisibleTextFilterBase* filter = nullptr);
  Field* FindFieldByRunIndex(RunIndex runIndex) const;
  int32_t FindFieldIndexByRunIndex(RunIndex runIndex) const { return fields_.FindFieldIndexByRunIndex(runIndex); }
  const HyperlinkInfo* GetHyperlinkInfo(int32_t fieldIndex) const { return hyperlinkInfos_.TryGetHyperlinkInfo(fieldIndex); }
  bool IsHyperlinkField(int32_t fieldIndex) const { return hyperlinkInfos_.IsHyperlink(fieldIndex); }
  // Result text of a field (between its code end and result end runs).
  int32_t GetFieldResultLength(const Field& field) const;

  // --- Numbering (numbering/ParagraphNumbering.cpp) ----------------------------------------------
  // Counts the list numbers of this story, resuming where it last stopped.
  NumberingListCalculatorCache& NumberingCache() noexcept { return *numberingCache_; }
  // The numbers of paragraphs from this one on are to be counted again.
  void InvalidateNumberingFrom(ParagraphIndex paragraphIndex);
  // Counters of levels 0..k of a paragraph in a list at level k.
  std::vector<int32_t> GetRangeListCounters(ParagraphIndex paragraphIndex);
  // Undoable. The paragraph joins the list at the level (its own list index and level).
  void AddNumberingListToParagraph(ParagraphIndex paragraphIndex, int32_t numberingListIndex, int32_t levelIndex);
  // Undoable. A paragraph in a list of its own leaves it; one whose list comes from its style keeps
  // its visual left indent as its own and gets the list index -2 ("none"). A paragraph in no list
  // raises the validation message naming "paragraph".
  void RemoveNumberingFromParagraph(ParagraphIndex paragraphIndex);
  // The same, the paragraph's current left indent first written as its own.
  void DeleteNumerationFromParagraph(ParagraphIndex paragraphIndex);
  // A paragraph leaves its list for a style: its runs lose their own character formatting, it takes
  // the style, leaves a list it is still in, and one that hid its style's list (-2) forgets that and
  // its own indents.
  void DeleteNumerationFromParagraphAndChangeParagraphStyle(ParagraphIndex paragraphIndex, int32_t styleIndex);
  // Whether writers emit the paragraph's numbering: its list's kind is allowed by the capabilities.
  bool ShouldExportNumbering(ParagraphIndex paragraphIndex) const;

  // --- Change reporting ----------------------------------------------------------------------
  void ApplyChanges(DocumentModelChangeType changeType, RunIndex startRunIndex, RunIndex endRunIndex);
  void ApplyChangesCore(DocumentModelChangeActions actions, RunIndex startRunIndex, RunIndex endRunIndex);

  // --- Editing with history ------------------------------------------------------------------
  void InsertText(DocumentLogPosition logPosition, std::u16string_view text, bool forceVisible = false);
  // Text that may hold line breaks: each CR, LF or CR LF ends a paragraph.
  void InsertPlainText(DocumentLogPosition logPosition, std::u16string_view text);
  Paragraph* InsertParagraph(DocumentLogPosition logPosition, bool forceVisible = false);
  // A paragraph whose mark is a section mark, without the section split (DocumentModel::InsertSection
  // does both); the new paragraph is the part before the position.
  Paragraph* InsertSectionParagraph(DocumentLogPosition logPosition);
  // A reference run to the footnote or endnote `noteIndex` (-1: a mark without a note).
  void InsertFootNoteRun(DocumentLogPosition logPosition, int32_t noteIndex);
  void InsertEndNoteRun(DocumentLogPosition logPosition, int32_t noteIndex);
  void DeleteContent(DocumentLogPosition logPosition, int32_t length, bool documentLastParagraphSelected = false);
  void DeleteContent(DocumentLogPosition logPosition, int32_t length, const DeleteContentOptions& options);
  // Backspace over [logPosition, logPosition + length): the deletion with the backspace option set.
  void DeleteBackContent(DocumentLogPosition logPosition, int32_t length);
  // In one transaction: the text (when not empty) is inserted behind the range, then the range is
  // deleted, leaving fields whose result goes in place.
  void ReplaceText(DocumentLogPosition position, int32_t length, std::u16string_view text);
  void SplitTextRun(ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t offset);
  void JoinTextRuns(ParagraphIndex paragraphIndex, RunIndex firstRunIndex);
  // Converts the case of the text runs of the range, splitting runs at its ends.
  void ChangeCase(DocumentLogPosition logPosition, int32_t length, CaseConversion conversion);
  // Range formatting, each in one update and transaction. Character formatting splits the runs at the
  // range ends, hands every run of the range to the modifier, then joins the runs that became alike.
  // Paragraph formatting reaches every paragraph the range touches. A range running past the document
  // end stops there; a negative start or a length below 1 raises an argument error.
  void ApplyCharacterFormatting(DocumentLogPosition logPositionStart, int32_t length,
                                const RunPropertyModifierBase& modifier);
  void ApplyParagraphFormatting(DocumentLogPosition logPositionStart, int32_t length,
                                const ParagraphPropertyModifierBase& modifier);
  void ApplyCharacterStyle(DocumentLogPosition logPositionStart, int32_t length, int32_t styleIndex,
                           bool resetProperties);
  // Whole paragraphs get the style; a range inside one paragraph gets the style's linked character
  // style instead (the paragraph, when the style has no linked character style).
  void ApplyParagraphStyle(DocumentLogPosition logPositionStart, int32_t length, int32_t styleIndex);
  // Back to the default character style, without the runs' own character properties.
  void ResetCharacterStyle(DocumentLogPosition logPositionStart, int32_t length);
  void SetFont(DocumentLogPosition logPositionStart, int32_t length, const std::u16string& fontName);
  void SetForeColor(DocumentLogPosition logPositionStart, int32_t length, uint32_t color);
  void SetBackColor(DocumentLogPosition logPositionStart, int32_t length, uint32_t color);
  // Pastes the given ranges of another document's main text at the position (DocumentModelCopyCommand).
  void InsertDocumentModelContent(const DocumentModel& source, DocumentLogPosition logPosition,
                                  const DocumentModelCopyOptions& options);
  void InsertDocumentModelContent(const DocumentModel& source, DocumentLogPosition logPosition);
  // Inserts a field with the given code and result text at the position; returns its index.
  int32_t CreateField(DocumentLogPosition logPosition, std::u16string_view code, std::u16string_view result);
  // Fields (fields/FieldUpdater.cpp). Each is one undoable step. The toggles leave the document's
  // modified state alone.
  FieldUpdater& GetFieldUpdater();
  void ToggleFieldCodes(Field* field);
  void ToggleAllFieldCodes(bool showCodes);
  void ToggleFieldLocked(Field* field);
  // Replaces the field's result text; the field shows its result afterwards.
  void ChangeFieldResult(Field* field, std::u16string_view text);
  // Replaces the field's code text; the field shows its code afterwards.
  void ChangeFieldCode(Field* field, std::u16string_view text);
  Bookmark* CreateBookmark(DocumentLogPosition start, int32_t length, std::u16string_view name);
  void DeleteBookmark(Bookmark* bookmark);

  // --- Range permissions (protection/RangePermissions.cpp) ---------------------------------------
  // Each one undoable step in an update; nothing happens when `end` < `start`. Ends past the text
  // stop after the last paragraph mark. Applying joins the range with the permissions of the same
  // record that meet it (touching ends included); removing cuts it out of those that overlap it.
  void ApplyDocumentPermission(DocumentLogPosition start, DocumentLogPosition end, const RangePermissionInfo& info);
  void RemoveDocumentPermission(DocumentLogPosition start, DocumentLogPosition end, const RangePermissionInfo& info);
  // The permission as a whole.
  void DeleteRangePermission(RangePermission* permission);
  const RangePermissionInfo& GetRangePermissionInfo(const RangePermission& permission) const;
  // Whether the document's current user may edit under the permission.
  bool IsPermissionGranted(const RangePermission& permission) const;
  // True in an unprotected document; in a protected one only when a permission granted to the
  // current user holds the whole range (its end limited to the last paragraph mark).
  bool CanEditRange(DocumentLogPosition start, DocumentLogPosition end) const;
  bool CanEditRangeLength(DocumentLogPosition start, int32_t length) const {
    return CanEditRange(start, static_cast<DocumentLogPosition>(std::min<int64_t>(int64_t{start} + length, INT32_MAX)));
  }
  // Permissions lying wholly inside [start, start + length].
  std::vector<RangePermission*> GetEntireRangePermissions(DocumentLogPosition start, int32_t length) const;
  // Reports a permission change over the runs of [start, end].
  void ApplyRangePermissionChanges(DocumentLogPosition start, DocumentLogPosition end,
                                   DocumentModelChangeActions actions);

  // --- Command support ---------------------------------------------------------------------------
  // Splits the run containing the position, recording the split, unless the position starts a run.
  void SplitRunAt(DocumentLogPosition logPosition);
  // Deletes runs [first, last] with history, merging and removing paragraphs whose marks go;
  // the document's last paragraph mark stays.
  void DeleteRunRange(ParagraphIndex paragraphIndex, RunIndex first, RunIndex last);
  // Lengthens the run by characters appended to the buffer right behind it (typing), and back.
  void AppendTextToRunCore(ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t delta);
  void RemoveTextFromRunEndCore(ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t delta);

  // --- Importer editing (no history, no merging) ---------------------------------------------
  void InsertTextCore(InputPosition& position, std::u16string_view text);
  void InsertParagraphCore(InputPosition& position);
  // A paragraph ending with a section mark; the reader builds the sections itself.
  void InsertSectionParagraphCore(InputPosition& position);
  RunIndex InsertFootNoteRunCore(InputPosition& position, int32_t noteIndex);
  RunIndex InsertEndNoteRunCore(InputPosition& position, int32_t noteIndex);
  // An inline picture of the given size in model units, unscaled.
  RunIndex InsertInlinePictureRunCore(InputPosition& position, std::shared_ptr<const struct ImageContent> image,
                                      float width, float height);
  // The same over characters an importer already placed in the text buffer (decoding straight into
  // it): a text run over [bufferStart, bufferStart + length), a paragraph mark over the CR at
  // `markBufferIndex`.
  void InsertBufferTextCore(InputPosition& position, int32_t bufferStart, int32_t length);
  void InsertParagraphCore(InputPosition& position, int32_t markBufferIndex);
  // Both at once, the way importers fill a document: text (length may be 0) and a mark over the
  // buffer's CR at `markBufferIndex` end the paragraph at the position. At the end of the document
  // this skips every search; elsewhere it is the two calls above.
  void AppendParagraphCore(InputPosition& position, int32_t textStart, int32_t textLength,
                           int32_t markBufferIndex);
  // Appends one special run at the input position and returns its index.
  RunIndex InsertFieldCodeStartRunCore(InputPosition& position);
  RunIndex InsertFieldCodeEndRunCore(InputPosition& position);
  RunIndex InsertFieldResultEndRunCore(InputPosition& position);
  // The result of a symbol field: one character with the position's formatting.
  RunIndex InsertFieldSymbolRunCore(InputPosition& position, char16_t ch);
  // A run whose text the layout writes (a page number) through `formatting`.
  RunIndex InsertLayoutDependentTextRunCore(InputPosition& position,
                                            std::shared_ptr<const FieldResultFormatting> formatting);
  // Records a field over runs already inserted.
  int32_t AddFieldCore(RunIndex codeStartRunIndex, RunIndex codeEndRunIndex, RunIndex resultEndRunIndex);
  Bookmark* CreateBookmarkCore(DocumentLogPosition start, DocumentLogPosition end, std::u16string name);

  // --- Structural primitives (called by history items) ----------------------------------------
  TextRunBase* InsertRunCore(ParagraphIndex paragraphIndex, RunIndex runIndex, std::unique_ptr<TextRunBase> run,
                             int32_t notificationId);
  // Appends `text` to the buffer and inserts a text run over it, formatted like its neighbour.
  TextRunBase* InsertTextRunCore(ParagraphIndex paragraphIndex, RunIndex runIndex, std::u16string_view text,
                                 int32_t notificationId);
  void SplitTextRunCore(ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t splitOffset);
  // Joins run `runIndex + 1` into `runIndex`; returns the split offset (the first run's old length).
  int32_t JoinTextRunsCore(ParagraphIndex paragraphIndex, RunIndex runIndex);
  // Removes `count` runs starting at `firstRunIndex`, last to first, keeping them.
  RemovedRuns RemoveRunsCore(ParagraphIndex paragraphIndex, RunIndex firstRunIndex, int32_t count,
                             const std::vector<int32_t>& notificationIds);
  void ReinsertRunsCore(RemovedRuns& removed);
  // Splits the paragraph before the paragraph mark at `markRunIndex` (already inserted). The new
  // paragraph object is the first half; the old one keeps its mark.
  Paragraph* SplitParagraphCore(ParagraphIndex paragraphIndex, RunIndex markRunIndex, int32_t notificationId,
                                std::unique_ptr<Paragraph> reuse = nullptr);
  // Undoes SplitParagraphCore: merges the paragraph at `paragraphIndex` back into the next one.
  std::unique_ptr<Paragraph> UnsplitParagraphCore(ParagraphIndex paragraphIndex, int32_t notificationId);
  // Moves every run of paragraph `startParagraphIndex + 1` into the start paragraph (whose mark has
  // been removed) and removes the end paragraph, which is returned.
  std::unique_ptr<Paragraph> MergeParagraphsCore(ParagraphIndex startParagraphIndex, bool useFirstParagraphStyle,
                                                 int32_t notificationId);
  // Undoes MergeParagraphsCore: runs from `endFirstRunIndex` on go back to `endParagraph`.
  void UnmergeParagraphsCore(ParagraphIndex startParagraphIndex, std::unique_ptr<Paragraph> endParagraph,
                             RunIndex endFirstRunIndex, int32_t startParagraphLength, int32_t notificationId);
  // Gives a new run the character formatting of its neighbour: the run before it in the paragraph,
  // else (at the paragraph start or after a mark) the run after it; separators are skipped.
  void InheritFormatting(TextRunBase& run, ParagraphIndex paragraphIndex, RunIndex runIndex) const;
  // Removes a paragraph without runs.
  std::unique_ptr<Paragraph> RemoveParagraphCore(ParagraphIndex paragraphIndex, int32_t notificationId);
  // The paragraph joins `cell` and the cells around it (null: no cell).
  void InsertEmptyParagraphCore(ParagraphIndex paragraphIndex, std::unique_ptr<Paragraph> paragraph,
                                int32_t notificationId, TableCell* cell = nullptr);
  std::unique_ptr<Field> RemoveFieldCore(int32_t fieldIndex);
  int32_t InsertFieldObjectCore(std::unique_ptr<Field> field);

  // --- Table structure (tables/TableOperations*.cpp) ---------------------------------------------
  // Each runs in one update and one history transaction and is undone as a whole. An argument that
  // is null, of another piece table or out of range raises an argument error before anything
  // changes.
  //
  // `rowCount` x `cellCount` new one-paragraph cells at the position, splitting the paragraph there
  // when the position is inside one; the paragraph at the position follows the table. A count below
  // 1 raises the argument error naming "ARowCount" or "ACellCount". With FixedColumnWidth every cell
  // gets `fixedColumnWidth` when it is a real width (not 0 nor a 32-bit limit); otherwise
  // `outerColumnWidth` (the text width of the position's section when 0) is divided among the
  // columns.
  Table* InsertTable(DocumentLogPosition logPosition, int32_t rowCount, int32_t cellCount,
                     TableAutoFitBehaviorType autoFitBehavior = TableAutoFitBehaviorType::FixedColumnWidth,
                     int32_t fixedColumnWidth = 0, int32_t outerColumnWidth = 0,
                     bool matchHorizontalTableIndentsToTextEdge = false);
  // Existing consecutive paragraphs become a table of single-paragraph cells.
  Table* ConvertParagraphsToTable(ParagraphIndex firstParagraphIndex, int32_t rowCount, int32_t cellCount);
  // Empty structure: a table without rows nested in `sourceCell` (null: top level), a row without
  // cells, a cell over existing paragraphs.
  Table* CreateTableCore(TableCell* sourceCell);
  TableRow* CreateTableRowCore(Table* table, int32_t rowIndex);
  TableCell* CreateTableCellCore(TableRow* row, int32_t cellIndex, ParagraphIndex start, ParagraphIndex end);
  void ChangeCellStartParagraphIndex(TableCell* cell, ParagraphIndex value);
  void ChangeCellEndParagraphIndex(TableCell* cell, ParagraphIndex value);
  void ConvertParagraphsIntoTableRow(TableRow* row, ParagraphIndex firstParagraphIndex, int32_t count);
  void MoveTableRowToOtherTable(Table* target, TableRow* row);
  // Undoable style changes of a table and a cell.
  void SetTableStyleIndex(Table* table, int32_t styleIndex);
  void SetTableCellStyleIndex(TableCell* cell, int32_t styleIndex);

  // Rows, columns and cells. A pattern row or cell gives the new one its formatting.
  TableRow* InsertTableRowAbove(TableRow* patternRow);
  TableRow* InsertTableRowBelow(TableRow* patternRow);
  void InsertColumnToTheLeft(TableCell* patternCell);
  void InsertColumnToTheRight(TableCell* patternCell);
  void InsertTableCellToTheLeft(TableCell* patternCell);
  void InsertTableCellToTheRight(TableCell* patternCell);
  void InsertTableCellWithShiftToTheDown(TableCell* patternCell);
  void DeleteTableRowWithContent(TableRow* row);
  // Consecutive rows `firstRow` to `lastRow` of the row's table with their content, in one deletion
  // of their paragraphs.
  void DeleteTableRowsWithContent(Table* table, int32_t firstRow, int32_t lastRow);
  // The grid columns the selected cells cover, in every row; the whole table when they cover it all.
  void DeleteTableColumns(const std::vector<TableCell*>& selectedCells);
  void DeleteTableCellWithContent(TableCell* cell);
  void DeleteTableCellsWithShiftToTheUp(const std::vector<TableCell*>& selectedCells);
  void DeleteTableCellWithNestedTables(TableCell* cell);
  void DeleteTableWithContent(Table* table);
  // Structure only: the paragraphs stay.
  void DeleteEmptyTableRowCore(TableRow* row);
  void DeleteEmptyTableCellCore(TableCell* cell);
  // The table and every table nested in it leave the collection; their paragraphs stay.
  void DeleteTableCore(Table* table);

  // Merging and splitting.
  void MergeTableCellsHorizontally(TableCell* cell, int32_t count);
  void MergeTableCellsVertically(TableCell* cell, int32_t count);
  void SplitTableCellsHorizontally(TableCell* cell, int32_t partsCount);
  void SplitTableCellsVertically(TableCell* cell, int32_t partsCount, int32_t columnsCount);
  void SplitTable(int32_t tableIndex, int32_t rowIndex);
  void JoinTables(Table* topTable, Table* bottomTable);

  // Every table made consistent after loading: vertical merges, rows of only continued cells, the
  // grid and the spans.
  void FixTables();
  // A first paragraph with a left indent moves it to the table's indent.
  void ValidateTableIndent(Table* table);

  // --- Formatting (PieceTableFormatting.cpp) ---------------------------------------------------
  // Property objects over a run's or paragraph's own formatting; their setters record history.
  CharacterProperties GetRunCharacterProperties(RunIndex runIndex);
  ParagraphProperties GetParagraphProperties(ParagraphIndex paragraphIndex);
  TabProperties GetParagraphTabs(ParagraphIndex paragraphIndex);
  // Undoable style changes; a deleted or unknown style raises an argument error naming "styleIndex".
  void SetRunCharacterStyleIndex(RunIndex runIndex, int32_t styleIndex);
  void SetParagraphStyleIndex(ParagraphIndex paragraphIndex, int32_t styleIndex);
  // The effective formatting, resolved once and cached in the run or paragraph. A run with the
  // same style and properties as the run before it in its paragraph takes that run's result.
  const CharacterFormattingInfo& GetMergedCharacterFormatting(RunIndex runIndex);
  const ParagraphFormattingInfo& GetMergedParagraphFormatting(ParagraphIndex paragraphIndex);
  // The paragraph's own tab stops merged over those of its style chain.
  TabFormattingInfo GetParagraphTabStops(ParagraphIndex paragraphIndex) const;
  void ResetMergedFormattingCaches();
  void ResetMergedFormattingCaches(ParagraphIndex first, ParagraphIndex last);

  // --- Whole-table operations ----------------------------------------------------------------
  // Empties everything and builds the empty piece table (one paragraph holding its mark).
  void Clear();
  void ClearCore();
  void CreateEmptyParagraph();
  // Recomputes bookmark and permission intervals from their log positions (after loading).
  void UpdateIntervals();
  // Removes every field whose update is not disabled, keeping its result text.
  void ProcessFieldsRecursive();

  // Verifies the structure; empty when sound. For tests and debug builds.
  std::string CheckIntegrity() const;

 private:
  // Own bookkeeping after a change, then dependents.
  void RunInserted(Paragraph* paragraph, ParagraphIndex paragraphIndex, RunIndex newRunIndex, int32_t length,
                   int32_t notificationId);
  TextRunBase* InsertRunAt(Paragraph* paragraph, ParagraphIndex paragraphIndex, RunIndex runIndex,
                           std::unique_ptr<TextRunBase> run, int32_t notificationId);
  void RunRemoved(ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t length, int32_t notificationId);
  void ResetTableLayoutCacheAt(ParagraphIndex paragraphIndex);
  void NotifyDependents(const std::function<void(IDocumentModelStructureChangedListener&)>& notify);
  bool ShouldNotifyIntervals() const;
  Paragraph* ParagraphOf(ParagraphIndex paragraphIndex) const { return paragraphs_[paragraphIndex]; }
  template <typename RunType>
  RunIndex InsertSpecialRunAtInput(InputPosition& position, char16_t ch);
  template <typename RunType>
  RunIndex InsertSpecialRunAtInput(InputPosition& position, int32_t bufferIndex);
  RunIndex InputRunIndex(Paragraph* paragraph, ParagraphIndex paragraphIndex,
                         DocumentLogPosition logPosition);
  void CheckMarkBufferIndex(int32_t markBufferIndex) const;
  static bool ExtendsRun(const TextRunBase& run, const InputPosition& position, int32_t bufferStart) noexcept;

  DocumentModel* documentModel_;
  ContentTypeBase* contentType_;
  ParagraphCollection paragraphs_;
  RunCollection runs_;
  FieldCollection fields_;
  std::unique_ptr<FieldUpdater> fieldUpdater_;
  HyperlinkInfoCollection hyperlinkInfos_;
  ChunkedStringBuilder textBuffer_;
  BookmarkCollection bookmarks_;
  RangePermissionCollection rangePermissions_;
  std::unique_ptr<VisibleTextFilterBase> visibleTextFilter_;
  std::unique_ptr<NumberingListCalculatorCache> numberingCache_;
  std::unique_ptr<TableCellsManager> myTables_;
  bool shouldForceUpdateIntervals_ = false;
};

}  // namespace zeda
