/*
 * Renders a document layout as indented text for reading or comparing. DumpLayout walks the pages
 * in order and, for each, its header, main areas, footnote areas and footer. DumpArea chooses the
 * piece table that supplies an area's text and lists its line numbers. DumpColumn prints rows,
 * optionally with their boxes and decoration lines, then tables, recursing into each cell's
 * content with a deeper indent. The options decide only whether boxes are printed.
 */
#include "layout/LayoutDump.h"

#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"
#include "platform/TextEncoding.h"

namespace zeda::layout {

std::string_view BoxTypeName(BoxType type) {
  // Looked up by the enum's numeric value, so the order follows BoxType's; a value past the end
  // prints as "box".
  static constexpr std::string_view names[] = {
      "text",      "special-text", "layout-dependent", "hyphen",        "spaces",        "space",
      "tab",       "line-break",   "page-break",       "column-break",  "paragraph-mark", "section-mark",
      "separator", "picture",      "anchor",           "list-number",   "list-number",   "line-number"};
  const size_t index = static_cast<size_t>(type);
  return index < std::size(names) ? names[index] : "box";
}

namespace {
std::string Rect(const LayoutRectangle& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

std::string BoxText(const PieceTable& pieceTable, const Box& box) {
  // Layout-dependent text is not held in the text buffer, so only other text boxes show their
  // characters.
  if (!IsTextBoxType(box.type) || box.type == BoxType::LayoutDependentTextBox) return {};
  if (box.start.runIndex >= pieceTable.Runs().Count()) return {};
  const TextRunBase* run = pieceTable.Runs()[box.start.runIndex];
  // The end offset is inclusive: start 2 and end 5 give 4 characters. Any run or offset outside
  // the run yields no text rather than reading past it.
  const int32_t length = box.end.offset - box.start.offset + 1;
  if (box.start.offset < 0 || length <= 0 || box.start.offset + length > run->GetLength()) return {};
  return platform::Utf16ToUtf8(pieceTable.TextBuffer().GetString(run->StartIndex() + box.start.offset, length));
}

void DumpColumn(std::string& out, const Column& column, const PieceTable& pieceTable, const LayoutDumpOptions& options,
                const std::string& indent) {
  out += indent + "column " + Rect(column.bounds) + "\n";
  for (const Row& row : column.rows) {
    out += indent + "  row " + Rect(row.bounds) + " paragraph " + std::to_string(row.paragraphIndex) + " baseline " +
           std::to_string(row.baseLineOffset);
    if (row.spaceBefore) out += " space-before " + std::to_string(row.spaceBefore);
    out += "\n";
    // Without boxes only the row lines are written.
    if (!options.boxes) continue;
    for (const Box& box : row.numberingListBoxes)
      out += indent + "    " + std::string(BoxTypeName(box.type)) + " " + Rect(box.bounds) + "\n";
    for (const Box& box : row.boxes) {
      out += indent + "    " + std::string(BoxTypeName(box.type)) + " " + Rect(box.bounds);
      const std::string text = BoxText(pieceTable, box);
      if (!text.empty()) out += " \"" + text + "\"";
      if (box.type == BoxType::TabSpaceBox && box.leaderCount) out += " leader " + std::to_string(box.leaderCount);
      out += "\n";
    }
    for (const CharacterLineBox& line : row.underlines) out += indent + "    underline " + Rect(line.bounds) + "\n";
    for (const CharacterLineBox& line : row.strikeouts) out += indent + "    strikeout " + Rect(line.bounds) + "\n";
  }
  for (const auto& table : column.tables) {
    // The anchors are the separators between table rows, so n anchors print as n - 1 rows after
    // the top row index, and none prints as 0.
    out += indent + "  table rows " + std::to_string(table->topRowIndex) + "+" +
           std::to_string(std::max<size_t>(1, table->anchors.size()) - 1) +
           (table->repeatedHeaderRows ? " header " + std::to_string(table->repeatedHeaderRows) : "") + " separators";
    for (const TableCellVerticalAnchor& anchor : table->anchors) out += " " + std::to_string(anchor.verticalPosition);
    out += "\n";
    for (const auto& cell : table->cells) {
      out += indent + "    cell row " + std::to_string(cell->rowIndex) + " " + Rect(table->CellBounds(*cell));
      if (cell->rowSpan > 1) out += " span " + std::to_string(cell->rowSpan);
      if (cell->repeatedHeader) out += " repeated";
      out += "\n";
      // Cell content is laid out as a column, so it is dumped the same way, six spaces further in.
      DumpColumn(out, cell->content, pieceTable, options, indent + "      ");
    }
  }
}

void DumpArea(std::string& out, const std::string& name, const PageArea& area, const DocumentLayout& layout,
              const LayoutDumpOptions& options) {
  // An area without a piece table takes its text from the main text.
  const PieceTable& pieceTable = area.pieceTable ? *area.pieceTable : *layout.GetDocumentModel().MainPieceTable();
  out += "  " + name + " section " + std::to_string(area.sectionIndex) + " " + Rect(area.bounds) + "\n";
  for (const Column& column : area.columns) DumpColumn(out, column, pieceTable, options, "    ");
  for (const LineNumberBox& line : area.lineNumbers) {
    // A line number names its row by column and row index; at() throws when either is out of
    // range.
    const Row& row = area.columns.at(static_cast<size_t>(line.columnIndex)).rows.at(static_cast<size_t>(line.rowIndex));
    out += "    line-number " + std::to_string(row.lineNumber) + " " + Rect(line.box.bounds) + "\n";
  }
}
}  // namespace

std::string DumpLayout(const DocumentLayout& layout, const LayoutDumpOptions& options) {
  std::string out;
  for (const auto& page : layout.Pages()) {
    out += "page " + std::to_string(page->pageIndex) + " number " + std::to_string(page->pageOrdinal);
    if (page->blank) out += " blank";
    out += " " + Rect(page->bounds) + " client " + Rect(page->clientBounds) + "\n";
    if (page->header) DumpArea(out, "header", *page->header, layout, options);
    for (const PageArea& area : page->areas) DumpArea(out, "area", area, layout, options);
    for (const PageArea& area : page->footNotes) DumpArea(out, "footnotes", area, layout, options);
    if (page->footer) DumpArea(out, "footer", *page->footer, layout, options);
  }
  // The closing line gives the printed page count kept by the layout, not the number of pages
  // listed.
  out += "pages " + std::to_string(layout.GetPageCount()) + "\n";
  return out;
}

}  // namespace zeda::layout
