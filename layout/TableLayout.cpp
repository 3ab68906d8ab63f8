#include "layout/TableLayout.h"

#include <algorithm>

#include "layout/BoxMeasurer.h"
#include "layout/TableGrid.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/Borders.h"
#include "model/formatting/UnitConverter.h"
#include "model/tables/Table.h"
#include "model/tables/VerticalMergeIndex.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"

namespace zeda::layout {

int32_t ColumnContentBottom(const Column& column) {
  int32_t bottom = column.bounds.y;
  if (!column.rows.empty()) bottom = std::max(bottom, column.rows.back().bounds.Bottom());
  if (!column.tables.empty()) bottom = std::max(bottom, column.tables.back()->Bottom());
  return bottom;
}

void ShiftColumnContent(Column& column, int32_t dy) { MoveColumnContent(column, 0, dy); }

void MoveColumnContent(Column& column, int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  auto move = [&](LayoutRectangle& r) {
    r.x += dx;
    r.y += dy;
  };
  for (Row& row : column.rows) {
    move(row.bounds);
    for (Box& box : row.boxes) move(box.bounds);
    for (Box& box : row.numberingListBoxes) move(box.bounds);
    for (CharacterLineBox& line : row.underlines) move(line.bounds);
    for (CharacterLineBox& line : row.strikeouts) move(line.bounds);
  }
  for (auto& table : column.tables) {
    table->left += dx;
    table->right += dx;
    for (TableCellVerticalAnchor& anchor : table->anchors) anchor.verticalPosition += dy;
    for (auto& cell : table->cells) {
      cell->left += dx;
      cell->textLeft += dx;
      move(cell->content.bounds);
      MoveColumnContent(cell->content, dx, dy);
    }
  }
}

std::unique_ptr<TableViewInfo> CloneTableView(const TableViewInfo& table);

std::unique_ptr<TableCellViewInfo> CloneCellView(const TableCellViewInfo& cell) {
  auto copy = std::make_unique<TableCellViewInfo>();
  copy->cell = cell.cell;
  copy->left = cell.left;
  copy->width = cell.width;
  copy->textLeft = cell.textLeft;
  copy->textWidth = cell.textWidth;
  copy->topAnchorIndex = cell.topAnchorIndex;
  copy->bottomAnchorIndex = cell.bottomAnchorIndex;
  copy->rowIndex = cell.rowIndex;
  copy->rowSpan = cell.rowSpan;
  copy->repeatedHeader = cell.repeatedHeader;
  copy->content.bounds = cell.content.bounds;
  copy->content.rows = cell.content.rows;
  for (const auto& table : cell.content.tables) copy->content.tables.push_back(CloneTableView(*table));
  return copy;
}

std::unique_ptr<TableViewInfo> CloneTableView(const TableViewInfo& table) {
  auto copy = std::make_unique<TableViewInfo>();
  copy->table = table.table;
  copy->isNested = table.isNested;
  copy->topRowIndex = table.topRowIndex;
  copy->repeatedHeaderRows = table.repeatedHeaderRows;
  copy->left = table.left;
  copy->right = table.right;
  copy->anchors = table.anchors;
  for (const auto& cell : table.cells) copy->cells.push_back(CloneCellView(*cell));
  return copy;
}

namespace {

bool IsDrawn(const BorderInfo& border) {
  return border.Style() != BorderLineStyle::Nil && border.Style() != BorderLineStyle::None &&
         border.Style() != BorderLineStyle::Disabled && border.Width() > 0;
}

// The room a border takes across its line, in twips: double lines take their two strokes and the
// gap between them.
int32_t BorderThickness(const BorderInfo& border) {
  if (!IsDrawn(border)) return 0;
  switch (border.Style()) {
    case BorderLineStyle::Double: return border.Width() * 3;
    case BorderLineStyle::Triple: return border.Width() * 5;
    default: return border.Width();
  }
}

// Where two cells meet, the heavier border is drawn.
const BorderInfo& Stronger(const BorderInfo& a, const BorderInfo& b) {
  const int32_t ta = BorderThickness(a), tb = BorderThickness(b);
  if (ta != tb) return ta > tb ? a : b;
  return static_cast<int>(a.Style()) >= static_cast<int>(b.Style()) ? a : b;
}

bool IsContinue(const TableCell* cell) { return cell->GetVerticalMerging() == MergingState::Continue; }

}  // namespace

// --- One table being laid out ---------------------------------------------------------------------------

// The state of one table: its grid placed in the parent column, its parts (one per column it
// reaches), and the row and cell being laid out. It is the column host of its cells' paragraphs.
class TablesControllerTableState {
 public:
  TablesControllerTableState(DocumentModel& model, PieceTable& pieceTable, BoxMeasurer& measurer, IColumnHost& parent,
                             Table& table, bool nested, int32_t top)
      : model_(model), parent_(parent), table_(table), nested_(nested) {
    const auto& converter = model.LayoutUnitConverter();
    Column& column = parent.CurrentColumn();
    TableCell* first = table.FirstRow() ? table.FirstRow()->FirstCell() : nullptr;
    // The first cell's text lines up with the text outside the table: the table starts its left
    // margin (or half its border, when wider) before the column's edge.
    int32_t leftOffset = 0;
    int32_t firstRightMargin = 0;
    if (first) {
      const int32_t halfBorder = converter.ToLayoutUnits(BorderThickness(first->GetActualLeftCellBorder())) / 2;
      leftOffset = halfBorder;
      const WidthUnitInfo left = first->GetActualLeftMargin();
      if (!nested) leftOffset -= std::max(left.type == WidthUnitType::ModelUnits ? converter.ToLayoutUnits(left.value) : 0,
                                          halfBorder);
      const WidthUnitInfo right = first->GetActualRightMargin();
      if (right.type == WidthUnitType::ModelUnits) firstRightMargin = converter.ToLayoutUnits(right.value);
    }
    const TableRowAlignment alignment = table.GetTableAlignment();
    const WidthUnitInfo indent = table.GetTableIndent();
    if (alignment != TableRowAlignment::Center && alignment != TableRowAlignment::Right &&
        indent.type == WidthUnitType::ModelUnits)
      leftOffset += converter.ToLayoutUnits(indent.value);
    const int32_t maxWidth = std::max(1, column.bounds.width - leftOffset + firstRightMargin);
    const int32_t percentBase = nested ? column.bounds.width : maxWidth;
    auto widths = CreateTableWidthsCalculator(pieceTable, measurer);
    TableGridCalculator calculator(*widths, false, false, maxWidth);
    const TableGrid& grid = calculator.CalculateTableGrid(table, percentBase);
    std::vector<int32_t> edges{0};
    for (const TableGridColumn& c : grid.Columns()) edges.push_back(edges.back() + std::max(1, c.width));
    auto edge = [&](int32_t index) {
      index = std::clamp(index, 0, static_cast<int32_t>(edges.size()) - 1);
      return edges[static_cast<size_t>(index)];
    };
    // Every cell's horizontal place, relative to the parent column's left edge; rows move as
    // their alignment says.
    int32_t tableRight = leftOffset;
    for (const auto& row : table.Rows()) {
      int32_t x = leftOffset + edge(row->GetGridBefore());
      for (const auto& cell : row->Cells()) {
        const int32_t start = cell->GetStartColumnIndexConsiderRowGrid();
        const int32_t end = start + std::max(1, cell->GetColumnSpan());
        CellPlace& place = places_[cell.get()];
        place.left = leftOffset + edge(start);
        place.width = std::max(1, edge(end) - edge(start));
        x = place.left + place.width;
      }
      tableRight = std::max(tableRight, x);
    }
    int32_t shift = 0;
    // A centred table's edges, not its text, sit halfway across the column.
    if (alignment == TableRowAlignment::Center) shift = (column.bounds.width - (tableRight - leftOffset)) / 2 - leftOffset;
    else if (alignment == TableRowAlignment::Right) shift = maxWidth + (nested ? 0 : -leftOffset) - tableRight;
    for (auto& [cell, place] : places_) place.left += shift;
    tableLeft_ = leftOffset + shift;
    tableRight_ = tableRight + shift;
    // Vertical merges: a first cell spans the rows below that continue it.
    for (const auto& row : table.Rows())
      for (const auto& cell : row->Cells())
        if (cell->GetVerticalMerging() == MergingState::Restart)
          places_[cell.get()].rowSpan = static_cast<int32_t>(cell->GetVerticalSpanCells().size());
    // Header rows are the rows marked so at the table's start; a table of nothing else repeats none.
    for (const auto& row : table.Rows()) {
      if (!row->GetHeader()) break;
      ++headerRows_;
    }
    if (static_cast<size_t>(headerRows_) >= table.Rows().size()) headerRows_ = 0;
    AddPart(column, top, TopBorderIndent(0));
  }

