// The history items that change the shape of tables. Each does one structural step and undoes it
// exactly; removed tables, rows and cells are kept by the item that removed them, so pointers held
// by later items, property owners and the paragraph bookkeeping stay valid across undo and redo.
#pragma once

#include <memory>
#include <vector>

#include "model/history/History.h"
#include "model/tables/TableCellsManager.h"

namespace zeda {

class TableHistoryItem : public HistoryItem {
 public:
  using HistoryItem::HistoryItem;

 protected:
  TableCellsManager& Cells() const;
  // Structure changed: the cell index is rebuilt and layout redone over the paragraphs.
  void Changed(ParagraphIndex first, ParagraphIndex last) const;
};

// Makes a table of `rowCount` x `cellCount` single-paragraph cells over the paragraphs from
// `firstParagraphIndex` on (which must exist).
class CreateTableHistoryItem : public TableHistoryItem {
 public:
  CreateTableHistoryItem(PieceTable* pieceTable, ParagraphIndex firstParagraphIndex, int32_t rowCount,
                         int32_t cellCount)
      : TableHistoryItem(pieceTable), firstParagraphIndex_(firstParagraphIndex), rowCount_(rowCount),
        cellCount_(cellCount) {}
  // A table already made, its cells over existing paragraphs (a copy of another table).
  CreateTableHistoryItem(PieceTable* pieceTable, std::unique_ptr<Table> prebuilt)
      : TableHistoryItem(pieceTable), firstParagraphIndex_(prebuilt->GetStartParagraphIndex()), rowCount_(0),
        cellCount_(0), prebuilt_(std::move(prebuilt)) {}
  Table* GetTable() const noexcept { return table_; }

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  ParagraphIndex firstParagraphIndex_;
  int32_t rowCount_;
  int32_t cellCount_;
  Table* table_ = nullptr;
  std::unique_ptr<Table> owned_;
  std::unique_ptr<Table> prebuilt_;
  // Tables that lay inside one of the new cells and were nested in it.
  std::vector<Table*> adopted_;
};

// A table without rows, nested in `parentCell` (null: at the top level); rows come next.
class CreateEmptyTableHistoryItem : public TableHistoryItem {
 public:
  CreateEmptyTableHistoryItem(PieceTable* pieceTable, TableCell* parentCell)
      : TableHistoryItem(pieceTable), parentCell_(parentCell) {}
  Table* GetTable() const noexcept { return table_; }

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  TableCell* parentCell_;
  Table* table_ = nullptr;
  std::unique_ptr<Table> owned_;
};

// Takes a table out of the collection with its rows and cells (its paragraphs stay).
class DeleteTableFromTableCollectionHistoryItem : public TableHistoryItem {
 public:
  DeleteTableFromTableCollectionHistoryItem(PieceTable* pieceTable, Table* table)
      : TableHistoryItem(pieceTable), table_(table) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  Table* table_;
  std::unique_ptr<Table> owned_;
};

// A row without cells at `rowIndex`.
class InsertEmptyTableRowHistoryItem : public TableHistoryItem {
 public:
  InsertEmptyTableRowHistoryItem(PieceTable* pieceTable, Table* table, int32_t rowIndex)
      : TableHistoryItem(pieceTable), table_(table), rowIndex_(rowIndex) {}
  TableRow* GetRow() const noexcept { return row_; }

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  Table* table_;
  int32_t rowIndex_;
  TableRow* row_ = nullptr;
  std::unique_ptr<TableRow> owned_;
};

// Takes a row out of its table with its cells (their paragraphs stay).
class DeleteTableRowHistoryItem : public TableHistoryItem {
 public:
  DeleteTableRowHistoryItem(PieceTable* pieceTable, TableRow* row)
      : TableHistoryItem(pieceTable), table_(row->GetTable()), row_(row) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  Table* table_;
  TableRow* row_;
  int32_t rowIndex_ = -1;
  std::unique_ptr<TableRow> owned_;
};

// A cell over paragraphs [start, end] at `cellIndex` of the row.
class InsertEmptyTableCellHistoryItem : public TableHistoryItem {
 public:
  InsertEmptyTableCellHistoryItem(PieceTable* pieceTable, TableRow* row, int32_t cellIndex, ParagraphIndex start,
                                  ParagraphIndex end)
      : TableHistoryItem(pieceTable), row_(row), cellIndex_(cellIndex), start_(start), end_(end) {}
  TableCell* GetCell() const noexcept { return cell_; }

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  TableRow* row_;
  int32_t cellIndex_;
  ParagraphIndex start_;
  ParagraphIndex end_;
  TableCell* cell_ = nullptr;
  std::unique_ptr<TableCell> owned_;
};

// Takes a cell out of its row (its paragraphs stay).
class DeleteEmptyTableCellHistoryItem : public TableHistoryItem {
 public:
  DeleteEmptyTableCellHistoryItem(PieceTable* pieceTable, TableCell* cell)
      : TableHistoryItem(pieceTable), row_(cell->GetRow()), cell_(cell) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  TableRow* row_;
  TableCell* cell_;
  int32_t cellIndex_ = -1;
  std::unique_ptr<TableCell> owned_;
};

class ChangeCellStartParagraphIndexHistoryItem : public TableHistoryItem {
 public:
  ChangeCellStartParagraphIndexHistoryItem(PieceTable* pieceTable, TableCell* cell, ParagraphIndex value)
      : TableHistoryItem(pieceTable), cell_(cell), newValue_(value) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  TableCell* cell_;
  ParagraphIndex newValue_;
  ParagraphIndex oldValue_ = -1;
};

class ChangeCellEndParagraphIndexHistoryItem : public TableHistoryItem {
 public:
  ChangeCellEndParagraphIndexHistoryItem(PieceTable* pieceTable, TableCell* cell, ParagraphIndex value)
      : TableHistoryItem(pieceTable), cell_(cell), newValue_(value) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  TableCell* cell_;
  ParagraphIndex newValue_;
  ParagraphIndex oldValue_ = -1;
};

// Moves a row (with its cells) to `targetIndex` of another table.
class MoveTableRowToOtherTableHistoryItem : public TableHistoryItem {
 public:
  MoveTableRowToOtherTableHistoryItem(PieceTable* pieceTable, TableRow* row, Table* target, int32_t targetIndex)
      : TableHistoryItem(pieceTable), row_(row), source_(row->GetTable()), target_(target),
        targetIndex_(targetIndex) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  TableRow* row_;
  Table* source_;
  Table* target_;
  int32_t targetIndex_;
  int32_t sourceIndex_ = -1;
};

// A nested table moves under another cell of the same table around it (the cell that held it
// merged into its neighbour).
class ChangeTableParentCellHistoryItem : public TableHistoryItem {
 public:
  ChangeTableParentCellHistoryItem(PieceTable* pieceTable, Table* table, TableCell* parentCell)
      : TableHistoryItem(pieceTable), table_(table), newParent_(parentCell) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  void Apply(TableCell* parent);
  Table* table_;
  TableCell* newParent_;
  TableCell* oldParent_ = nullptr;
};

// Appends one single-paragraph cell per paragraph from `firstParagraphIndex` on to the row.
class ConvertParagraphsIntoTableRowHistoryItem : public TableHistoryItem {
 public:
  ConvertParagraphsIntoTableRowHistoryItem(PieceTable* pieceTable, TableRow* row, ParagraphIndex firstParagraphIndex,
                                           int32_t count)
      : TableHistoryItem(pieceTable), row_(row), firstParagraphIndex_(firstParagraphIndex), count_(count) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  TableRow* row_;
  ParagraphIndex firstParagraphIndex_;
  int32_t count_;
  std::vector<TableCell*> cells_;
  std::vector<std::unique_ptr<TableCell>> owned_;
};

class ChangeTableStyleIndexHistoryItem : public TableHistoryItem {
 public:
  ChangeTableStyleIndexHistoryItem(PieceTable* pieceTable, Table* table, int32_t value)
      : TableHistoryItem(pieceTable), table_(table), newValue_(value) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  Table* table_;
  int32_t newValue_;
  int32_t oldValue_ = 0;
};

class ChangeTableCellStyleIndexHistoryItem : public TableHistoryItem {
 public:
  ChangeTableCellStyleIndexHistoryItem(PieceTable* pieceTable, TableCell* cell, int32_t value)
      : TableHistoryItem(pieceTable), cell_(cell), newValue_(value) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  TableCell* cell_;
  int32_t newValue_;
  int32_t oldValue_ = 0;
};

}  // namespace zeda
