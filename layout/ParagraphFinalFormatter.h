// The second, cheaper pass over the rows of a page: baselines, the vertical place of every box,
// horizontal alignment, underlines and strikeouts. It never moves a row or changes a line break.
#pragma once

#include <memory>

#include "layout/DocumentLayout.h"
#include "layout/LayoutTree.h"
#include "model/formatting/ParagraphFormatting.h"

namespace zeda {
class DocumentModel;
class PieceTable;
}  // namespace zeda

namespace zeda::layout {

// One per alignment; each lays a row's boxes out side by side in its own way.
class ParagraphAlignmentCalculatorBase {
 public:
  virtual ~ParagraphAlignmentCalculatorBase() = default;
  virtual void AlignRow(Row& row) const = 0;
  static const ParagraphAlignmentCalculatorBase& Get(ParagraphAlignment alignment);

 protected:
  // Lays boxes [from, to) side by side from x; returns the right edge.
  static int32_t LayFrom(Row& row, size_t from, size_t to, int32_t x);
  // The index after the row's last visible box (text, tab or object).
  static size_t VisibleEnd(const Row& row);
  static void PlaceNumbering(Row& row);
  static void StretchLastMark(Row& row);
};

class ParagraphFinalFormatter {
 public:
  ParagraphFinalFormatter(DocumentModel& model, DocumentLayout& layout) : model_(model), layout_(layout) {}
  void FormatPages();
  void FormatPage(Page& page);
  void FormatPageArea(PageArea& area);
  void FormatColumn(Column& column, PieceTable& pieceTable);
  void FormatRow(Row& row, PieceTable& pieceTable);

 private:
  void UpdateCurrentParagraph(PieceTable& pieceTable, ParagraphIndex paragraphIndex);
  void PlaceBaseline(Row& row);
  void CalculateCharacterLines(Row& row, PieceTable& pieceTable);

  DocumentModel& model_;
  DocumentLayout& layout_;
  PieceTable* currentPieceTable_ = nullptr;
  ParagraphIndex currentParagraph_ = -1;
  ParagraphLineSpacing lineSpacingType_ = ParagraphLineSpacing::Single;
  int32_t exactSpacing_ = 0;
  const ParagraphAlignmentCalculatorBase* alignment_ = nullptr;
};

}  // namespace zeda::layout