  Table& GetTable() const noexcept { return table_; }
  TableCell* CurrentCell() const noexcept { return currentCell_; }
  Column& CurrentColumn() { return currentView_ ? currentView_->content : PartColumn(currentPart_); }

  // A paragraph of `cell` (a cell of this table) is next.
  void EnsureCurrentCell(TableCell* cell) {
    if (cell == currentCell_) return;
    FinishCurrentCell();
    const int32_t rowIndex = cell->GetRow()->GetIndex();
    if (rowIndex != currentRow_) {
      if (currentRow_ >= 0) FinishCurrentRow();
      StartRow(rowIndex);
    }
    currentCell_ = cell;
    currentView_ = nullptr;
    if (IsContinue(cell)) return;
    currentPart_ = rowStartPart_;
    currentView_ = AddCellView(currentPart_, cell, rowTopAnchor_);
  }

  // Where the current cell's next row starts.
  int32_t CurrentTop() const { return currentView_ ? ColumnContentBottom(currentView_->content) : Bottom(); }

  // Ends the table: the top below it.
  int32_t Leave() {
    FinishCurrentCell();
    if (currentRow_ >= 0) FinishCurrentRow();
    currentRow_ = -1;
    TableViewInfo& last = *parts_.back().info;
    // An empty first part (the table moved on at once) goes.
    return last.Bottom() + (last.anchors.empty() ? 0 : last.anchors.back().bottomTextIndent);
  }

