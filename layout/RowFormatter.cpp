/*
 * Breaks one paragraph's cached boxes into rows and stacks those rows in the host's columns, with
 * line-spacing calculators turning the measured ascent, descent and picture heights into row
 * heights. A caller starts a section with BeginSectionFormatting, then for each paragraph calls
 * BeginParagraphFormatting, then FormatNextRow until it returns Finish, then
 * EndParagraphFormatting. Each row is built by StartRow, then AddBox and AddTab, then EndRow,
 * which pushes it into the current column. These steps share the cursor position_, the vertical
 * cursor nextRowTop_ and the row under construction. When a row's height no longer fits,
 * RollbackToStartOfRow moves on to the next column. That move may carry the whole paragraph or its
 * keep-with-next predecessors, and AvoidWidow may pull rows after the paragraph's last row.
 */
#include "layout/RowFormatter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/UnitConverter.h"
#include "model/tables/Table.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"

namespace zeda::layout {

// --- Line spacing ---------------------------------------------------------------------------------

namespace {
// Single, one-and-a-half, double and multiple spacing scale the row's ascent and descent.
class ScaledLineSpacingCalculator final : public LineSpacingCalculatorBase {
 public:
  ScaledLineSpacingCalculator(ParagraphLineSpacing type, float multiplier) : type_(type), multiplier_(multiplier) {}
  // A row with no text metrics keeps the height it already has. For example, with ascent 12,
  // descent 4 and Double spacing the result is 32. When a picture rises above the text, Single
  // spacing gives the picture plus the descent, and other types give the scaled text height plus
  // the room the picture adds. For example, with rowHeight 40, h 16 and Double spacing the result
  // is 32 + 40 - 16 = 56.
  int32_t CalculateSpacing(int32_t rowHeight, int32_t ascentAndFree, int32_t pictureHeight,
                           int32_t descent) const override {
    if (ascentAndFree == 0 && descent == 0) return rowHeight;
    const int32_t h = ascentAndFree + descent;
    const int32_t v = Scale(h);
    if (pictureHeight > ascentAndFree)
      return type_ == ParagraphLineSpacing::Single ? descent + pictureHeight : v + rowHeight - h;
    return v;
  }

 private:
  // Multiple truncates toward zero. For example, with h = 15 and a multiplier of 1.15, 17.25
  // becomes 17.
  int32_t Scale(int32_t h) const {
    switch (type_) {
      case ParagraphLineSpacing::Sesquialteral: return h * 3 / 2;
      case ParagraphLineSpacing::Double: return h * 2;
      case ParagraphLineSpacing::Multiple: return static_cast<int32_t>(std::trunc(h * static_cast<double>(multiplier_)));
      default: return h;
    }
  }
  ParagraphLineSpacing type_;
  float multiplier_;
};

// Every row is spacing_ high, whatever it holds. CalcRowHeight is overridden as well, so the
// height used while the row is being built ignores its fonts too.
class ExactlyLineSpacingCalculator final : public LineSpacingCalculatorBase {
 public:
  explicit ExactlyLineSpacingCalculator(int32_t spacing) : spacing_(spacing) {}
  int32_t CalcRowHeight(int32_t, int32_t) const override { return spacing_; }
  int32_t CalculateSpacing(int32_t, int32_t, int32_t, int32_t) const override { return spacing_; }

 private:
  int32_t spacing_;
};

// On a document grid with lines, a row takes as many grid lines as its text needs, and
// proportional spacing counts in grid lines rather than in the font's height.
class GridLineSpacingCalculator final : public LineSpacingCalculatorBase {
 public:
  // Non-proportional types use a factor of 1.0, so only Sesquialteral, Double and Multiple stretch
  // the grid lines.
  GridLineSpacingCalculator(ParagraphLineSpacing type, float multiplier, int32_t pitch)
      : factor_(type == ParagraphLineSpacing::Sesquialteral ? 1.5
                : type == ParagraphLineSpacing::Double      ? 2.0
                : type == ParagraphLineSpacing::Multiple    ? static_cast<double>(multiplier)
                                                            : 1.0),
        pitch_(pitch) {}
  int32_t CalculateSpacing(int32_t rowHeight, int32_t ascentAndFree, int32_t pictureHeight,
                           int32_t descent) const override {
    if (ascentAndFree == 0 && descent == 0) return rowHeight;
    // The taller of the text ascent and the picture sets the height, so a picture counts the same
    // way as text on a grid.
    const int32_t h = std::max(ascentAndFree, pictureHeight) + descent;
    // The height is rounded up to whole grid lines, with at least one. For example, with pitch 18
    // and h = 16 that is 1 line, so Sesquialteral gives lround(27.0) = 27. With h = 30 it is 2
    // lines, so Single gives 36.
    const int32_t lines = std::max(1, (h + pitch_ - 1) / pitch_);
    return std::max(1, static_cast<int32_t>(std::lround(lines * pitch_ * factor_)));
  }

 private:
  double factor_;
  int32_t pitch_;
};

// The row grows with its content but is never lower than spacing_. DefaultRowHeight also makes an
// empty row start at spacing_.
class AtLeastLineSpacingCalculator final : public LineSpacingCalculatorBase {
 public:
  explicit AtLeastLineSpacingCalculator(int32_t spacing) : spacing_(spacing) {}
  int32_t CalculateSpacing(int32_t rowHeight, int32_t, int32_t, int32_t) const override {
    return std::max(spacing_, rowHeight);
  }
  int32_t DefaultRowHeight() const override { return spacing_; }

