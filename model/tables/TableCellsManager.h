// The index of a piece table's cells by paragraph: a containment tree whose root holds the cells of
// the outermost tables and whose every node holds the cells of the tables nested in its cell, each
// level sorted by paragraph range. Lookups are a binary search per nesting level.
//
// Paragraph insertions and removals shift the cells' ranges in place (their order does not change,
// so the tree stays valid). A table a reader registers goes straight into the tree, with the tables
// it covers moved under its cells; other ways of adding a table, removing one and changing rows or
// cells rebuild the tree on the next lookup.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/core/Types.h"
#include "model/tables/Table.h"

namespace zeda {

class PieceTable;

class TableCellsManager {
 public:
  explicit TableCellsManager(PieceTable* pieceTable) noexcept : pieceTable_(pieceTable) {}
  TableCellsManager(const TableCellsManager&) = delete;
  TableCellsManager& operator=(const TableCellsManager&) = delete;

  TableCollection& Tables() noexcept { return tables_; }
  const TableCollection& Tables() const noexcept { return tables_; }
  bool Empty() const noexcept { return tables_.Empty(); }

  // The innermost cell containing the paragraph; null outside tables.
  TableCell* GetCell(ParagraphIndex paragraphIndex) const;
  bool IsInCell(ParagraphIndex paragraphIndex) const { return GetCell(paragraphIndex) != nullptr; }
  // The cell at exactly that nesting level (0: the outermost table's) containing the paragraph.
  TableCell* GetCellByNestingLevel(ParagraphIndex paragraphIndex, int32_t nestingLevel) const;
  // Every cell containing the paragraph whose table is nested at least `lowestNestingLevel` deep,
  // outermost first.
  std::vector<TableCell*> GetCellsByParagraphIndex(ParagraphIndex paragraphIndex, int32_t lowestNestingLevel = 0) const;
  // Every cell lying inside [start, end] whose table is nested at least that deep, in document
  // order (a cell before the cells nested in it).
  std::vector<TableCell*> GetCellSubTree(ParagraphIndex start, ParagraphIndex end, int32_t lowestNestingLevel = 0) const;
  // Whether the paragraph ends a cell (its mark is a cell's end mark).
  bool IsCellEndParagraph(ParagraphIndex paragraphIndex) const;

  // Registers a new table made over existing paragraphs: its parent is the innermost cell holding
  // its first paragraph, and tables that already lie inside one of its cells move under that cell
  // (readers close nested tables before the table around them).
  int32_t CreateTableCore(std::unique_ptr<Table> table);
  // A table that was registered before, with the parent it had; returns its index.
  int32_t InsertTable(std::unique_ptr<Table> table);
  std::unique_ptr<Table> RemoveTable(Table* table);
  // Rows and cells were added or removed, or a range changed other than by a paragraph shift.
  void OnStructureChanged() {
    tables_.Sort();
    dirty_ = true;
  }

  // Paragraph bookkeeping. A new paragraph at `paragraphIndex` belongs to `cell` (null: to no cell)
  // and to every cell around it; cells starting at or after it move down.
  void OnParagraphInserted(ParagraphIndex paragraphIndex, TableCell* cell);
  // The paragraph went: the cells holding it shrink, later cells move up.
  void OnParagraphRemoved(ParagraphIndex paragraphIndex);
  void Clear() noexcept;

  // Verifies ranges against the tree and the paragraphs; empty when sound.
  std::string CheckIntegrity() const;

 private:
  // Calls `f` for every table whose last paragraph is at or after `paragraphIndex`.
  template <typename F>
  void ForEachTableReaching(ParagraphIndex paragraphIndex, F&& f) const;
  struct Node {
    TableCell* cell = nullptr;
    std::vector<Node> children;  // sorted by start paragraph
  };
  void EnsureTree() const;
  // Puts a table whose parent cell is set into the tree without a rebuild, moving tables it already
  // covers under its cells; false, with nothing changed, when the structure around it is damaged.
  bool TryPlaceInTree(Table& table);
  static const Node* FindChild(const Node& node, ParagraphIndex paragraphIndex) noexcept;

  PieceTable* pieceTable_;
  TableCollection tables_;
  mutable Node root_;
  mutable bool dirty_ = false;
};

}  // namespace zeda