  // The current cell's row did not fit: its content goes on in the next column, in the part of
  // the table there (made when no earlier cell of the row went there).
  Column& MoveCellToNextColumn() {
    const size_t next = currentPart_ + 1;
    if (next >= parts_.size()) {
      Column& column = NextColumn();
      const int32_t indent = PartInfo(currentPart_).anchors.empty() ? 0 : RowTopIndent();
      AddPart(column, column.rows.empty() && column.tables.empty() ? column.bounds.y : ColumnContentBottom(column),
              indent);
    }
    currentPart_ = next;
    if (currentRow_ < headerRows_) headerSplit_ = true;
    if (currentCell_ && !IsContinue(currentCell_)) currentView_ = AddCellView(next, currentCell_, PartTopAnchor(next));
    return CurrentColumn();
  }

  int32_t ColumnBottomLimit() const { return parent_.ColumnBottomLimit(PartColumn(currentPart_)); }

  // Whether a row of the current cell fits. The first row of a cell that does not fit moves the
  // whole table row on, unless the row already starts its part at the top of a column, where it
  // could only move from column to column: it is laid out past the bottom instead.
  bool CanFitRow(int32_t rowTop, int32_t rowHeight) const {
    if (rowTop + rowHeight <= ColumnBottomLimit()) return true;
    if (!currentView_) return true;
    if (!currentView_->content.rows.empty() || !currentView_->content.tables.empty()) return false;
    // A nested cell moves on once, with the enclosing cell; then it stays.
    if (nested_) return currentPart_ != rowStartPart_;
    return RowStartsPartAtColumnTop();
  }

  bool RowStartsPartAtColumnTop() const {
    if (currentPart_ != rowStartPart_) return true;
    if (rowTopAnchor_ != PartTopAnchor(rowStartPart_)) return false;
    const Column& column = PartColumn(currentPart_);
    return column.rows.empty() && column.tables.size() == 1;
  }