 private:
  int32_t spacing_;
};
}  // namespace

// Exact and at-least values are clamped to at least 1 layout unit. A negative multiplier throws,
// and a multiplier of 0 is read as 1. Every other type gets a scaling calculator with multiplier
// 1, and Scale picks the factor from the type.
std::unique_ptr<LineSpacingCalculatorBase> LineSpacingCalculatorBase::Create(ParagraphLineSpacing type,
                                                                            float lineSpacing,
                                                                            int32_t spacingInLayoutUnits) {
  switch (type) {
    case ParagraphLineSpacing::Exactly:
      return std::make_unique<ExactlyLineSpacingCalculator>(std::max(1, spacingInLayoutUnits));
    case ParagraphLineSpacing::AtLeast:
      return std::make_unique<AtLeastLineSpacingCalculator>(std::max(1, spacingInLayoutUnits));
    case ParagraphLineSpacing::Multiple:
      if (lineSpacing < 0) throw ArgumentException("multiplier", std::to_string(lineSpacing));
      return std::make_unique<ScaledLineSpacingCalculator>(type, lineSpacing == 0 ? 1.0f : lineSpacing);
    default: return std::make_unique<ScaledLineSpacingCalculator>(type, 1.0f);
  }
}

// --- The row formatter ----------------------------------------------------------------------------

namespace {
bool IsTabBox(const Box& box) { return box.type == BoxType::TabSpaceBox; }
bool IsPictureBox(const Box& box) { return box.type == BoxType::InlinePictureBox; }
// Only the first character of a text box is tested, so a box counts as a dash only when it begins
// with one.
bool IsDashBox(const ParagraphBoxCollection& boxes, const CachedBox& cached) {
  return cached.box.type == BoxType::TextBox && cached.textLength > 0 &&
         ParagraphCharacterFormatter::IsDash(boxes.text[static_cast<size_t>(cached.textStart)]);
}
// A box that holds a word or an object: what a row's first word is made of.
bool IsContentBox(const Box& box) {
  return !IsSpaceBoxType(box.type) && !IsMarkBoxType(box.type) && !IsTabBox(box) &&
         box.type != BoxType::FloatingObjectAnchorBox;
}
// A picture's whole height counts as ascent, so it stands on the baseline. A box without a font
// adds nothing.
int32_t AscentOf(const Box& box) {
  if (IsPictureBox(box)) return box.bounds.height;
  return box.font ? box.font->AscentAndFree() : 0;
}
// Pictures add no descent, and neither do boxes without a font.
int32_t DescentOf(const Box& box) { return !IsPictureBox(box) && box.font ? box.font->Descent() : 0; }
}  // namespace

ParagraphBoxFormatter::ParagraphBoxFormatter(DocumentModel& model, PieceTable& pieceTable, BoxMeasurer& measurer,
                                             IColumnHost& host)
    : model_(model), pieceTable_(pieceTable), measurer_(measurer), host_(host) {
  // Rows start at the top of the column that is current when the formatter is built.
  nextRowTop_ = host_.CurrentColumn().bounds.y;
}

// At a section start no spacing after and no contextual style carry over from the previous
// paragraph. forceNewColumn also moves the cursor back to the top of the current column.
void ParagraphBoxFormatter::BeginSectionFormatting(bool forceNewColumn) {
  previousSpacingAfter_ = 0;
  previousParagraphStyle_ = -1;
  if (forceNewColumn) Reset();
}

void ParagraphBoxFormatter::Reset() {
  Column& column = host_.CurrentColumn();
  nextRowTop_ = column.bounds.y;
}

// Resets all per-paragraph state. BeginParagraphGeometry must run after paragraph_, formatting_
// and boxes_ are set, because its spacing helpers read them and also read previousParagraphStyle_.
void ParagraphBoxFormatter::BeginParagraphFormatting(const ParagraphBoxCollection& boxes) {
  boxes_ = &boxes;
  paragraph_ = pieceTable_.Paragraphs()[boxes.paragraphIndex];
  formatting_ = paragraph_->GetMergedParagraphFormatting();
  tabs_ = paragraph_->GetTabs();
  position_ = {};
  finished_ = false;
  endedWithSectionMark_ = false;
  firstRow_ = true;
  rowStarted_ = false;
  // movedWhole_ limits moving the whole paragraph to the next column to one time. splitColumn_
  // records where the paragraph was split, for widow control.
  movedWhole_ = false;
  splitColumn_ = nullptr;
  BeginParagraphGeometry();
  closesNestedTable_ = ClosesNestedTable();

  const bool loneSectionMark = boxes.boxes.size() == 1 && boxes.boxes[0].box.type == BoxType::SectionMarkBox;
  Column* column = &host_.CurrentColumn();
  // Spacing after the previous paragraph collapses with this paragraph's spacing before only when
  // both are in the same column.
  if (column != paragraphColumn_) previousSpacingAfter_ = 0;
  // A page break before is honoured only in the main story, outside table cells, when the host
  // supports breaks and the column already has rows. On an empty column the break would leave a
  // blank page. A paragraph holding only a section mark is handled by FormatNextRow instead.
  if (formatting_.GetPageBreakBefore() && !loneSectionMark && host_.IsMainStory() && host_.SupportsBreaks() &&
      !boxes.inTableCell && !column->rows.empty()) {
    column = &host_.GetNextPageColumn();
    nextRowTop_ = column->bounds.y;
    previousSpacingAfter_ = 0;
  }
  // The column and its row count before this paragraph let a rollback count the paragraph's own
  // rows, and cut them off again with resize.
  paragraphColumn_ = column;
  paragraphFirstColumnRows_ = static_cast<int32_t>(column->rows.size());
}

// The empty paragraph a cell must end with after a table nested at its end: it only closes the
// cell, and takes no room.
bool ParagraphBoxFormatter::ClosesNestedTable() const {
  TableCell* cell = paragraph_->GetCell();
  const ParagraphIndex index = boxes_->paragraphIndex;
  // The paragraph must be the last one of its cell, not the first in the story, and exactly one
  // character long.
  if (!cell || index == 0 || cell->GetEndParagraphIndex() != index || paragraph_->Length() != 1) return false;
  // That single character must be the paragraph's own mark run.
  if (pieceTable_.Runs()[paragraph_->GetFirstRunIndex()]->Kind() != RunKind::Paragraph) return false;
  // The paragraph before it belongs to another cell, which is the nested table's last cell.
  TableCell* before = pieceTable_.Paragraphs()[index - 1]->GetCell();
  return before && before != cell;
}

void ParagraphBoxFormatter::BeginParagraphGeometry() {
  const auto& converter = model_.LayoutUnitConverter();
  leftIndent_ = converter.ToLayoutUnits(formatting_.GetLeftIndent());
  rightIndent_ = converter.ToLayoutUnits(formatting_.GetRightIndent());
  firstRowIndent_ = 0;
  switch (formatting_.GetFirstLineIndentType()) {
    case ParagraphFirstLineIndent::Indented: firstRowIndent_ = converter.ToLayoutUnits(formatting_.GetFirstLineIndent()); break;
    // A hanging first line gets a negative indent, so the first row starts left of the other rows.
    case ParagraphFirstLineIndent::Hanging: firstRowIndent_ = -converter.ToLayoutUnits(formatting_.GetFirstLineIndent()); break;
    case ParagraphFirstLineIndent::None: break;
  }
  hangingIndentTab_ = formatting_.GetFirstLineIndentType() == ParagraphFirstLineIndent::Hanging;
  keepLinesTogether_ = formatting_.GetKeepLinesTogether();
  widowControl_ = formatting_.GetWidowOrphanControl();
  const ParagraphLineSpacing type = formatting_.GetLineSpacingType();
  int32_t spacing = 0;
  // Exact and at-least values are rounded to whole model units before conversion. Other types pass
  // the stored value on as a multiplier.
  if (type == ParagraphLineSpacing::Exactly || type == ParagraphLineSpacing::AtLeast)
    spacing = converter.ToLayoutUnits(static_cast<int32_t>(std::lround(formatting_.GetLineSpacing())));
  lineSpacing_ = LineSpacingCalculatorBase::Create(type, formatting_.GetLineSpacing(), spacing);
  // With a line grid, every type except exact and at-least is replaced by the grid calculator. A
  // multiplier of 0 or less is read as 1 there.
  if (lineGridPitch_ > 0 && type != ParagraphLineSpacing::Exactly && type != ParagraphLineSpacing::AtLeast)
    lineSpacing_ = std::make_unique<GridLineSpacingCalculator>(
        type, formatting_.GetLineSpacing() <= 0 ? 1.0f : formatting_.GetLineSpacing(), lineGridPitch_);
  // Both spacings depend on previousParagraphStyle_ and the neighbouring paragraphs, so they are
  // worked out again for each paragraph.
  spacingBefore_ = SpacingBefore();
  spacingAfter_ = SpacingAfter();
}

// Automatic spacing is what web pages put between paragraphs: 14 points. A document that turns
// the web rule off keeps the spacing its paragraphs store.
constexpr int32_t kAutoSpacing = 280;
bool UsesAutoSpacing(const DocumentModel& model, bool automatic) {
  return automatic && model.DocumentProperties().htmlParagraphAutoSpacing;
}

// Automatic spacing stops at a table cell's edges, as a web page's cell holds its content without
// the margins of its first and last paragraphs: the cell's first paragraph gets none before it, its
// last none after it.
int32_t ParagraphBoxFormatter::SpacingBefore() const {
  int32_t before = formatting_.GetSpacingBefore();
  if (UsesAutoSpacing(model_, formatting_.GetBeforeAutoSpacing())) {
    const TableCell* cell = paragraph_->GetCell();
    // With automatic spacing, a cell's first paragraph gets 0 before it and any other paragraph
    // gets kAutoSpacing.
    before = cell && cell->GetStartParagraphIndex() == boxes_->paragraphIndex ? 0 : kAutoSpacing;
  }
  // Contextual spacing drops the space before when the previous paragraph of the flow, as recorded
  // at its mark, has the same style.
  if (formatting_.GetContextualSpacing() && previousParagraphStyle_ == paragraph_->ParagraphStyleIndex()) before = 0;
  // Negative stored spacing is clamped to 0 before conversion.
  return model_.LayoutUnitConverter().ToLayoutUnits(std::max(0, before));
}

int32_t ParagraphBoxFormatter::SpacingAfter() const {
  int32_t after = formatting_.GetSpacingAfter();
  if (UsesAutoSpacing(model_, formatting_.GetAfterAutoSpacing())) {
    const TableCell* cell = paragraph_->GetCell();
    // With automatic spacing, a cell's last paragraph gets 0 after it and any other paragraph gets
    // kAutoSpacing.
    after = cell && cell->GetEndParagraphIndex() == boxes_->paragraphIndex ? 0 : kAutoSpacing;
  }
  if (formatting_.GetContextualSpacing()) {
    // The next paragraph in the piece table is compared by style. The last paragraph has no next
    // one and keeps its spacing after.
    const ParagraphIndex next = boxes_->paragraphIndex + 1;
    if (next < pieceTable_.Paragraphs().Count() &&
        pieceTable_.Paragraphs()[next]->ParagraphStyleIndex() == paragraph_->ParagraphStyleIndex())
      after = 0;
  }
  return model_.LayoutUnitConverter().ToLayoutUnits(std::max(0, after));
}

void ParagraphBoxFormatter::StartRow(bool firstRowOfParagraph) {
  Column& column = host_.CurrentColumn();
  row_ = Row{};
  // The vector kept from the previous EndRow is reused for its capacity, then emptied.
  row_.boxes = std::move(spareBoxes_);
  row_.boxes.clear();
  row_.paragraphIndex = boxes_->paragraphIndex;
  rowLeft_ = column.bounds.x + leftIndent_ + (firstRowOfParagraph ? firstRowIndent_ : 0);
  rowRight_ = column.bounds.Right() - rightIndent_;
  currentX_ = rowLeft_;
  rowHeight_ = lineSpacing_->DefaultRowHeight();
  maxAscentAndFree_ = maxDescent_ = maxPictureHeight_ = 0;
  horizontalOverflowSuppressed_ = false;
  pendingTabBox_ = -1;
  rowStart_ = position_;
  wordStart_ = position_;
  wordStartInRow_ = 0;
  row_.spaceBefore = 0;
  if (firstRowOfParagraph) {
    // Spacing before collapses against the previous paragraph's spacing after. For example, 10
    // before and 6 after give 4, while 4 before and 6 after give 0.
    row_.spaceBefore = std::max(0, spacingBefore_ - previousSpacingAfter_);
    // An override of 0 or more replaces the collapsed value once and is then cleared back to -1.
    if (spacingBeforeOverride_ >= 0) row_.spaceBefore = std::exchange(spacingBeforeOverride_, -1);
    row_.processingFlags |= static_cast<uint16_t>(RowProcessingFlag::FirstParagraphRow);
    // The numbering boxes sit at the start of the first row: the number first, then an optional
    // separator that may be a tab.
    if (!boxes_->numberingListBoxes.empty()) {
      row_.numberingListBoxes = boxes_->numberingListBoxes;
      row_.numberingListText = boxes_->numberingListText;
      Box& number = row_.numberingListBoxes.front();
      number.bounds.x = currentX_;
      currentX_ += number.bounds.width;
      if (row_.numberingListBoxes.size() > 1) {
        Box& separator = row_.numberingListBoxes[1];
        separator.bounds.x = currentX_;
        if (IsTabBox(separator)) {
          // The number's tab reaches the text's indent when the number hangs before it, else the
          // next stop.
          const int32_t indentEdge = column.bounds.x + leftIndent_;
          int32_t stop = 0;
          // For example, with the column at x 0, a left indent of 720, the number ending at 300
          // and a custom tab at 500, the stop is 500. Without that tab, the stop is 720.
          if (hangingIndentTab_ && currentX_ < indentEdge) {
            stop = indentEdge;
            for (const TabInfo& tab : tabs_.Items()) {
              const int32_t at = column.bounds.x + model_.LayoutUnitConverter().ToLayoutUnits(tab.Position());
              if (!tab.Deleted() && at > currentX_ && at < stop) stop = at;
            }
          } else {
            const int32_t d = std::max(1, model_.LayoutUnitConverter().ToLayoutUnits(
                                              model_.DocumentProperties().defaultTabWidth));
            // Default stops lie on a grid of d from the column's left edge. For example, with d =
            // 720, x 300 gives 720 and x 720 gives 1440, so the stop is always strictly to the
            // right.
            stop = column.bounds.x + ((currentX_ - column.bounds.x) / d + 1) * d;
          }
          separator.bounds.width = std::max(0, stop - currentX_);
        }
        currentX_ += separator.bounds.width;
      }
      for (const Box& box : row_.numberingListBoxes) {
        maxAscentAndFree_ = std::max(maxAscentAndFree_, AscentOf(box));
        maxDescent_ = std::max(maxDescent_, DescentOf(box));
      }
      // The number's font enters the row height, so a large number makes the first row taller.
      rowHeight_ = lineSpacing_->CalcRowHeight(rowHeight_, maxAscentAndFree_ + maxDescent_);
      // textOffset is how far the paragraph text starts right of rowLeft_, past the number and the
      // separator.
      row_.textOffset = currentX_ - rowLeft_;
    }
  }
}

// Returns a copy of the cached box, ready to place. The optional out parameters receive the box's
// text range in the paragraph text. A layout-dependent text box is measured from the text the host
// gives for its run, at this point in layout.
Box ParagraphBoxFormatter::MakeBox(Position at, int32_t* textStart, int32_t* textLength) {
  const CachedBox& cached = boxes_->boxes[static_cast<size_t>(at.box)];
  Box box = cached.box;
  int32_t start = cached.textStart;
  int32_t length = cached.textLength;
  if (at.offset > 0) {
    // The rest of a word split on an earlier row: measured as the characters it holds now.
    start += at.offset;
    length -= at.offset;
    box.start.offset += at.offset;
    box.bounds = MeasureTextStretch(measurer_, *boxes_, start, length, *box.font, &box.text);
  } else if (box.type == BoxType::LayoutDependentTextBox && box.font) {
    box.text = &measurer_.MeasureText(host_.GetLayoutDependentText(box.start.runIndex), *box.font);
    box.bounds = {0, 0, box.text->Width(), box.text->Height()};
  }
  if (textStart) *textStart = start;
  if (textLength) *textLength = length;
  return box;
}

// An empty row also returns true. The callers use the result to decide whether a mark or a break
// adds to the row's height, so a mark after text never makes the row taller.
bool ParagraphBoxFormatter::RowHoldsOnlySpacesOrLeadingTabs() const {
  for (const Box& box : row_.boxes)
    if (!IsSpaceBoxType(box.type) && !IsTabBox(box)) return false;
  return true;
}

// Works out, without changing any state, how high the row would be with box added, including its
// spacing before. If counts is false, the box is only checked against the current height.
int32_t ParagraphBoxFormatter::HeightWith(const Box& box, bool counts) const {
  int32_t ascent = maxAscentAndFree_, descent = maxDescent_, picture = maxPictureHeight_;
  int32_t height = rowHeight_;
  if (counts) {
    ascent = std::max(ascent, AscentOf(box));
    descent = std::max(descent, DescentOf(box));
    if (IsPictureBox(box)) picture = std::max(picture, box.bounds.height);
    height = lineSpacing_->CalcRowHeight(height, ascent + descent);
  }
  return lineSpacing_->CalculateSpacing(height, ascent, picture, descent) + row_.spaceBefore;
}

bool ParagraphBoxFormatter::CanFitHeight(int32_t rowHeight) const {
  return host_.CanFitRow(host_.CurrentColumn(), nextRowTop_, rowHeight);
}

// Places the box at the cursor. It takes the run's row flags, except for marks, and flags rows
// holding note references. IsMovable later reads those flags.
void ParagraphBoxFormatter::AddBox(const Box& source, bool countsForHeight) {
  Box box = source;
  box.bounds.x = currentX_;
  box.bounds.y = nextRowTop_;
  if (countsForHeight) {
    maxAscentAndFree_ = std::max(maxAscentAndFree_, AscentOf(box));
    maxDescent_ = std::max(maxDescent_, DescentOf(box));
    if (IsPictureBox(box)) maxPictureHeight_ = std::max(maxPictureHeight_, box.bounds.height);
    rowHeight_ = lineSpacing_->CalcRowHeight(rowHeight_, maxAscentAndFree_ + maxDescent_);
  }
  if (box.start.runIndex < pieceTable_.Runs().Count() && !IsMarkBoxType(box.type))
    row_.processingFlags |= pieceTable_.Runs()[box.start.runIndex]->GetRowProcessingFlags();
  if (box.type == BoxType::LayoutDependentTextBox) {
    const RunKind kind = pieceTable_.Runs()[box.start.runIndex]->Kind();
    if (kind == RunKind::FootNote) row_.processingFlags |= static_cast<uint16_t>(RowProcessingFlag::ContainsFootNotes);
    if (kind == RunKind::EndNote) row_.processingFlags |= static_cast<uint16_t>(RowProcessingFlag::ContainsEndNotes);
  }
  currentX_ += box.bounds.width;
  row_.boxes.push_back(box);
}

// Recomputes the height and the cursor from what remains in the row after a word wrap has cut
// boxes off. An empty row keeps the calculator's default height.
void ParagraphBoxFormatter::RecomputeRowMetrics() {
  rowHeight_ = lineSpacing_->DefaultRowHeight();
  maxAscentAndFree_ = maxDescent_ = maxPictureHeight_ = 0;
  currentX_ = rowLeft_;
  // The cut may have removed the pending tab, so its index is no longer kept.
  pendingTabBox_ = -1;
  for (const Box& box : row_.numberingListBoxes) {
    maxAscentAndFree_ = std::max(maxAscentAndFree_, AscentOf(box));
    maxDescent_ = std::max(maxDescent_, DescentOf(box));
    currentX_ += box.bounds.width;
  }
  for (const Box& box : row_.boxes) {
    maxAscentAndFree_ = std::max(maxAscentAndFree_, AscentOf(box));
    maxDescent_ = std::max(maxDescent_, DescentOf(box));
    if (IsPictureBox(box)) maxPictureHeight_ = std::max(maxPictureHeight_, box.bounds.height);
    currentX_ += box.bounds.width;
  }
  if (!row_.boxes.empty() || !row_.numberingListBoxes.empty())
    rowHeight_ = lineSpacing_->CalcRowHeight(rowHeight_, maxAscentAndFree_ + maxDescent_);
}

// Settles the width of the last non-left tab now that the text after it is known, then moves that
// text right by the width. For example, with a right stop at 5000, the tab at 3000 and text 800
// wide, the width is 1200. A center stop gives 5000 - (3000 + 400) = 1600.
void ParagraphBoxFormatter::FinishPendingTab() {
  if (pendingTabBox_ < 0) return;
  const size_t index = static_cast<size_t>(pendingTabBox_);
  pendingTabBox_ = -1;
  Box& tab = row_.boxes[index];
  const int32_t tabX = tab.bounds.x;
  // The text after the tab, up to its last box that is not a space.
  size_t last = index;
  // Trailing spaces and marks after the text are left out, so right and center alignment ignore
  // them.
  for (size_t i = index + 1; i < row_.boxes.size(); ++i)
    if (!IsSpaceBoxType(row_.boxes[i].type) && !IsMarkBoxType(row_.boxes[i].type)) last = i;
  int32_t textWidth = 0;
  for (size_t i = index + 1; i <= last; ++i) textWidth += row_.boxes[i].bounds.width;
  int32_t width = 0;
  switch (pendingTabAlignment_) {
    case TabAlignmentType::Right: width = pendingTabStop_ - (tabX + textWidth); break;
    case TabAlignmentType::Center: width = pendingTabStop_ - (tabX + textWidth / 2); break;
    case TabAlignmentType::Decimal: {
      const char16_t separator = model_.NumberDecimalSeparator();
      // If no separator is found, the whole text stands before it, so the stop acts like a right
      // tab.
      int32_t before = textWidth;
      int32_t passed = 0;
      bool found = false;
      for (size_t i = index + 1; i <= last && !found; ++i) {
        const Box& box = row_.boxes[i];
        if (IsTextBoxType(box.type) && box.text) {
          const auto& positions = boxes_->positions;
          // Find the box's characters in the paragraph text by its start.
          for (size_t k = 0; k < box.text->shaped.caretPositions.size(); ++k) {
            const FormatterPosition at{box.start.runIndex, box.start.offset + static_cast<int32_t>(k)};
            auto it = std::lower_bound(positions.begin(), positions.end(), at);
            if (it == positions.end() || !(*it == at)) break;
            if (boxes_->text[static_cast<size_t>(it - positions.begin())] == separator) {
              // The width before the separator is the width of the earlier boxes plus the caret
              // position of the character before it in this box, or 0 when the separator is the
              // box's first character.
              before = passed + (k == 0 ? 0 : box.text->shaped.caretPositions[k - 1]);
              found = true;
              break;
            }
          }
        }
        passed += box.bounds.width;
      }
      width = pendingTabStop_ - (tabX + before);
      break;
    }
    case TabAlignmentType::Left: width = pendingTabStop_ - tabX; break;
  }
  // Text after a stop inside the paragraph never passes its right edge.
  if (pendingTabStop_ <= rowRight_) width = std::min(width, rowRight_ - tabX - textWidth);
  // If the text already passes the stop, the tab gets zero width rather than a negative one.
  width = std::max(0, width);
  tab.bounds.width = width;
  for (size_t i = index + 1; i < row_.boxes.size(); ++i) row_.boxes[i].bounds.x += width;
  currentX_ += width;
  // The leader repeats as many times as its character fits in the tab, at least once and within
  // int16_t. For example, a width of 1200 with dotWidth 50 gives 24 dots.
  if (tab.leader != TabLeaderType::None && tab.font) {
    const auto& m = tab.font->Metrics();
    int32_t charWidth = m.dotWidth;
    switch (tab.leader) {
      case TabLeaderType::MiddleDots: charWidth = m.middleDotWidth; break;
      case TabLeaderType::Hyphens: charWidth = m.dashWidth; break;
      case TabLeaderType::Underline:
      case TabLeaderType::ThickLine: charWidth = m.underscoreWidth; break;
      case TabLeaderType::EqualSign: charWidth = m.equalSignWidth; break;
      default: break;
    }
    tab.leaderCount = static_cast<int16_t>(std::clamp(width / std::max(1, charWidth), 1, 32767));
  }
}

// Any earlier pending tab is settled first, so currentX_ is final before the next stop is chosen.
// overfull is set to Horizontal when the tab has to start the next row instead.
void ParagraphBoxFormatter::AddTab(Box box, bool leading, Overfull& overfull) {
  FinishPendingTab();
  Column& column = host_.CurrentColumn();
  const auto& converter = model_.LayoutUnitConverter();
  const int32_t relative = currentX_ - column.bounds.x;
  // The first custom stop strictly right of the current position; a hanging paragraph's indent
  // counts as one when the paragraph is not in a list.
  std::optional<TabInfo> stop;
  int32_t stopAt = 0;
  // The first non-deleted stop beyond the cursor, in the order the tab list gives, is taken.
  for (const TabInfo& tab : tabs_.Items()) {
    if (tab.Deleted()) continue;
    const int32_t at = converter.ToLayoutUnits(tab.Position());
    if (at > relative) {
      stop = tab;
      stopAt = at;
      break;
    }
  }
  // The hanging indent counts only while it lies to the right of the cursor and before any custom
  // stop found.
  if (hangingIndentTab_ && !paragraph_->IsInList() && leftIndent_ > relative && (!stop || leftIndent_ < stopAt)) {
    stop = TabInfo(0);
    stopAt = leftIndent_;
  }
  bool isDefault = false;
  if (!stop) {
    const int32_t d = std::max(1, converter.ToLayoutUnits(model_.DocumentProperties().defaultTabWidth));
    // For example, with d = 720 and relative = 1000, the default stop is 1440.
    stopAt = (relative / d + 1) * d;
    stop = TabInfo(0);
    isDefault = true;
  }
  const int32_t stopX = column.bounds.x + stopAt;
  // A default stop past the paragraph's edge does not fit: the tab starts the next row, unless it
  // is the first thing on its row.
  if (isDefault && stopX > rowRight_ && !row_.boxes.empty()) {
    overfull = Overfull::Horizontal;
    return;
  }
  box.leader = isDefault ? TabLeaderType::None : stop->Leader();
  const TabAlignmentType alignment = isDefault ? TabAlignmentType::Left : stop->Alignment();
  // The width is settled once the text after the tab is known (at once for left stops).
  box.bounds.width = 0;
  // A custom stop beyond the right edge turns off width wrapping for the rest of the row, so the
  // text after it is not wrapped away from its stop.
  if (!isDefault && (alignment == TabAlignmentType::Left ? stopX : currentX_) > rowRight_)
    horizontalOverflowSuppressed_ = true;
  AddBox(box, true);
  // Non-left tabs stay pending until the next tab or EndRow, and their width stays 0 until then.
  if (alignment == TabAlignmentType::Left) {
    pendingTabBox_ = static_cast<int32_t>(row_.boxes.size()) - 1;
    pendingTabStop_ = stopX;
    pendingTabAlignment_ = TabAlignmentType::Left;
    // Left tabs are complete at once; only the leader count is left to work out.
    FinishPendingTab();
  } else {
    pendingTabBox_ = static_cast<int32_t>(row_.boxes.size()) - 1;
    pendingTabStop_ = stopX;
    pendingTabAlignment_ = alignment;
  }
  (void)leading;
}

// Closes the row being built. It settles any pending tab, fixes the height and adds the spacing
// after to the paragraph's last row. It then pushes the row into the current column, tells the
// host, and on the last row runs widow control.
void ParagraphBoxFormatter::EndRow() {
  FinishPendingTab();
  // A row of an inline object alone (and the paragraph mark) stands on its baseline.
  bool anyObject = false, onlyObjects = true;
  for (const Box& box : row_.boxes) {
    if (IsPictureBox(box)) anyObject = true;
    else if (!IsMarkBoxType(box.type)) onlyObjects = false;
  }
  // On a row of pictures and marks only, the descent is dropped, so the object stands on the
  // baseline.
  onlyObjects = onlyObjects && anyObject;
  int32_t height = lineSpacing_->CalculateSpacing(rowHeight_, maxAscentAndFree_, maxPictureHeight_,
                                                  onlyObjects ? 0 : maxDescent_) +
                   row_.spaceBefore;
  // The empty paragraph closing a nested table takes no height.
  if (closesNestedTable_) height = 0;
  row_.bounds = {rowLeft_, nextRowTop_, rowRight_ - rowLeft_, height};
  if (finished_) {
    row_.processingFlags |= static_cast<uint16_t>(RowProcessingFlag::LastParagraphRow);
    // The height before the spacing after is kept separately in lastParagraphRowOriginalHeight.
    row_.lastParagraphRowOriginalHeight = height;
    if (!closesNestedTable_) row_.bounds.height += spacingAfter_;
  }
  for (Box& box : row_.boxes) box.bounds.y = nextRowTop_;
  // The next row starts below this one, spacing after included.
  nextRowTop_ += row_.bounds.height;
  Column& column = host_.CurrentColumn();
  // A finished row keeps its boxes for the life of the layout, so it gets them without room to
  // spare; the grown vector is kept for building the next row.
  std::vector<Box> exact(row_.boxes.begin(), row_.boxes.end());
  spareBoxes_ = std::move(row_.boxes);
  row_.boxes = std::move(exact);
  column.rows.push_back(std::move(row_));
  host_.OnRowEnded(column.rows.back());
  // Must run after the row is pushed, because AvoidWidow counts the column's rows.
  if (finished_) AvoidWidow(column);
  row_ = Row{};
  rowStarted_ = false;
  // Later rows of the paragraph get no first-row indent and no numbering.
  firstRow_ = false;
}

// Drops the row being built without pushing it into the column.
void ParagraphBoxFormatter::ResetRow() {
  row_ = Row{};
  rowStarted_ = false;
}

namespace {
void ShiftBox(Box& box, int32_t dx, int32_t dy) {
  box.bounds.x += dx;
  box.bounds.y += dy;
}
}  // namespace

// Moves a row with all its boxes, numbering boxes, underlines and strikeouts by the same offset.
void ShiftRow(Row& row, int32_t dx, int32_t dy) {
  row.bounds.x += dx;
  row.bounds.y += dy;
  for (Box& box : row.boxes) ShiftBox(box, dx, dy);
  for (Box& box : row.numberingListBoxes) ShiftBox(box, dx, dy);
  for (CharacterLineBox& line : row.underlines) line.bounds.x += dx, line.bounds.y += dy;
  for (CharacterLineBox& line : row.strikeouts) line.bounds.x += dx, line.bounds.y += dy;
}

// Rows that may not change pages after the fact: their notes were placed on their page, and
// breaks decided where they end.
bool IsMovable(const Row& row) {
  constexpr uint16_t notes = static_cast<uint16_t>(RowProcessingFlag::ContainsFootNotes) |
                             static_cast<uint16_t>(RowProcessingFlag::ContainsEndNotes);
  if (row.processingFlags & notes) return false;
  for (const Box& box : row.boxes)
    if (box.type == BoxType::PageBreakBox || box.type == BoxType::ColumnBreakBox ||
        box.type == BoxType::SectionMarkBox)
      return false;
  return true;
}

namespace {

// Moves rows [first, end) of `from` to the top of `to`, above the rows `to` already holds. A
// paragraph's first row that moves loses its spacing before, as rows moved on do. False (and
// nothing moved) when they would not fit.
bool MoveRowsToColumnTop(Column& from, size_t first, Column& to) {
  int32_t moved = 0;
  for (size_t i = first; i < from.rows.size(); ++i) {
    if (!IsMovable(from.rows[i])) return false;
    // The first moved row's spacing before is not counted, because it is dropped when the row
    // lands at the top.
    moved += from.rows[i].bounds.height - (i == first ? from.rows[i].spaceBefore : 0);
  }
  int32_t existing = 0;
  for (const Row& row : to.rows) existing += row.bounds.height;
  if (moved + existing > to.bounds.height) return false;
  // The target column's rows are pushed down first, to make room above them.
  for (Row& row : to.rows) ShiftRow(row, 0, moved);
  std::vector<Row> rows(std::make_move_iterator(from.rows.begin() + static_cast<std::ptrdiff_t>(first)),
                        std::make_move_iterator(from.rows.end()));
  from.rows.erase(from.rows.begin() + static_cast<std::ptrdiff_t>(first), from.rows.end());
  rows.front().bounds.height -= rows.front().spaceBefore;
  rows.front().spaceBefore = 0;
  int32_t top = to.bounds.y;
  for (Row& row : rows) {
    // Rows are shifted by the difference between the two columns' left edges and stacked from the
    // target column's top.
    ShiftRow(row, to.bounds.x - from.bounds.x, top - row.bounds.y);
    top += row.bounds.height;
  }
  to.rows.insert(to.rows.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  return true;
}

}  // namespace

// Called when the row being built no longer fits the column's height. It returns false only when
// the host rolled back a whole table row. In that case the paragraph is marked finished and the
// caller returns RestartFromTheStartOfRow. Otherwise a fresh row is started in the next column and
// the caller goes on from position_.
bool ParagraphBoxFormatter::RollbackToStartOfRow() {
  if (boxes_->inTableCell && host_.RollbackToStartOfTableRow()) {
    ResetRow();
    finished_ = true;
    return false;
  }
  Column& column = host_.CurrentColumn();
  // rowsHere is this paragraph's rows in the current column, counted from the row count recorded
  // when the paragraph entered the column.
  const int32_t rowsHere = paragraphColumn_ == &column
                               ? std::max(0, static_cast<int32_t>(column.rows.size()) - paragraphFirstColumnRows_)
                               : 0;
  // The paragraph is moved whole only if rows of other content come before it in the column. A
  // paragraph at the top of a column gains nothing by moving.
  const bool paragraphHasRowsHere = rowsHere > 0 && paragraphFirstColumnRows_ > 0;
  const bool mainFlow = host_.IsMainStory() && !boxes_->inTableCell;
  // The paragraph's first row alone at the foot of the column.
  const bool orphan = widowControl_ && rowsHere == 1 && splitColumn_ == nullptr && !movedWhole_;
  ResetRow();
  bool startsInNext = firstRow_ && rowsHere == 0;
  if ((keepLinesTogether_ || orphan) && !movedWhole_ && mainFlow && paragraphHasRowsHere) {
    // Kept together: the whole paragraph goes to the next column, once.
    column.rows.resize(static_cast<size_t>(paragraphFirstColumnRows_));
    movedWhole_ = true;
    position_ = {};
    firstRow_ = true;
    startsInNext = true;
  } else {
    // Otherwise the paragraph splits: the current row is rebuilt from its start in the next
    // column, and the split is recorded for AvoidWidow.
    position_ = rowStart_;
    if (rowsHere > 0) {
      splitColumn_ = &column;
      splitFirstRow_ = paragraphFirstColumnRows_;
    }
  }
  Column& next = host_.GetNextColumn();
  nextRowTop_ = next.bounds.y;
  // When the paragraph starts in an empty next column, preceding keep-with-next paragraphs follow
  // it there.
  if (startsInNext && mainFlow && next.rows.empty()) MoveKeptParagraphs(column, next);
  // The next column may already hold rows, for example moved paragraphs, so formatting continues
  // below them.
  if (!next.rows.empty()) nextRowTop_ = next.rows.back().bounds.Bottom();
  paragraphColumn_ = &next;
  paragraphFirstColumnRows_ = static_cast<int32_t>(next.rows.size());
  // A row moved to the next column loses its spacing before.
  spacingBefore_ = 0;
  previousSpacingAfter_ = 0;
  StartRow(firstRow_);
  rowStarted_ = true;
  return true;
}

void ParagraphBoxFormatter::MoveKeptParagraphs(Column& from, Column& to) {
  constexpr uint16_t firstRowFlag = static_cast<uint16_t>(RowProcessingFlag::FirstParagraphRow);
  size_t first = from.rows.size();
  // Walks back from the preceding paragraph as long as paragraphs are outside cells and marked
  // keep-with-next.
  for (ParagraphIndex p = boxes_->paragraphIndex - 1; p >= 0; --p) {
    Paragraph* paragraph = pieceTable_.Paragraphs()[p];
    if (paragraph->GetCell() != nullptr || !paragraph->GetMergedParagraphFormatting().GetKeepWithNext()) break;
    size_t start = first;
    while (start > 0 && from.rows[start - 1].paragraphIndex == p) --start;
    // Only whole paragraphs move.
    if (start == first || !(from.rows[start].processingFlags & firstRowFlag)) break;
    first = start;
  }
  // Nothing is moved when nothing was found, or when the column would be emptied. If the rows do
  // not fit, MoveRowsToColumnTop moves nothing.
  if (first == 0 || first >= from.rows.size()) return;
  MoveRowsToColumnTop(from, first, to);
}

// Runs after a paragraph that was split ends, when its only row in this column is its last row and
// the row stands alone at the column's top. Only main-story paragraphs outside cells qualify.
void ParagraphBoxFormatter::AvoidWidow(Column& column) {
  if (!widowControl_ || !splitColumn_ || splitColumn_ == &column || paragraphColumn_ != &column ||
      paragraphFirstColumnRows_ != 0 || column.rows.size() != 1 || !host_.IsMainStory() || boxes_->inTableCell)
    return;
  const int32_t left = static_cast<int32_t>(splitColumn_->rows.size()) - splitFirstRow_;
  // For example, with 4 rows left in the previous column, 1 moves here, giving 3 there and 2 here.
  if (left >= 3) {
    MoveRowsToColumnTop(*splitColumn_, splitColumn_->rows.size() - 1, column);
  } else if (left == 2 && splitFirstRow_ > 0) {
    MoveRowsToColumnTop(*splitColumn_, static_cast<size_t>(splitFirstRow_), column);
  }
  // Rows were inserted above, so the next row goes below the column's last row.
  nextRowTop_ = column.rows.back().bounds.Bottom();
}

// Builds at most one row per call. It returns Continue after a row ends with more to come, Finish
// when the paragraph is done, and RestartFromTheStartOfRow when the host rolled back a table row.
FormattingProcess ParagraphBoxFormatter::FormatNextRow() {
  if (finished_) return FormattingProcess::Finish;
  const auto& boxes = boxes_->boxes;
  // A section mark alone in its paragraph after a paragraph mark closes the previous row.
  if (position_.box == 0 && !rowStarted_ && boxes.size() == 1 && boxes[0].box.type == BoxType::SectionMarkBox &&
      paragraph_->GetIndex() > 0 && !boxes_->inTableCell) {
    Paragraph* previous = pieceTable_.Paragraphs()[paragraph_->GetIndex() - 1];
    Column& column = host_.CurrentColumn();
    if (previous->GetCell() == nullptr && !previous->HasFrameProperties() && !column.rows.empty()) {
      Box mark = boxes[0].box;
      const Row& last = column.rows.back();
      // The mark is placed after the row's last box, or at the row's left edge if the row is
      // empty.
      mark.bounds.x = last.boxes.empty() ? last.bounds.x : last.boxes.back().bounds.Right();
      mark.bounds.y = last.bounds.y;
      column.rows.back().boxes.push_back(mark);
      finished_ = true;
      endedWithSectionMark_ = true;
      return FormattingProcess::Finish;
    }
  }
  if (!rowStarted_) {
    StartRow(firstRow_);
    rowStarted_ = true;
  }
  for (;;) {
    // Running past the last box, for a paragraph without a mark, still ends and pushes the row.
    if (static_cast<size_t>(position_.box) >= boxes.size()) {
      // Every paragraph ends with its mark; a paragraph cut short still ends its row.
      finished_ = true;
      EndRow();
      return FormattingProcess::Finish;
    }
    const CachedBox& cached = boxes[static_cast<size_t>(position_.box)];
    int32_t textStart = 0, textLength = 0;
    Box box = MakeBox(position_, &textStart, &textLength);
    switch (box.type) {
      case BoxType::ParagraphMarkBox:
      case BoxType::SectionMarkBox: {
        // The mark adds height only on an otherwise empty row.
        const bool counts = RowHoldsOnlySpacesOrLeadingTabs();
        if (!CanFitHeight(HeightWith(box, counts))) {
          if (!RollbackToStartOfRow()) return FormattingProcess::RestartFromTheStartOfRow;
          continue;
        }
        AddBox(box, counts);
        finished_ = true;
        endedWithSectionMark_ = box.type == BoxType::SectionMarkBox;
        EndRow();
        // The spacing after and style recorded here drive the next paragraph's collapsing and
        // contextual spacing.
        previousSpacingAfter_ = spacingAfter_;
        previousParagraphStyle_ = paragraph_->ParagraphStyleIndex();
        return FormattingProcess::Finish;
      }
      case BoxType::LineBreakBox:
      case BoxType::PageBreakBox:
      case BoxType::ColumnBreakBox: {
        const bool atParagraphStart = position_ == Position{} && row_.boxes.empty();
        // A page or column break first in the paragraph loses its spacing before.
        if (atParagraphStart && box.type != BoxType::LineBreakBox && host_.SupportsBreaks()) row_.spaceBefore = 0;
        const bool counts = RowHoldsOnlySpacesOrLeadingTabs();
        // A page or column break that starts a row on a full page stays at its foot: moved on, it
        // would leave a blank page (or column) behind before the text it sends onwards.
        const bool hangingBreak = box.type != BoxType::LineBreakBox && host_.SupportsBreaks() && row_.boxes.empty();
        if (!hangingBreak && !CanFitHeight(HeightWith(box, counts))) {
          if (!RollbackToStartOfRow()) return FormattingProcess::RestartFromTheStartOfRow;
          continue;
        }
        AddBox(box, counts);
        ++position_.box;
        position_.offset = 0;
        EndRow();
        // After a page or column break, formatting continues at the top of the next page's or next
        // column's first free row. The split record is cleared, so widow control does not act
        // across a forced break.
        if (box.type != BoxType::LineBreakBox && host_.SupportsBreaks()) {
          Column& next = box.type == BoxType::PageBreakBox ? host_.GetNextPageColumn() : host_.GetNextColumn();
          nextRowTop_ = next.bounds.y;
          paragraphColumn_ = &next;
          paragraphFirstColumnRows_ = static_cast<int32_t>(next.rows.size());
          splitColumn_ = nullptr;
          previousSpacingAfter_ = 0;
        }
        return FormattingProcess::Continue;
      }
      // Spaces are checked for height only. Their width may pass rowRight_.
      case BoxType::SingleSpaceBox:
      case BoxType::SpaceBoxa:
        // Spaces may hang past the right edge.
        if (!CanFitHeight(HeightWith(box, true))) {
          if (!RollbackToStartOfRow()) return FormattingProcess::RestartFromTheStartOfRow;
          continue;
        }
        AddBox(box, true);
        ++position_.box;
        position_.offset = 0;
        continue;
      case BoxType::TabSpaceBox: {
        if (!CanFitHeight(HeightWith(box, true))) {
          if (!RollbackToStartOfRow()) return FormattingProcess::RestartFromTheStartOfRow;
          continue;
        }
        Overfull overfull = Overfull::None;
        AddTab(box, RowHoldsOnlySpacesOrLeadingTabs(), overfull);
        // The tab was not added and position_ stays on it, so the next call starts a new row with
        // the tab first, where it is always accepted.
        if (overfull == Overfull::Horizontal) {
          EndRow();
          return FormattingProcess::Continue;
        }
        ++position_.box;
        position_.offset = 0;
        continue;
      }
      default: break;
    }

    // A word, a dash, an object: a new word starts after spaces and tabs, and text after a dash.
    const Box* previous = row_.boxes.empty() ? nullptr : &row_.boxes.back();
    const bool isDash = IsDashBox(*boxes_, cached);
    // A new word starts after a space, a tab or a picture, at a picture, and at the rest of a word
    // cut on an earlier row.
    bool newWord = previous == nullptr || IsSpaceBoxType(previous->type) || IsTabBox(*previous) ||
                   IsPictureBox(*previous) || IsPictureBox(box) || (position_.offset > 0 && row_.boxes.empty());
    // Text right after a dash box starts a new word, so a row can break after a dash.
    if (!newWord && previous && !isDash && previous->type == BoxType::TextBox && position_.box > 0) {
      const CachedBox& before = boxes[static_cast<size_t>(position_.box - 1)];
      if (IsDashBox(*boxes_, before)) newWord = true;
    }
    if (newWord) {
      wordStartInRow_ = static_cast<int32_t>(row_.boxes.size());
      wordStart_ = position_;
    }
    if (!CanFitHeight(HeightWith(box, true))) {
      if (!RollbackToStartOfRow()) return FormattingProcess::RestartFromTheStartOfRow;
      continue;
    }
    if (!horizontalOverflowSuppressed_ && currentX_ + box.bounds.width > rowRight_) {
      bool firstWord = true;
      // The word is the row's first word when no word or object box comes before it.
      for (int32_t i = 0; i < wordStartInRow_; ++i)
        if (IsContentBox(row_.boxes[static_cast<size_t>(i)])) firstWord = false;
      if (!firstWord) {
        // Word wrap: the word starts the next row, and so does a tab right before it.
        row_.boxes.resize(static_cast<size_t>(wordStartInRow_));
        position_ = wordStart_;
        if (!row_.boxes.empty() && IsTabBox(row_.boxes.back())) {
          const Box& tab = row_.boxes.back();
          const auto& cached = boxes_->boxes;
          // The tab's cached index is found by its start, which relies on the cached boxes being
          // ordered by start.
          const auto at = std::lower_bound(cached.begin(), cached.end(), tab.start,
                                           [](const CachedBox& c, const FormatterPosition& p) { return c.box.start < p; });
          position_ = {static_cast<int32_t>(at - cached.begin()), 0};
          row_.boxes.pop_back();
        }
        RecomputeRowMetrics();
        EndRow();
        return FormattingProcess::Continue;
      }
      // The first word is wider than the row: it is cut at the last character that fits.
      // What is forced onto an empty row ends the row only when more of it is left: the paragraph
      // mark and spaces after it hang past the edge like after any other word, so a cell narrower
      // than its margins still takes one row, not one for the text and one for its mark.
      const bool splittable = IsTextBoxType(box.type) && box.type != BoxType::LayoutDependentTextBox && textLength > 0;
      if (!splittable) {
        if (!row_.boxes.empty()) {
          EndRow();
          return FormattingProcess::Continue;
        }
        AddBox(box, true);
        ++position_.box;
        position_.offset = 0;
        continue;
      }
      std::u16string_view text = std::u16string_view(boxes_->text).substr(static_cast<size_t>(textStart),
                                                                          static_cast<size_t>(textLength));
      // FitPrefix gives the number of leading characters that fit in the room left.
      size_t fit = BoxMeasurer::FitPrefix(text, *box.font, rowRight_ - currentX_);
      if (fit == 0) {
        if (!row_.boxes.empty()) {
          EndRow();
          return FormattingProcess::Continue;
        }
        // Every row takes at least one character, so that layout advances.
        fit = text.size() > 1 && text[0] >= 0xD800 && text[0] <= 0xDBFF ? 2 : 1;
      }
      fit = std::min(fit, text.size());
      Box prefix = box;
      prefix.end = prefix.start;
      // end.offset is inclusive: a prefix of 3 characters ends at start + 2.
      prefix.end.offset = prefix.start.offset + static_cast<int32_t>(fit) - 1;
      prefix.bounds = MeasureTextStretch(measurer_, *boxes_, textStart, static_cast<int32_t>(fit), *box.font,
                                         &prefix.text);
      AddBox(prefix, true);
      position_.offset += static_cast<int32_t>(fit);
      // If the rest of the word fit, the row goes on. Otherwise the row ends and the next call
      // continues inside the same box at the new offset.
      if (position_.offset >= cached.textLength) {
        ++position_.box;
        position_.offset = 0;
        continue;
      }
      EndRow();
      return FormattingProcess::Continue;
    }
    AddBox(box, true);
    ++position_.box;
    position_.offset = 0;
  }
}

// boxes_ is cleared, so BeginParagraphFormatting must run again before the next FormatNextRow.
void ParagraphBoxFormatter::EndParagraphFormatting() {
  boxes_ = nullptr;
}

}  // namespace zeda::layout
