// The second pass over a paragraph: its cached boxes fitted into rows of the current column, one
// row per call, deciding where lines wrap, where tabs end and where breaks fall.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layout/BoxMeasurer.h"
#include "layout/LayoutTree.h"
#include "layout/ParagraphCharacterFormatter.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/formatting/TabFormatting.h"

namespace zeda {
class DocumentModel;
class PieceTable;
class Paragraph;
}  // namespace zeda

namespace zeda::layout {

// Row heights by the paragraph's line spacing. One small class per spacing type.
class LineSpacingCalculatorBase {
 public:
  virtual ~LineSpacingCalculatorBase() = default;
  // While boxes are added.
  virtual int32_t CalcRowHeight(int32_t oldHeight, int32_t newHeight) const { return std::max(oldHeight, newHeight); }
  // When the row ends.
  virtual int32_t CalculateSpacing(int32_t rowHeight, int32_t ascentAndFree, int32_t pictureHeight,
                                   int32_t descent) const = 0;
  virtual int32_t DefaultRowHeight() const { return 0; }
  // The paragraph's calculator; `spacing` is the line spacing value in layout units for exact and
  // at-least spacing (at least 1), the factor for multiple spacing.
  static std::unique_ptr<LineSpacingCalculatorBase> Create(ParagraphLineSpacing type, float lineSpacing,
                                                           int32_t spacingInLayoutUnits);
};

// Moves a row and what it holds.
void ShiftRow(Row& row, int32_t dx, int32_t dy);
// Whether a row may change columns after the fact: not with notes placed on its page, nor with a
// break that decided where it ends.
bool IsMovable(const Row& row);

// What the rows need from the page and column machinery.
class IColumnHost {
 public:
  virtual ~IColumnHost() = default;
  virtual Column& CurrentColumn() = 0;
  // Completes the current column and returns the next one (which may be on a new page).
  virtual Column& GetNextColumn() = 0;
  // The first column of the next page.
  virtual Column& GetNextPageColumn() = 0;
  // Page and column breaks apply (not in headers, footers and text boxes).
  virtual bool SupportsBreaks() const = 0;
  // Paragraphs may be kept together and break pages before them (the main text only).
  virtual bool IsMainStory() const = 0;
  // The text of a page number, page count or note reference where the row lands.
  virtual std::u16string GetLayoutDependentText(RunIndex runIndex) = 0;
  // Whether a row of this many units more than the column's last row still fits the column.
  virtual bool CanFitRow(const Column& column, int32_t rowTop, int32_t rowHeight) const {
    return column.rows.empty() || rowTop + rowHeight <= column.bounds.Bottom();
  }
  // A row was appended to the current column (notes it refers to find their place here).
  virtual void OnRowEnded(const Row& row) {}
  // How far down rows of the column may reach.
  virtual int32_t ColumnBottomLimit(const Column& column) const { return column.bounds.Bottom(); }
  // A table cell's row did not fit: true when the whole table row starts over in the next column,
  // from a paragraph the table controller names; false to go on in the next column as usual.
  virtual bool RollbackToStartOfTableRow() { return false; }
};

enum class FormattingProcess : uint8_t { ContinueFromParagraph, Continue, RestartFromTheStartOfRow, Finish };

// The paragraph's row formatter and its rows controller in one: the row under construction, its
// geometry, and the walk over the paragraph's boxes.
class ParagraphBoxFormatter {
 public:
  ParagraphBoxFormatter(DocumentModel& model, PieceTable& pieceTable, BoxMeasurer& measurer, IColumnHost& host);

  // Starts a paragraph whose boxes are cached; rows go to the host's current column.
  void BeginParagraphFormatting(const ParagraphBoxCollection& boxes);
  // Formats one row: Continue while rows remain, Finish once the paragraph mark's row is done.
  FormattingProcess FormatNextRow();
  void EndParagraphFormatting();

  // A new section starts: what was after the last paragraph is forgotten, and for a start on a new
  // page or a change of columns the next row is put where it cannot fit.
  void BeginSectionFormatting(bool forceNewColumn);
  // Ends the current row's column at its bottom, so that the next row moves on.
  void Reset();
  int32_t CurrentRowTop() const noexcept { return nextRowTop_; }
  void SetCurrentRowTop(int32_t top) noexcept { nextRowTop_ = top; }
  // The line pitch of the section's document grid in layout units, 0 without grid lines: rows with
  // proportional spacing take whole multiples of it.
  void SetLineGridPitch(int32_t pitch) noexcept { lineGridPitch_ = pitch; }
  // Layout starting over at a page lays the page's first row out with the spacing before it had
  // (-1: as a fresh start gives it).
  void OverrideNextSpacingBefore(int32_t spacing) noexcept { spacingBeforeOverride_ = spacing; }
  // The run and character the next row starts at.
  FormatterPosition CurrentPosition() const noexcept {
    if (!boxes_ || boxes_->boxes.empty()) return {};
    const size_t box = std::min(static_cast<size_t>(position_.box), boxes_->boxes.size() - 1);
    FormatterPosition at = boxes_->boxes[box].box.start;
    if (static_cast<size_t>(position_.box) == box) at.offset += position_.offset;
    return at;
  }
  // The paragraph ended with a section mark.
  bool EndedWithSectionMark() const noexcept { return endedWithSectionMark_; }