  // The current row starts over in the next column: what it laid out goes, and the paragraph to
  // format again is answered.
  ParagraphIndex RollbackCurrentRow() {
    TableRow* row = table_.GetRow(currentRow_);
    // A row that cannot move anywhere better is left where it is.
    if (!row || (RowStartsPartAtColumnTop() && currentPart_ == rowStartPart_)) return -1;
    Column* target = rowStartPart_ + 1 < parts_.size() ? parts_[rowStartPart_ + 1].column : nullptr;
    // Columns the row went on to beyond the target are left empty; the row takes them again, in
    // order, rather than leaving blank pages behind.
    std::vector<Column*> spare;
    for (size_t p = rowStartPart_ + 2; p < parts_.size(); ++p) spare.push_back(parts_[p].column);
    for (size_t p = parts_.size(); p-- > rowStartPart_ + 1;) RemovePart(p);
    spareColumns_.insert(spareColumns_.begin(), spare.begin(), spare.end());
    // Header rows are not left alone at the foot of a column: they go on with the first row after them.
    if (currentRow_ == headerRows_ && rowStartPart_ == 0 && rowTopAnchor_ == headerRows_ && !headerSplit_ &&
        PartInfo(0).topRowIndex == 0 && !TableStartsColumn()) {
      row = table_.GetRow(0);
      currentRow_ = 0;
      rowTopAnchor_ = 0;
      header_.reset();
    }
    TableViewInfo& start = PartInfo(rowStartPart_);
    const int32_t indent = start.anchors[static_cast<size_t>(rowTopAnchor_)].bottomTextIndent;
    std::erase_if(start.cells, [&](const auto& view) { return view->rowIndex >= currentRow_; });
    start.anchors.resize(static_cast<size_t>(rowTopAnchor_) + 1);
    const bool emptyPart = rowTopAnchor_ == PartTopAnchor(rowStartPart_);
    if (!target) target = &NextColumn();
    if (emptyPart) RemovePart(rowStartPart_);
    AddPart(*target, target->rows.empty() && target->tables.empty() ? target->bounds.y : ColumnContentBottom(*target),
            indent);
    rowStartPart_ = parts_.size() - 1;
    currentPart_ = rowStartPart_;
    rowTopAnchor_ = PartTopAnchor(rowStartPart_);
    PartInfo(rowStartPart_).topRowIndex = currentRow_;
    rowCells_.clear();
    currentCell_ = nullptr;
    currentView_ = nullptr;
    for (const auto& cell : row->Cells())
      if (!IsContinue(cell.get())) return cell->GetStartParagraphIndex();
    return row->GetStartParagraphIndex();
  }

  // Whether the table's first part is all its column holds.
  bool TableStartsColumn() const {
    const Column& column = PartColumn(0);
    return column.rows.empty() && column.tables.size() == 1;
  }

  bool RowCantSplit() const {
    const TableRow* row = table_.GetRow(currentRow_);
    return row && row->GetCantSplit();
  }

 private:
  struct CellPlace {
    int32_t left = 0;
    int32_t width = 0;
    int32_t rowSpan = 1;
  };
  struct Part {
    TableViewInfo* info = nullptr;
    Column* column = nullptr;
  };
  std::vector<Column*> spareColumns_;
  struct FinishedCell {
    TableCellViewInfo* view = nullptr;
    size_t part = 0;
    int32_t bottom = 0;
    int32_t bottomMargin = 0;
    bool spansRows = false;
  };

  int32_t ToLayout(int32_t twips) const { return model_.LayoutUnitConverter().ToLayoutUnits(twips); }
  int32_t Margin(const TableCell& cell, TableBorderKind side) const {
    const WidthUnitInfo m = cell.GetActualMargin(side);
    return m.type == WidthUnitType::ModelUnits ? ToLayout(m.value) : 0;
  }

  TableViewInfo& PartInfo(size_t index) const { return *parts_[index].info; }
  // The anchor where a part's own rows begin, below any repeated header.
  int32_t PartTopAnchor(size_t index) const { return parts_[index].info->repeatedHeaderRows; }
  Column& PartColumn(size_t index) const { return *parts_[index].column; }
  int32_t Bottom() const { return parts_.empty() ? 0 : parts_.back().info->Bottom(); }
  int32_t RowTopIndent() const {
    const TableViewInfo& info = PartInfo(rowStartPart_);
    return info.anchors[std::min(info.anchors.size() - 1, static_cast<size_t>(rowTopAnchor_))].bottomTextIndent;
  }

  void AddPart(Column& column, int32_t top, int32_t bottomTextIndent) {
    auto info = std::make_unique<TableViewInfo>();
    info->table = &table_;
    info->isNested = nested_;
    info->topRowIndex = std::max(0, currentRow_);
    info->left = column.bounds.x + tableLeft_;
    info->right = column.bounds.x + tableRight_;
    info->anchors.push_back({top, 0, bottomTextIndent});
    // A part that continues the table's own rows starts with its header rows again, unless they
    // would fill the column by themselves.
    if (header_ && currentRow_ >= headerRows_ && header_->height < column.bounds.height)
      RepeatHeader(*info, bottomTextIndent);
    parts_.push_back({info.get(), &column});
    column.tables.push_back(std::move(info));
  }

  // The header rows as laid out where the table began, relative to their top: what later parts
  // repeat.
  struct HeaderTemplate {
    std::vector<TableCellVerticalAnchor> anchors;
    std::vector<std::unique_ptr<TableCellViewInfo>> cells;
    int32_t left = 0;
    int32_t height = 0;
  };

