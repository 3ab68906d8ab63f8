// The document layout: pages holding page areas, columns and rows of boxes, in layout units.
// Boxes and rows are values: a row owns copies of the boxes the paragraph's cache measured, which
// is cheaper than sharing them and keeps a finished page independent of later measuring.
#pragma once

#include <cstdint>
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "model/core/Types.h"
#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/TabFormatting.h"

namespace zeda {
class PieceTable;
class Section;
class DocumentModel;
class Table;
class TableCell;
}  // namespace zeda

namespace zeda::layout {

class FontInfo;
struct TextViewInfo;

struct LayoutRectangle {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t Right() const noexcept { return x + width; }
  int32_t Bottom() const noexcept { return y + height; }
  bool operator==(const LayoutRectangle&) const = default;
};

// A place in a paragraph's text: the run and the character inside it. Every box holds two, so it
// stays this small.
struct FormatterPosition {
  RunIndex runIndex = 0;
  int32_t offset = 0;
  bool operator==(const FormatterPosition& o) const noexcept { return runIndex == o.runIndex && offset == o.offset; }
  bool operator<(const FormatterPosition& o) const noexcept {
    return runIndex != o.runIndex ? runIndex < o.runIndex : offset < o.offset;
  }
  bool operator<=(const FormatterPosition& o) const noexcept { return !(o < *this); }
};

enum class BoxType : uint8_t {
  TextBox,
  SpecialTextBox,
  LayoutDependentTextBox,
  HyphenBox,
  SpaceBoxa,
  SingleSpaceBox,
  TabSpaceBox,
  LineBreakBox,
  PageBreakBox,
  ColumnBreakBox,
  ParagraphMarkBox,
  SectionMarkBox,
  SeparatorBox,
  InlinePictureBox,
  FloatingObjectAnchorBox,
  NumberingListBox,
  NumberingListBoxWithSeparator,
  LineNumberBox,
};

constexpr bool IsTextBoxType(BoxType t) noexcept {
  return t == BoxType::TextBox || t == BoxType::SpecialTextBox || t == BoxType::LayoutDependentTextBox ||
         t == BoxType::HyphenBox;
}
constexpr bool IsSpaceBoxType(BoxType t) noexcept { return t == BoxType::SpaceBoxa || t == BoxType::SingleSpaceBox; }
// Marks that stand for the end of a line, paragraph, section, page or column.
constexpr bool IsMarkBoxType(BoxType t) noexcept {
  return t == BoxType::LineBreakBox || t == BoxType::PageBreakBox || t == BoxType::ColumnBreakBox ||
         t == BoxType::ParagraphMarkBox || t == BoxType::SectionMarkBox;
}
// What a reader sees: text, tabs and objects; spaces and marks are not.
constexpr bool IsVisibleBoxType(BoxType t) noexcept { return !IsSpaceBoxType(t) && !IsMarkBoxType(t); }

struct Box {
  LayoutRectangle bounds;
  FormatterPosition start;
  FormatterPosition end;  // inclusive
  BoxType type = BoxType::TextBox;
  CharacterFormattingScript script = CharacterFormattingScript::Normal;
  // Tab boxes: the leader and how many leader characters fill the box.
  TabLeaderType leader = TabLeaderType::None;
  int16_t leaderCount = 0;
  // The font the box was measured in (text, spaces, marks); none for objects.
  const FontInfo* font = nullptr;
  // The measured text of text boxes: size, caret positions and glyphs; owned by the layout's
  // measurement cache, which outlives every layout built on it.
  const TextViewInfo* text = nullptr;
};

// Underlines and strikeouts of a row, placed by the row finisher.
struct CharacterLineBox {
  LayoutRectangle bounds;
  int32_t firstBoxIndex = 0;
  int32_t lastBoxIndex = 0;  // inclusive
  UnderlineType underlineType = UnderlineType::None;
  StrikeoutType strikeoutType = StrikeoutType::None;
  uint32_t color = 0;  // 0: the text's colour
};

struct Row {
  LayoutRectangle bounds;
  std::vector<Box> boxes;
  // The list number (and its separator) of a paragraph's first row, kept apart from the text.
  std::vector<Box> numberingListBoxes;
  std::u16string numberingListText;
  std::vector<CharacterLineBox> underlines;
  std::vector<CharacterLineBox> strikeouts;
  ParagraphIndex paragraphIndex = -1;
  int32_t spaceBefore = 0;
  int32_t baseLineOffset = 0;
  int32_t textOffset = 0;
  int32_t lineNumber = 0;
  int32_t lastParagraphRowOriginalHeight = 0;
  uint16_t processingFlags = 0;
};

struct TableViewInfo;

struct Column {
  LayoutRectangle bounds;
  std::vector<Row> rows;
  // The parts of tables laid out in this column (or cell), in order.
  std::vector<std::unique_ptr<TableViewInfo>> tables;
};

// A separator between table rows: the room above it belongs to the cells ending there (their
// bottom margin), the room below it to its border.
struct TableCellVerticalAnchor {
  int32_t verticalPosition = 0;
  int32_t topTextIndent = 0;
  int32_t bottomTextIndent = 0;
};

// One cell in one part of a table: its rectangle between two separators, and the column its
// paragraphs are laid out in.
struct TableCellViewInfo {
  TableCell* cell = nullptr;
  int32_t left = 0;
  int32_t width = 0;
  int32_t textLeft = 0;
  int32_t textWidth = 0;
  int32_t topAnchorIndex = 0;
  int32_t bottomAnchorIndex = 1;
  int32_t rowIndex = 0;  // the table row the cell starts in
  int32_t rowSpan = 1;
  // A copy of a header row's cell, repeated at the top of a later part of its table; edits and
  // hit tests belong to the original.
  bool repeatedHeader = false;
  Column content;
};

// The part of one table that lies in one column.
struct TableViewInfo {
  Table* table = nullptr;
  bool isNested = false;
  int32_t topRowIndex = 0;  // the first row of the table's own rows in the part, after any repeated header
  // How many header rows are repeated at the top of the part: anchors[repeatedHeaderRows] is where
  // the part's own rows begin.
  int32_t repeatedHeaderRows = 0;
  int32_t left = 0;
  int32_t right = 0;
  // anchors[i] is the top of the part's i-th row; the last one is the part's bottom.
  std::vector<TableCellVerticalAnchor> anchors;
  std::vector<std::unique_ptr<TableCellViewInfo>> cells;
  int32_t Top() const noexcept { return anchors.empty() ? 0 : anchors.front().verticalPosition; }
  int32_t Bottom() const noexcept { return anchors.empty() ? 0 : anchors.back().verticalPosition; }
  LayoutRectangle CellBounds(const TableCellViewInfo& cell) const noexcept {
    const size_t last = anchors.empty() ? 0 : anchors.size() - 1;
    const int32_t top = anchors.empty() ? 0 : anchors[std::min(last, static_cast<size_t>(cell.topAnchorIndex))].verticalPosition;
    const int32_t bottom = anchors.empty() ? 0 : anchors[std::min(last, static_cast<size_t>(cell.bottomAnchorIndex))].verticalPosition;
    return {cell.left, top, cell.width, bottom - top};
  }
};

// A line number in the margin, beside row `rowIndex` of column `columnIndex` of its area.
struct LineNumberBox {
  Box box;
  int32_t columnIndex = 0;
  int32_t rowIndex = 0;
};

struct PageArea {
  LayoutRectangle bounds;
  std::deque<Column> columns;  // a column stays where it is while more are added
  std::vector<LineNumberBox> lineNumbers;
  int32_t sectionIndex = 0;
  PieceTable* pieceTable = nullptr;
};

// A header or footer: the rectangle its content takes beside the one it was given.
struct HeaderFooterPageArea : PageArea {
  LayoutRectangle contentBounds;
};

struct Page {
  LayoutRectangle bounds;
  LayoutRectangle clientBounds;
  std::deque<PageArea> areas;  // an area stays where it is while more are added
  std::shared_ptr<HeaderFooterPageArea> header;
  std::shared_ptr<HeaderFooterPageArea> footer;
  // Footnotes placed at the bottom of the body, above the footer, in the order of their references.
  std::deque<PageArea> footNotes;
  // The first footnote area goes on with a note whose reference is on the page before.
  bool footNoteContinued = false;
  int32_t pageIndex = 0;
  int32_t pageOrdinal = 1;
  int32_t numPages = 0;
  bool firstPageOfSection = false;
  // The empty page an odd- or even-page section start needs before its first page: it belongs to
  // the section before (its size, header and footer) and takes the next number.
  bool blank = false;
  // The page count the header and footer were laid out with (NUMPAGES), known for sure only once
  // the document is done.
  int32_t headerFooterNumPages = 0;
  bool primaryFormattingComplete = false;
  bool secondaryFormattingComplete = false;
  bool checkSpellingComplete = false;
  bool IsEven() const noexcept { return pageOrdinal % 2 == 0; }
  bool IsEmpty() const noexcept { return areas.empty() || areas.front().columns.empty(); }
};

}  // namespace zeda::layout
