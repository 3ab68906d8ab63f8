/*
 * Finishes rows that earlier passes cut and placed. For each page whose
 * secondaryFormattingComplete is false, it walks the header, the footer, the body areas and the
 * footnotes, their columns and, recursively, the columns of table cells. Each row first gets its
 * baseline. A stateless calculator chosen by the paragraph's alignment then places its boxes
 * horizontally. When the row is flagged, it then gets its underline and strikeout boxes, which
 * need both x and baseline. Paragraph settings are cached per piece table and paragraph across
 * consecutive rows.
 */
#include "layout/ParagraphFinalFormatter.h"

#include <algorithm>
#include <cmath>

#include "layout/BoxMeasurer.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/UnitConverter.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"

namespace zeda::layout {

// --- Alignment ------------------------------------------------------------------------------------

int32_t ParagraphAlignmentCalculatorBase::LayFrom(Row& row, size_t from, size_t to, int32_t x) {
  // Places boxes [from, to) edge to edge from x and returns the x just past the last one, so a
  // caller can continue with the next stretch.
  for (size_t i = from; i < to; ++i) {
    row.boxes[i].bounds.x = x;
    x += row.boxes[i].bounds.width;
  }
  return x;
}

// One past the last visible box, or 0 when the row holds only spaces and marks; the boxes from
// there on are the trailing ones that may hang.
size_t ParagraphAlignmentCalculatorBase::VisibleEnd(const Row& row) {
  for (size_t i = row.boxes.size(); i > 0; --i)
    if (IsVisibleBoxType(row.boxes[i - 1].type)) return i;
  return 0;
}

void ParagraphAlignmentCalculatorBase::PlaceNumbering(Row& row) {
  if (row.numberingListBoxes.empty()) return;
  // The list number ends where the text begins.
  int32_t x = row.boxes.empty() ? row.bounds.x + row.textOffset : row.boxes.front().bounds.x;
  // Right to left from where the text starts: with text at 100, a separator 10 wide and a number
  // 20 wide, the separator goes at 90 and the number at 70.
  for (size_t i = row.numberingListBoxes.size(); i > 0; --i) {
    Box& box = row.numberingListBoxes[i - 1];
    x -= box.bounds.width;
    box.bounds.x = x;
  }
}

void ParagraphAlignmentCalculatorBase::StretchLastMark(Row& row) {
  if (row.boxes.empty()) return;
  Box& last = row.boxes.back();
  // The mark reaches the row's right edge: with the edge at 500 and the mark at 420 it becomes 80
  // wide, and a mark already past the edge gets width 1.
  if (last.type == BoxType::SectionMarkBox || last.type == BoxType::PageBreakBox ||
      last.type == BoxType::ColumnBreakBox)
    last.bounds.width = std::max(1, row.bounds.Right() - last.bounds.x);
}

namespace {
int32_t Width(const Row& row, size_t from, size_t to) {
  int32_t width = 0;
  for (size_t i = from; i < to; ++i) width += row.boxes[i].bounds.width;
  return width;
}

class LeftAlignmentCalculator final : public ParagraphAlignmentCalculatorBase {
 public:
  void AlignRow(Row& row) const override {
    LayFrom(row, 0, row.boxes.size(), row.bounds.x + row.textOffset);
    PlaceNumbering(row);
    StretchLastMark(row);
  }
};

class RightAlignmentCalculator final : public ParagraphAlignmentCalculatorBase {
 public:
  void AlignRow(Row& row) const override {
    const size_t end = VisibleEnd(row);
    const int32_t left = row.bounds.x + row.textOffset;
    const int32_t width = Width(row, 0, end);
    // Text wider than the room is laid from the left rather than pushed past it.
    if (left + width > row.bounds.Right()) {
      LayFrom(row, 0, row.boxes.size(), left);
    } else {
      // Trailing spaces and marks hang past the edge and do not move the text.
      LayFrom(row, 0, end, std::max(left, row.bounds.Right() - width));
      LayFrom(row, end, row.boxes.size(), row.bounds.Right());
    }
    PlaceNumbering(row);
    StretchLastMark(row);
  }
};

class CenterAlignmentCalculator final : public ParagraphAlignmentCalculatorBase {
 public:
  void AlignRow(Row& row) const override {
    const size_t end = VisibleEnd(row);
    const int32_t left = row.bounds.x + row.textOffset;
    // Text from 100, right edge 500 and visible width 200 give x = 200, so the text spans 200 to
    // 400; x never goes left of the row's own x.
    const int32_t x = std::max(row.bounds.x, (left + row.bounds.Right() - Width(row, 0, end)) / 2);
    const int32_t after = LayFrom(row, 0, end, x);
    LayFrom(row, end, row.boxes.size(), after);
    PlaceNumbering(row);
    StretchLastMark(row);
  }
};

class JustifyAlignmentCalculator final : public ParagraphAlignmentCalculatorBase {
 public:
  void AlignRow(Row& row) const override {
    const size_t n = row.boxes.size();
    const int32_t left = row.bounds.x + row.textOffset;
    const size_t end = VisibleEnd(row);
    // A row counts as the paragraph's last when it ends with the paragraph mark, has one box after
    // that mark, or ends with a section mark. Such rows, overflowing rows and rows ended by a line
    // break are left aligned.
    const bool lastRow = (n >= 1 && row.boxes[n - 1].type == BoxType::ParagraphMarkBox) ||
                         (n >= 2 && row.boxes[n - 2].type == BoxType::ParagraphMarkBox) ||
                         (n >= 1 && row.boxes[n - 1].type == BoxType::SectionMarkBox);
    const int32_t width = Width(row, 0, end);
    if (lastRow || left + width > row.bounds.Right() ||
        (n >= 1 && row.boxes[n - 1].type == BoxType::LineBreakBox)) {
      LeftAlignmentCalculator().AlignRow(row);
      return;
    }
    // Spaces after the last tab share the free room in proportion to their widths.
    size_t firstFlexible = 0;
    // Only spaces after the last visible tab grow; with no tab, firstFlexible stays 0 and every
    // visible space grows.
    for (size_t i = 0; i < end; ++i)
      if (row.boxes[i].type == BoxType::TabSpaceBox) firstFlexible = i + 1;
    int64_t spaceWidth = 0;
    for (size_t i = firstFlexible; i < end; ++i)
      if (IsSpaceBoxType(row.boxes[i].type)) spaceWidth += row.boxes[i].bounds.width;
    if (spaceWidth == 0) {
      LeftAlignmentCalculator().AlignRow(row);
      return;
    }
    const int64_t free = row.bounds.Right() - (left + width);
    int64_t sum = 0;
    // The remainder carried in sum hands out the free room exactly: spaces 10 and 20 wide with 10
    // free grow by 3 (100/30, remainder 10) and then 7 (210/30), 10 in all.
    for (size_t i = firstFlexible; i < end; ++i) {
      Box& box = row.boxes[i];
      if (!IsSpaceBoxType(box.type)) continue;
      sum += box.bounds.width * free;
      const int64_t grow = sum / spaceWidth;
      sum -= grow * spaceWidth;
      box.bounds.width += static_cast<int32_t>(grow);
    }
    const int32_t after = LayFrom(row, 0, end, left);
    LayFrom(row, end, n, after);
    PlaceNumbering(row);
    StretchLastMark(row);
  }
};
}  // namespace

// Calculators hold no state, so one static instance of each serves every row; Left and any value
// not listed get left alignment.
const ParagraphAlignmentCalculatorBase& ParagraphAlignmentCalculatorBase::Get(ParagraphAlignment alignment) {
  static const LeftAlignmentCalculator left;
  static const RightAlignmentCalculator right;
  static const CenterAlignmentCalculator center;
  static const JustifyAlignmentCalculator justify;
  switch (alignment) {
    case ParagraphAlignment::Right: return right;
    case ParagraphAlignment::Center: return center;
    case ParagraphAlignment::Justify: return justify;
    case ParagraphAlignment::Left: break;
  }
  return left;
}

// --- The pass over pages -------------------------------------------------------------------------------

void ParagraphFinalFormatter::FormatPages() {
  // FormatPage marks each page finished, so another call only touches pages whose flag is still
  // false.
  for (auto& page : layout_.Pages())
    if (!page->secondaryFormattingComplete) FormatPage(*page);
}

void ParagraphFinalFormatter::FormatPage(Page& page) {
  if (page.header) FormatPageArea(*page.header);
  if (page.footer) FormatPageArea(*page.footer);
  for (PageArea& area : page.areas) FormatPageArea(area);
  for (PageArea& area : page.footNotes) FormatPageArea(area);
  page.secondaryFormattingComplete = true;
}

void ParagraphFinalFormatter::FormatPageArea(PageArea& area) {
  PieceTable& pieceTable = area.pieceTable ? *area.pieceTable : *model_.MainPieceTable();
  for (Column& column : area.columns) FormatColumn(column, pieceTable);
  // Line numbers stand on their rows' baselines.
  for (LineNumberBox& line : area.lineNumbers) {
    // Placed after the rows, whose baseLineOffset they read; indexes outside the area's columns or
    // rows are skipped.
    if (line.columnIndex < 0 || static_cast<size_t>(line.columnIndex) >= area.columns.size()) continue;
    const Column& column = area.columns[static_cast<size_t>(line.columnIndex)];
    if (line.rowIndex < 0 || static_cast<size_t>(line.rowIndex) >= column.rows.size()) continue;
    const Row& row = column.rows[static_cast<size_t>(line.rowIndex)];
    line.box.bounds.y = row.bounds.y + row.baseLineOffset - (line.box.font ? line.box.font->AscentAndFree() : 0);
  }
}

void ParagraphFinalFormatter::FormatColumn(Column& column, PieceTable& pieceTable) {
  // Forces the first row of each column and each table cell to reload its paragraph settings.
  currentParagraph_ = -1;
  for (Row& row : column.rows) FormatRow(row, pieceTable);
  for (auto& table : column.tables)
    for (auto& cell : table->cells) FormatColumn(cell->content, pieceTable);
  currentParagraph_ = -1;
}

void ParagraphFinalFormatter::UpdateCurrentParagraph(PieceTable& pieceTable, ParagraphIndex paragraphIndex) {
  // The piece table is compared too, since different piece tables can use the same paragraph
  // index.
  if (&pieceTable == currentPieceTable_ && paragraphIndex == currentParagraph_) return;
  currentPieceTable_ = &pieceTable;
  currentParagraph_ = paragraphIndex;
  Paragraph& paragraph = *pieceTable.Paragraphs()[paragraphIndex];
  const ParagraphFormattingInfo& formatting = paragraph.GetMergedParagraphFormatting();
  lineSpacingType_ = formatting.GetLineSpacingType();
  exactSpacing_ = 0;
  // Only exact and at-least spacing need a value: rounded, converted to layout units, at least 1.
  if (lineSpacingType_ == ParagraphLineSpacing::Exactly || lineSpacingType_ == ParagraphLineSpacing::AtLeast)
    exactSpacing_ = std::max(1, model_.LayoutUnitConverter().ToLayoutUnits(
                                    static_cast<int32_t>(std::lround(formatting.GetLineSpacing()))));
  alignment_ = &ParagraphAlignmentCalculatorBase::Get(formatting.GetAlignment());
}

void ParagraphFinalFormatter::FormatRow(Row& row, PieceTable& pieceTable) {
  // Rows with index -1 or one beyond the piece table's paragraphs are left untouched.
  if (row.paragraphIndex < 0 || row.paragraphIndex >= pieceTable.Paragraphs().Count()) return;
  UpdateCurrentParagraph(pieceTable, row.paragraphIndex);
  // Alignment sets x after the baseline sets y, and character lines read both.
  PlaceBaseline(row);
  alignment_->AlignRow(row);
  if (row.processingFlags & static_cast<uint16_t>(RowProcessingFlag::ProcessCharacterLines))
    CalculateCharacterLines(row, pieceTable);
}

namespace {
int32_t BoxAscent(const Box& box) {
  // A picture stands on the baseline with all its height above it.
  if (box.type == BoxType::InlinePictureBox) return box.bounds.height;
  return box.font ? box.font->AscentAndFree() : 0;
}
// Sub- and superscripts are measured in their smaller font; they move by the offset the full-size
// font asks, which is half as much again as the smaller font's own.
int32_t ScriptOffset(const Box& box) {
  if (!box.font) return 0;
  switch (box.script) {
    // With a subscriptOffset of 40 the box moves 60 down; superscripts move up by the same rule.
    case CharacterFormattingScript::Subscript: return box.font->Metrics().subscriptOffset * 3 / 2;
    case CharacterFormattingScript::Superscript: return -box.font->Metrics().superscriptOffset * 3 / 2;
    case CharacterFormattingScript::Normal: break;
  }
  return 0;
}
}  // namespace

void ParagraphFinalFormatter::PlaceBaseline(Row& row) {
  int32_t textMax = 0, markMax = 0, spaceMax = 0, descentMax = 0, pictureMax = 0;
  auto feed = [&](const Box& box) {
    const int32_t ascent = BoxAscent(box);
    if (IsSpaceBoxType(box.type))
      spaceMax = std::max(spaceMax, ascent);
    else if (IsMarkBoxType(box.type))
      markMax = std::max(markMax, ascent);
    else
      textMax = std::max(textMax, ascent);
    if (box.type == BoxType::InlinePictureBox)
      pictureMax = std::max(pictureMax, box.bounds.height);
    else if (box.font)
      descentMax = std::max(descentMax, box.font->Descent());
  };
  for (const Box& box : row.boxes) feed(box);
  for (const Box& box : row.numberingListBoxes) feed(box);
  // Text and pictures decide the ascent; a row with neither takes its marks' ascent, and one with
  // only spaces takes theirs.
  int32_t offset = textMax > 0 ? textMax : markMax > 0 ? markMax : spaceMax;
  const bool lastRow = row.processingFlags & static_cast<uint16_t>(RowProcessingFlag::LastParagraphRow);
  const int32_t height = lastRow && row.lastParagraphRowOriginalHeight > 0 ? row.lastParagraphRowOriginalHeight
                                                                           : row.bounds.height;
  if (lineSpacingType_ == ParagraphLineSpacing::Exactly) {
    // Exact spacing sets the ascent as a fixed fraction of the spacing, whatever fonts the row
    // holds.
    offset = static_cast<int32_t>(static_cast<int64_t>(exactSpacing_) * 1825 / 2268);
  } else if (lineSpacingType_ == ParagraphLineSpacing::AtLeast) {
    // The room an at-least row has beyond its text is above the text.
    offset = std::max({offset, pictureMax, height - row.spaceBefore - descentMax});
  }
  row.baseLineOffset = offset + row.spaceBefore;
  const int32_t baseline = row.bounds.y + row.baseLineOffset;
  for (Box& box : row.boxes) box.bounds.y = baseline - BoxAscent(box) + ScriptOffset(box);
  for (Box& box : row.numberingListBoxes) box.bounds.y = baseline - BoxAscent(box);
}

void ParagraphFinalFormatter::CalculateCharacterLines(Row& row, PieceTable& pieceTable) {
  // Cleared first, so formatting a row again does not add its lines twice.
  row.underlines.clear();
  row.strikeouts.clear();
  const int32_t baseline = row.bounds.y + row.baseLineOffset;
  // Up to the last box that is not a space: trailing spaces are never underlined.
  size_t end = row.boxes.size();
  while (end > 0 && (IsSpaceBoxType(row.boxes[end - 1].type) || IsMarkBoxType(row.boxes[end - 1].type))) --end;
  for (int pass = 0; pass < 2; ++pass) {
    const bool underline = pass == 0;
    size_t i = 0;
    while (i < end) {
      const Box& first = row.boxes[i];
      // Pictures and boxes without a font never start a line, and the scan below ends a line at
      // them.
      if (!first.font || first.type == BoxType::InlinePictureBox) {
        ++i;
        continue;
      }
      const CharacterFormattingInfo& f = pieceTable.GetMergedCharacterFormatting(first.start.runIndex);
      const bool has = underline ? f.GetFontUnderlineType() != UnderlineType::None
                                 : f.GetFontStrikeoutType() != StrikeoutType::None;
      const bool wordsOnly = underline ? f.GetUnderlineWordsOnly() : f.GetStrikeoutWordsOnly();
      // A words-only line never starts on a space and stops at one, so each word gets its own
      // line.
      if (!has || (wordsOnly && IsSpaceBoxType(first.type))) {
        ++i;
        continue;
      }
      const uint32_t color = underline ? f.GetUnderlineColor() : f.GetStrikeoutColor();
      const uint32_t textColor = f.GetForeColor();
      size_t j = i + 1;
      for (; j < end; ++j) {
        const Box& next = row.boxes[j];
        if (!next.font || next.type == BoxType::InlinePictureBox) break;
        const CharacterFormattingInfo& g = pieceTable.GetMergedCharacterFormatting(next.start.runIndex);
        const bool same = underline ? g.GetFontUnderlineType() == f.GetFontUnderlineType()
                                    : g.GetFontStrikeoutType() == f.GetFontStrikeoutType();
        const uint32_t nextColor = underline ? g.GetUnderlineColor() : g.GetStrikeoutColor();
        // A line goes on while its type, its colour and the text colour stay the same.
        if (!same || nextColor != color || g.GetForeColor() != textColor) break;
        if (wordsOnly && IsSpaceBoxType(next.type)) break;
      }
      // Width-weighted position and thickness of the fonts under the line.
      int64_t totalWidth = 0, position = 0, thickness = 0;
      for (size_t k = i; k < j; ++k) {
        const Box& box = row.boxes[k];
        const auto& m = box.font->Metrics();
        // Each box counts at least 1 wide, so totalWidth is never 0.
        const int64_t w = std::max(1, box.bounds.width);
        totalWidth += w;
        position += w * (underline ? m.underlinePosition : m.strikeoutPosition);
        thickness += w * (underline ? m.underlineThickness : m.strikeoutThickness);
      }
      CharacterLineBox line;
      line.firstBoxIndex = static_cast<int32_t>(i);
      line.lastBoxIndex = static_cast<int32_t>(j - 1);
      line.color = color;
      // Rounded half up: widths 100 and 300 at positions 20 and 40 give 14200 / 400 = 35.
      const int32_t pos = static_cast<int32_t>((position + totalWidth / 2) / totalWidth);
      const int32_t thick = std::max<int32_t>(1, static_cast<int32_t>((thickness + totalWidth / 2) / totalWidth));
      const int32_t left = row.boxes[i].bounds.x;
      const int32_t right = row.boxes[j - 1].bounds.Right();
      if (underline) {
        line.underlineType = f.GetFontUnderlineType();
        int32_t top = baseline + pos - thick / 2 + ScriptOffset(row.boxes[i]);
        // An underline never reaches below the row's bottom edge.
        top = std::min(top, row.bounds.Bottom() - thick);
        line.bounds = {left, top, right - left, thick};
        row.underlines.push_back(line);
      } else {
        line.strikeoutType = f.GetFontStrikeoutType();
        line.bounds = {left, baseline - pos - thick / 2 + ScriptOffset(row.boxes[i]), right - left, thick};
        row.strikeouts.push_back(line);
      }
      i = j;
    }
  }
}

}  // namespace zeda::layout