  // Keeps the header rows once the last of them is finished, when they all lie whole in one part.
  void CaptureHeader(const TableViewInfo& info) {
    if (headerSplit_ || info.repeatedHeaderRows != 0 || info.topRowIndex != 0 ||
        info.anchors.size() != static_cast<size_t>(headerRows_) + 1)
      return;
    auto header = std::make_unique<HeaderTemplate>();
    const int32_t top = info.anchors.front().verticalPosition;
    for (TableCellVerticalAnchor anchor : info.anchors) {
      anchor.verticalPosition -= top;
      header->anchors.push_back(anchor);
    }
    header->height = info.anchors.back().verticalPosition - top;
    header->left = info.left;
    for (const auto& view : info.cells) {
      if (view->rowIndex >= headerRows_) continue;
      auto copy = CloneCellView(*view);
      copy->repeatedHeader = true;
      copy->rowSpan = std::min(copy->rowSpan, headerRows_ - copy->rowIndex);
      copy->bottomAnchorIndex = std::min(copy->bottomAnchorIndex, headerRows_);
      copy->content.bounds.y -= top;
      MoveColumnContent(copy->content, 0, -top);
      header->cells.push_back(std::move(copy));
    }
    header_ = std::move(header);
  }

  // Puts copies of the header rows at the top of a new part, whose first anchor is in place.
  void RepeatHeader(TableViewInfo& info, int32_t bottomTextIndent) {
    const int32_t top = info.anchors.front().verticalPosition;
    const int32_t dx = info.left - header_->left;
    info.anchors.front().bottomTextIndent = header_->anchors.front().bottomTextIndent;
    for (size_t i = 1; i < header_->anchors.size(); ++i) {
      TableCellVerticalAnchor anchor = header_->anchors[i];
      anchor.verticalPosition += top;
      info.anchors.push_back(anchor);
    }
    info.anchors.back().bottomTextIndent = std::max(info.anchors.back().bottomTextIndent, bottomTextIndent);
    for (const auto& view : header_->cells) {
      auto copy = CloneCellView(*view);
      copy->left += dx;
      copy->textLeft += dx;
      copy->content.bounds.x += dx;
      copy->content.bounds.y += top;
      MoveColumnContent(copy->content, dx, top);
      info.cells.push_back(std::move(copy));
    }
    info.repeatedHeaderRows = headerRows_;
  }

  Column& NextColumn() {
    while (!spareColumns_.empty()) {
      Column* column = spareColumns_.front();
      spareColumns_.erase(spareColumns_.begin());
      if (column->rows.empty() && column->tables.empty()) return *column;
    }
    return parent_.GetNextColumn();
  }

  void RemovePart(size_t index) {
    Column& column = *parts_[index].column;
    TableViewInfo* info = parts_[index].info;
    std::erase_if(column.tables, [&](const auto& t) { return t.get() == info; });
    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(index));
  }

  // The border room below the separator above row `rowIndex`: the heaviest border along it.
  int32_t TopBorderIndent(int32_t rowIndex) const {
    const TableRow* row = table_.GetRow(rowIndex);
    const TableRow* above = table_.GetRow(rowIndex - 1);
    int32_t thickness = 0;
    if (row)
      for (const auto& cell : row->Cells()) {
        BorderInfo border = cell->GetActualTopCellBorder();
        if (above)
          if (TableCell* upper = above->GetCellByColumnIndex(cell->GetStartColumnIndexConsiderRowGrid()))
            border = Stronger(border, upper->GetActualBottomCellBorder());
        thickness = std::max(thickness, BorderThickness(border));
      }
    return ToLayout(thickness);
  }
  int32_t BottomBorderIndent(const TableRow& row) const {
    int32_t thickness = 0;
    for (const auto& cell : row.Cells()) thickness = std::max(thickness, BorderThickness(cell->GetActualBottomCellBorder()));
    return ToLayout(thickness);
  }

