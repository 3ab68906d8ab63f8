// The first pass over a paragraph: its visible text cut into boxes (words, spaces, dashes, tabs,
// breaks, objects and the closing mark), each measured once. The row formatter fits these boxes
// into rows as often as the paragraph moves, without measuring again.
#pragma once

#include <string>
#include <vector>

#include "layout/BoxMeasurer.h"
#include "layout/LayoutTree.h"

namespace zeda {
class PieceTable;
class Paragraph;
}  // namespace zeda

namespace zeda::layout {

// A box of the cache with where its characters sit in the paragraph's text.
struct CachedBox {
  Box box;
  int32_t textStart = 0;   // in ParagraphBoxCollection::text
  int32_t textLength = 0;
};

struct ParagraphBoxCollection {
  ParagraphIndex paragraphIndex = -1;
  // The visible characters of the paragraph, as they are shown (capitals for all-caps runs), and
  // for each the run and offset it comes from.
  std::u16string text;
  std::vector<FormatterPosition> positions;
  std::vector<CachedBox> boxes;
  // The list number and its separator, when the paragraph is in a list.
  std::vector<Box> numberingListBoxes;
  std::u16string numberingListText;
  bool inTableCell = false;
  void Clear();
};

class ParagraphCharacterFormatter {
 public:
  ParagraphCharacterFormatter(PieceTable& pieceTable, BoxMeasurer& measurer)
      : pieceTable_(pieceTable), measurer_(measurer) {}
  void Format(ParagraphIndex paragraphIndex, ParagraphBoxCollection& out);

  // The characters that decide how text is cut.
  static bool IsSpace(char16_t ch) noexcept { return ch == u' ' || ch == 0x2002 || ch == 0x2003; }
  static bool IsDash(char16_t ch) noexcept { return ch == u'-' || ch == 0x2013 || ch == 0x2014; }
  static bool IsBreakOrTab(char16_t ch) noexcept { return ch == 9 || ch == 11 || ch == 12 || ch == 14; }

 private:
  void FormatTextRun(RunIndex runIndex, ParagraphBoxCollection& out);
  void BuildNumberingListBoxes(const Paragraph& paragraph, ParagraphBoxCollection& out);

  PieceTable& pieceTable_;
  BoxMeasurer& measurer_;
};

// Measures a stretch of a cached box's text (a part of a split word) in the box's font.
LayoutRectangle MeasureTextStretch(BoxMeasurer& measurer, const ParagraphBoxCollection& boxes, int32_t textStart,
                                   int32_t textLength, const FontInfo& font, const TextViewInfo** info);

}  // namespace zeda::layout