 private:
  struct Position {
    int32_t box = 0;
    int32_t offset = 0;  // characters of the box already placed on earlier rows
    bool operator==(const Position&) const = default;
  };
  enum class Overfull : uint8_t { None, Horizontal, Vertical };

  void BeginParagraphGeometry();
  void StartRow(bool firstRowOfParagraph);
  Box MakeBox(Position at, int32_t* textStart = nullptr, int32_t* textLength = nullptr);
  bool RowHoldsOnlySpacesOrLeadingTabs() const;
  int32_t HeightWith(const Box& box, bool counts) const;
  void AddBox(const Box& box, bool countsForHeight);
  void RecomputeRowMetrics();
  bool CanFitHeight(int32_t rowHeight) const;
  // Tab stops, measured from the column's left edge.
  void AddTab(Box box, bool leading, Overfull& overfull);
  void FinishPendingTab();
  // The row is finished and appended to the column.
  void EndRow();
  // The row did not fit the column: move it (or the whole paragraph) to the next column.
  // False when the table row starts over instead, and the paragraph is abandoned.
  bool RollbackToStartOfRow();
  void ResetRow();
  // Keep with next: paragraphs at the end of `from` that must stay with the one starting in `to`
  // go along, unless that would leave `from` empty.
  void MoveKeptParagraphs(Column& from, Column& to);
  // A last row alone at the top of a column takes the row before it along (both rows when the
  // paragraph had only two there, which would otherwise leave its first row alone).
  void AvoidWidow(Column& column);
  int32_t SpacingBefore() const;
  int32_t SpacingAfter() const;
  bool ClosesNestedTable() const;

  DocumentModel& model_;
  PieceTable& pieceTable_;
  BoxMeasurer& measurer_;
  IColumnHost& host_;
  const ParagraphBoxCollection* boxes_ = nullptr;
  Paragraph* paragraph_ = nullptr;
  ParagraphFormattingInfo formatting_;
  TabFormattingInfo tabs_;
  std::unique_ptr<LineSpacingCalculatorBase> lineSpacing_;

  // Paragraph geometry, in layout units.
  int32_t leftIndent_ = 0;
  int32_t rightIndent_ = 0;
  int32_t firstRowIndent_ = 0;
  int32_t spacingBefore_ = 0;
  int32_t spacingAfter_ = 0;
  int32_t lineGridPitch_ = 0;
  int32_t spacingBeforeOverride_ = -1;
  int32_t previousSpacingAfter_ = 0;
  int32_t previousParagraphStyle_ = -1;
  bool hangingIndentTab_ = false;
  bool keepLinesTogether_ = false;
  bool closesNestedTable_ = false;
  bool movedWhole_ = false;
  bool widowControl_ = false;
  // The column where the paragraph's rows last ran out of room, and its first row there.
  Column* splitColumn_ = nullptr;
  int32_t splitFirstRow_ = 0;
  int32_t paragraphFirstColumnRows_ = -1;  // rows in the column before the paragraph started
  Column* paragraphColumn_ = nullptr;

  // The row under construction, and the box vector of the last finished one, reused.
  Row row_;
  std::vector<Box> spareBoxes_;
  bool rowStarted_ = false;
  bool firstRow_ = true;
  int32_t nextRowTop_ = 0;
  int32_t rowLeft_ = 0;
  int32_t rowRight_ = 0;
  int32_t currentX_ = 0;
  int32_t rowHeight_ = 0;
  int32_t maxAscentAndFree_ = 0;
  int32_t maxDescent_ = 0;
  int32_t maxPictureHeight_ = 0;
  bool horizontalOverflowSuppressed_ = false;
  Position rowStart_;
  Position position_;
  // The current word: where it starts in the row and in the boxes.
  int32_t wordStartInRow_ = 0;
  Position wordStart_;
  // A pending centre, right or decimal tab: its box in the row, its stop and alignment.
  int32_t pendingTabBox_ = -1;
  int32_t pendingTabStop_ = 0;
  TabAlignmentType pendingTabAlignment_ = TabAlignmentType::Left;
  bool finished_ = false;
  bool endedWithSectionMark_ = false;
  bool numberingAdded_ = false;
};

}  // namespace zeda::layout