  TableCellViewInfo* AddCellView(size_t part, TableCell* cell, int32_t topAnchor) {
    TableViewInfo& info = PartInfo(part);
    const Column& parentColumn = PartColumn(part);
    const CellPlace& place = places_[cell];
    auto view = std::make_unique<TableCellViewInfo>();
    view->cell = cell;
    view->rowIndex = cell->GetRow()->GetIndex();
    view->rowSpan = std::max(1, place.rowSpan);
    view->left = parentColumn.bounds.x + place.left;
    view->width = place.width;
    view->topAnchorIndex = topAnchor;
    view->bottomAnchorIndex = topAnchor + view->rowSpan;
    const int32_t halfLeft = ToLayout(BorderThickness(cell->GetActualLeftCellBorder())) / 2;
    const int32_t halfRight = ToLayout(BorderThickness(cell->GetActualRightCellBorder())) / 2;
    const int32_t insetLeft = std::max(Margin(*cell, TableBorderKind::Left), halfLeft);
    const int32_t insetRight = std::max(Margin(*cell, TableBorderKind::Right), halfRight);
    view->textLeft = view->left + insetLeft;
    view->textWidth = std::max(0, view->width - insetLeft - insetRight);
    const TableCellVerticalAnchor& anchor = info.anchors[static_cast<size_t>(topAnchor)];
    // A cell continued from the previous column starts right at the separator.
    const int32_t top = anchor.verticalPosition + anchor.bottomTextIndent +
                        (part == rowStartPart_ ? Margin(*cell, TableBorderKind::Top) : 0);
    const int32_t bottom = parentColumn.bounds.Bottom();
    // The text gets at least one unit, so that every row advances.
    view->content.bounds = {view->textLeft, top, std::max(1, view->textWidth), std::max(1, bottom - top)};
    info.cells.push_back(std::move(view));
    return info.cells.back().get();
  }

  void StartRow(int32_t rowIndex) {
    currentRow_ = rowIndex;
    rowStartPart_ = parts_.size() - 1;
    currentPart_ = rowStartPart_;
    rowTopAnchor_ = static_cast<int32_t>(PartInfo(rowStartPart_).anchors.size()) - 1;
    const int32_t partTop = PartTopAnchor(rowStartPart_);
    if (rowTopAnchor_ == partTop) PartInfo(rowStartPart_).topRowIndex = rowIndex;
    // Merged cells begun on an earlier column show their borders here too.
    if (rowStartPart_ > 0 && rowTopAnchor_ == partTop)
      if (const TableRow* row = table_.GetRow(rowIndex))
        for (const auto& cell : row->Cells()) {
          if (!IsContinue(cell.get())) continue;
          if (!merges_) merges_ = std::make_unique<VerticalMergeIndex>(table_);
          TableCell* first = merges_->FirstCell(cell.get());
          if (!first || first == cell.get()) continue;
          const int32_t remaining = first->GetRow()->GetIndex() + places_[first].rowSpan - rowIndex;
          if (remaining <= 0) continue;
          TableCellViewInfo* view = AddCellView(rowStartPart_, first, partTop);
          view->rowIndex = rowIndex;
          view->rowSpan = remaining;
          view->bottomAnchorIndex = partTop + remaining;
        }
  }

  void FinishCurrentCell() {
    if (!currentView_) {
      currentCell_ = nullptr;
      return;
    }
    const int32_t margin = Margin(*currentCell_, TableBorderKind::Bottom);
    FinishedCell done;
    done.view = currentView_;
    done.part = currentPart_;
    done.bottomMargin = margin;
    done.bottom = ColumnContentBottom(currentView_->content) + margin;
    done.spansRows = currentView_->rowSpan > 1;
    rowCells_.push_back(done);
    currentView_ = nullptr;
    currentCell_ = nullptr;
  }

  // The row's height from its cells: the separator below it in every part the row reached.
  void FinishCurrentRow() {
    size_t lastPart = rowStartPart_;
    for (const FinishedCell& done : rowCells_) lastPart = std::max(lastPart, done.part);
    const TableRow* row = table_.GetRow(currentRow_);
    for (size_t p = rowStartPart_; p <= lastPart && p < parts_.size(); ++p) {
      TableViewInfo& info = PartInfo(p);
      const int32_t top = info.anchors.back().verticalPosition;
      int32_t bottom = top;
      int32_t topTextIndent = 0;
      for (const auto& view : info.cells) {
        if (view->rowIndex > currentRow_ || view->rowIndex + view->rowSpan - 1 < currentRow_) continue;
        if (view->rowSpan > 1 && view->rowIndex + view->rowSpan - 1 > currentRow_) continue;
        // A merged cell ending here pushes this row's separator down, its margin included.
        const bool mergedEndsHere = view->rowSpan > 1 && view->cell && p == lastPart;
        bottom = std::max(bottom, ColumnContentBottom(view->content) +
                                      (mergedEndsHere ? Margin(*view->cell, TableBorderKind::Bottom) : 0));
      }
      for (const FinishedCell& done : rowCells_)
        if (done.part == p && !done.spansRows) {
          bottom = std::max(bottom, done.bottom);
          topTextIndent = std::max(topTextIndent, done.bottomMargin);
        }
      if (row && p == rowStartPart_ && lastPart == rowStartPart_) {
        const HeightUnitInfo height = row->GetHeight();
        const int32_t value = ToLayout(height.value);
        if (height.type == HeightUnitType::Minimum && value > 0) bottom = std::max(bottom, top + value);
        else if (height.type == HeightUnitType::Exact && value > 0) bottom = top + value;
      }
      const bool lastRow = row && row->IsLastRowInTable();
      const int32_t indent = lastRow ? BottomBorderIndent(*row) : TopBorderIndent(currentRow_ + 1);
      info.anchors.push_back({bottom, topTextIndent, p == lastPart ? indent : 0});
      // Cells that ended on an earlier column keep their borders on this one.
      if (p > rowStartPart_)
        for (const FinishedCell& done : rowCells_)
          if (done.part < p) {
            bool present = false;
            for (const auto& view : info.cells)
              if (view->cell == done.view->cell) present = true;
            if (!present) AddCellView(p, done.view->cell, PartTopAnchor(p))->rowIndex = currentRow_;
          }
    }
    AlignCellsVertically(lastPart);
    rowCells_.clear();
    if (currentRow_ == headerRows_ - 1 && !header_ && lastPart == rowStartPart_) CaptureHeader(PartInfo(lastPart));
  }

  // Centred and bottom-aligned cells move their content down within the finished row.
  void AlignCellsVertically(size_t part) {
    TableViewInfo& info = PartInfo(part);
    const int32_t lastAnchor = static_cast<int32_t>(info.anchors.size()) - 1;
    for (const auto& view : info.cells) {
      if (view->bottomAnchorIndex != lastAnchor || !view->cell) continue;
      const VerticalAlignment alignment = view->cell->GetVerticalAlignment();
      if (alignment != VerticalAlignment::Center && alignment != VerticalAlignment::Bottom) continue;
      const int32_t room = info.anchors.back().verticalPosition - Margin(*view->cell, TableBorderKind::Bottom) -
                           ColumnContentBottom(view->content);
      if (room <= 0) continue;
      ShiftColumnContent(view->content, alignment == VerticalAlignment::Center ? room / 2 : room);
    }
  }

  DocumentModel& model_;
  IColumnHost& parent_;
  Table& table_;
  bool nested_;
  std::unordered_map<const TableCell*, CellPlace> places_;
  // Made when a part first starts inside a merge.
  std::unique_ptr<VerticalMergeIndex> merges_;
  int32_t tableLeft_ = 0;
  int32_t tableRight_ = 0;
  std::vector<Part> parts_;
  int32_t currentRow_ = -1;
  size_t rowStartPart_ = 0;
  int32_t rowTopAnchor_ = 0;
  size_t currentPart_ = 0;
  TableCell* currentCell_ = nullptr;
  TableCellViewInfo* currentView_ = nullptr;
  std::vector<FinishedCell> rowCells_;
  int32_t headerRows_ = 0;
  bool headerSplit_ = false;
  std::unique_ptr<HeaderTemplate> header_;
};

// --- The controller ------------------------------------------------------------------------------------

namespace {
// The parent of a nested table's state: the enclosing table's current cell.
class CellColumnHost final : public IColumnHost {
 public:
  CellColumnHost(TablesControllerTableState& state, IColumnHost& root) : state_(state), root_(root) {}
  Column& CurrentColumn() override { return state_.CurrentColumn(); }
  Column& GetNextColumn() override { return state_.MoveCellToNextColumn(); }
  Column& GetNextPageColumn() override { return state_.MoveCellToNextColumn(); }
  bool SupportsBreaks() const override { return false; }
  bool IsMainStory() const override { return root_.IsMainStory(); }
  std::u16string GetLayoutDependentText(RunIndex runIndex) override { return root_.GetLayoutDependentText(runIndex); }
  int32_t ColumnBottomLimit(const Column&) const override { return state_.ColumnBottomLimit(); }

 private:
  TablesControllerTableState& state_;
  IColumnHost& root_;
};
}  // namespace

TablesController::TablesController(DocumentModel& model, PieceTable& pieceTable, BoxMeasurer& measurer,
                                   IColumnHost& parent)
    : model_(model), pieceTable_(pieceTable), measurer_(measurer), parent_(parent) {}

TablesController::~TablesController() = default;

void TablesController::Reset() {
  states_.clear();
  hosts_.clear();
  skipParagraph_ = false;
  restartParagraph_ = -1;
}

int32_t TablesController::LeaveCurrentTable() {
  const int32_t bottom = states_.back()->Leave();
  states_.pop_back();
  if (hosts_.size() > states_.size()) hosts_.resize(states_.size());
  return bottom;
}

std::optional<int32_t> TablesController::BeginParagraph(ParagraphIndex paragraphIndex, int32_t rowTop) {
  skipParagraph_ = false;
  Paragraph* paragraph = pieceTable_.Paragraphs()[paragraphIndex];
  // The cells holding the paragraph, outermost first.
  std::vector<TableCell*> chain;
  for (TableCell* cell = paragraph->GetCell(); cell; cell = cell->GetTable()->GetParentCell()) chain.push_back(cell);
  std::reverse(chain.begin(), chain.end());
  std::optional<int32_t> top;
  // Tables the paragraph is not in are left, innermost first.
  size_t common = 0;
  while (common < states_.size() && common < chain.size() && &states_[common]->GetTable() == chain[common]->GetTable())
    ++common;
  while (states_.size() > common) top = LeaveCurrentTable();
  // Deeper cells of a table still open change when the paragraph is in another cell of it.
  for (size_t level = 0; level < chain.size(); ++level) {
    TableCell* cell = chain[level];
    if (level < states_.size()) {
      if (states_[level]->CurrentCell() != cell) {
        while (states_.size() > level + 1) top = LeaveCurrentTable();
        states_[level]->EnsureCurrentCell(cell);
        top = states_[level]->CurrentTop();
      }
    } else {
      IColumnHost* host = &parent_;
      if (level > 0) {
        hosts_.push_back(std::make_unique<CellColumnHost>(*states_[level - 1], parent_));
        host = hosts_.back().get();
      }
      const int32_t start = top.value_or(rowTop);
      states_.push_back(std::make_unique<TablesControllerTableState>(model_, pieceTable_, measurer_, *host,
                                                                     *cell->GetTable(), level > 0, start));
      states_.back()->EnsureCurrentCell(cell);
      top = states_.back()->CurrentTop();
    }
    // What a merge's continuing cell holds is not shown, nor anything nested in it.
    if (IsContinue(cell)) {
      skipParagraph_ = true;
      break;
    }
  }
  return top;
}

std::optional<int32_t> TablesController::EndStory() {
  std::optional<int32_t> top;
  while (!states_.empty()) top = LeaveCurrentTable();
  return top;
}

Column& TablesController::CurrentColumn() {
  return states_.empty() ? parent_.CurrentColumn() : states_.back()->CurrentColumn();
}

Column& TablesController::GetNextColumn() {
  return states_.empty() ? parent_.GetNextColumn() : states_.back()->MoveCellToNextColumn();
}

Column& TablesController::GetNextPageColumn() {
  return states_.empty() ? parent_.GetNextPageColumn() : states_.back()->MoveCellToNextColumn();
}

bool TablesController::SupportsBreaks() const { return states_.empty() && parent_.SupportsBreaks(); }

bool TablesController::CanFitRow(const Column& column, int32_t rowTop, int32_t rowHeight) const {
  if (states_.empty()) return parent_.CanFitRow(column, rowTop, rowHeight);
  return states_.back()->CanFitRow(rowTop, rowHeight);
}

int32_t TablesController::ColumnBottomLimit(const Column& column) const {
  return states_.empty() ? parent_.ColumnBottomLimit(column) : states_.back()->ColumnBottomLimit();
}

bool TablesController::RollbackToStartOfTableRow() {
  // Only a whole row of the outermost table moves on; nested tables split instead.
  if (states_.size() != 1) return false;
  TablesControllerTableState& state = *states_.front();
  const Column& column = state.CurrentColumn();
  const bool firstRowOfCell = column.rows.empty() && column.tables.empty();
  if (!firstRowOfCell && !state.RowCantSplit()) return false;
  const ParagraphIndex restart = state.RollbackCurrentRow();
  if (restart < 0) return false;
  restartParagraph_ = restart;
  return true;
}

}  // namespace zeda::layout
