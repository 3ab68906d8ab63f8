#include "model/tables/TableCellsManager.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <unordered_map>

#include "model/text/PieceTable.h"

namespace zeda {

namespace {
bool StartsBefore(const TableCell* a, const TableCell* b) noexcept {
  return a->GetStartParagraphIndex() < b->GetStartParagraphIndex();
}
}  // namespace

void TableCellsManager::EnsureTree() const {
  if (!dirty_) return;
  dirty_ = false;
  root_.children.clear();
  // Cells grouped by the cell their table is nested in; each group becomes that node's children.
  std::unordered_map<const TableCell*, std::vector<TableCell*>> groups;
  for (const auto& table : tables_) {
    auto& group = groups[table->GetParentCell()];
    table->ForEachCell([&](TableCell* cell) { group.push_back(cell); });
  }
  // Built level by level from the root: a group whose parent cell is not in the tree (a table
  // nested in a cell that is gone) cannot be reached and is left out.
  std::vector<Node*> pending{&root_};
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    auto it = groups.find(node->cell);
    if (it == groups.end()) continue;
    std::vector<TableCell*>& cells = it->second;
    std::stable_sort(cells.begin(), cells.end(), StartsBefore);
    node->children.reserve(cells.size());
    for (TableCell* cell : cells) node->children.push_back(Node{cell, {}});
    groups.erase(it);
    for (Node& child : node->children) pending.push_back(&child);
  }
}

const TableCellsManager::Node* TableCellsManager::FindChild(const Node& node, ParagraphIndex paragraphIndex) noexcept {
  const auto& children = node.children;
  auto it = std::upper_bound(children.begin(), children.end(), paragraphIndex, [](ParagraphIndex p, const Node& n) {
    return p < n.cell->GetStartParagraphIndex();
  });
  if (it == children.begin()) return nullptr;
  --it;
  return it->cell->ContainsParagraph(paragraphIndex) ? &*it : nullptr;
}

TableCell* TableCellsManager::GetCell(ParagraphIndex paragraphIndex) const {
  if (tables_.Empty()) return nullptr;
  EnsureTree();
  const Node* node = &root_;
  while (const Node* child = FindChild(*node, paragraphIndex)) node = child;
  return node->cell;
}

TableCell* TableCellsManager::GetCellByNestingLevel(ParagraphIndex paragraphIndex, int32_t nestingLevel) const {
  if (tables_.Empty() || nestingLevel < 0) return nullptr;
  EnsureTree();
  const Node* node = &root_;
  for (int32_t level = 0; level <= nestingLevel; ++level) {
    node = FindChild(*node, paragraphIndex);
    if (!node) return nullptr;
  }
  return node->cell;
}

std::vector<TableCell*> TableCellsManager::GetCellsByParagraphIndex(ParagraphIndex paragraphIndex,
                                                                    int32_t lowestNestingLevel) const {
  std::vector<TableCell*> result;
  if (tables_.Empty()) return result;
  EnsureTree();
  const Node* node = &root_;
  for (int32_t level = 0; (node = FindChild(*node, paragraphIndex)); ++level)
    if (level >= lowestNestingLevel) result.push_back(node->cell);
  return result;
}

std::vector<TableCell*> TableCellsManager::GetCellSubTree(ParagraphIndex start, ParagraphIndex end,
                                                          int32_t lowestNestingLevel) const {
  std::vector<TableCell*> result;
  if (tables_.Empty()) return result;
  EnsureTree();
  struct Walker {
    ParagraphIndex start, end;
    int32_t lowest;
    std::vector<TableCell*>& out;
    void Walk(const Node& node, int32_t level) {
      for (const Node& child : node.children) {
        const TableCell* cell = child.cell;
        if (cell->GetEndParagraphIndex() < start) continue;
        if (cell->GetStartParagraphIndex() > end) break;
        if (level >= lowest && cell->GetStartParagraphIndex() >= start && cell->GetEndParagraphIndex() <= end)
          out.push_back(child.cell);
        Walk(child, level + 1);
      }
    }
  } walker{start, end, lowestNestingLevel, result};
  walker.Walk(root_, 0);
  return result;
}

bool TableCellsManager::IsCellEndParagraph(ParagraphIndex paragraphIndex) const {
  if (tables_.Empty()) return false;
  // The innermost cell holding the paragraph is the only one that can end there: a cell around
  // it ends after the nested table, at a paragraph of its own.
  const TableCell* cell = GetCell(paragraphIndex);
  return cell && cell->GetEndParagraphIndex() == paragraphIndex;
}

bool TableCellsManager::TryPlaceInTree(Table& table) {
  EnsureTree();
  const ParagraphIndex start = table.GetStartParagraphIndex();
  const ParagraphIndex end = table.GetEndParagraphIndex();
  if (start < 0 || end < start) return false;
  // The new cells become one run of siblings, so they must already be in order and apart.
  std::vector<Node> placed;
  bool ordered = true;
  ParagraphIndex previousEnd = start - 1;
  table.ForEachCell([&](TableCell* cell) {
    ordered &= cell->GetStartParagraphIndex() > previousEnd && cell->GetEndParagraphIndex() >= cell->GetStartParagraphIndex();
    previousEnd = cell->GetEndParagraphIndex();
    placed.push_back(Node{cell, {}});
  });
  if (!ordered || placed.empty()) return false;

  Node* node = &root_;
  while (node->cell != table.GetParentCell()) {
    node = const_cast<Node*>(FindChild(*node, start));
    if (!node) return false;
  }
  std::vector<Node>& siblings = node->children;
  auto startOf = [](const Node& n) { return n.cell->GetStartParagraphIndex(); };
  const auto first = std::partition_point(siblings.begin(), siblings.end(), [&](const Node& n) { return startOf(n) < start; });
  const auto last = std::partition_point(first, siblings.end(), [&](const Node& n) { return startOf(n) <= end; });
  // A sibling reaching into the new table from before it is a damaged reading.
  if (first != siblings.begin() && std::prev(first)->cell->GetEndParagraphIndex() >= start) return false;

  // Siblings inside the new table's range are the cells of tables read before it (readers close a
  // nested table first); each of those tables must lie within a single new cell to move under it.
  size_t host = 0;
  for (auto it = first; it != last; ++it) {
    const ParagraphIndex cellStart = startOf(*it);
    while (host < placed.size() && placed[host].cell->GetEndParagraphIndex() < cellStart) ++host;
    if (host == placed.size()) return false;
    const TableCell* into = placed[host].cell;
    const Table* adopted = it->cell->GetTable();
    if (adopted->GetStartParagraphIndex() < into->GetStartParagraphIndex() ||
        adopted->GetEndParagraphIndex() > into->GetEndParagraphIndex())
      return false;
  }

  host = 0;
  for (auto it = first; it != last; ++it) {
    while (placed[host].cell->GetEndParagraphIndex() < startOf(*it)) ++host;
    TableCell* into = placed[host].cell;
    if (it->cell->GetTable()->GetParentCell() != into) it->cell->GetTable()->SetParentCellCore(into);
    placed[host].children.push_back(std::move(*it));
  }
  // Only the run and the siblings after it move; appending in document order moves nothing.
  const auto from = first - siblings.begin();
  const auto count = static_cast<std::ptrdiff_t>(placed.size());
  siblings.erase(first, last);
  siblings.insert(siblings.begin() + from, std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));

  // Everything below an adopted table is one level deeper now; parents come before their children.
  struct Levels {
    static void Recalc(const Node& n) {
      for (const Node& child : n.children) {
        child.cell->GetTable()->RecalcNestedLevel();
        Recalc(child);
      }
    }
  };
  for (auto it = siblings.begin() + from; it != siblings.begin() + from + count; ++it) Levels::Recalc(*it);
  return true;
}

int32_t TableCellsManager::CreateTableCore(std::unique_ptr<Table> table) {
  const ParagraphIndex start = table->GetStartParagraphIndex();
  const ParagraphIndex end = table->GetEndParagraphIndex();
  TableCell* parent = start >= 0 ? GetCell(start) : nullptr;
  // A cell holding the first paragraph but not the last is no parent (a damaged reading).
  while (parent && !parent->ContainsParagraph(end)) parent = parent->GetTable()->GetParentCell();
  table->SetParentCellCore(parent);
  // A reader registers tables in document order, so the tree usually takes the new table in place:
  // the collection is still in order once adopted tables sit a level deeper.
  if (TryPlaceInTree(*table)) return tables_.Add(std::move(table));
  // Tables already made inside one of the new table's cells move under that cell.
  std::vector<Table*> adopted;
  for (const auto& other : tables_) {
    if (other->GetParentCell() != parent) continue;
    const ParagraphIndex s = other->GetStartParagraphIndex();
    const ParagraphIndex e = other->GetEndParagraphIndex();
    table->ForEachCell([&](TableCell* cell) {
      if (s >= cell->GetStartParagraphIndex() && e <= cell->GetEndParagraphIndex()) {
        other->SetParentCellCore(cell);
        adopted.push_back(other.get());
      }
    });
  }
  Table* raw = table.get();
  const int32_t index = tables_.Add(std::move(table));
  // Levels below the adopted tables grow by one too; re-sorting keeps outer tables first.
  if (!adopted.empty()) {
    std::vector<std::unique_ptr<Table>> all;
    while (!tables_.Empty()) all.push_back(tables_.Remove(tables_.Last()));
    for (auto& t : all) t->RecalcNestedLevel();
    // Parents first, so that a child's level is computed from its parent's new level.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
      return a->GetNestedLevel() < b->GetNestedLevel();
    });
    bool changed = true;
    while (changed) {
      changed = false;
      for (auto& t : all) {
        const int32_t before = t->GetNestedLevel();
        t->RecalcNestedLevel();
        changed |= before != t->GetNestedLevel();
      }
    }
    for (auto& t : all) tables_.Add(std::move(t));
  }
  dirty_ = true;
  return adopted.empty() ? index : raw->GetIndex();
}

int32_t TableCellsManager::InsertTable(std::unique_ptr<Table> table) {
  table->RecalcNestedLevel();
  dirty_ = true;
  return tables_.Add(std::move(table));
}

std::unique_ptr<Table> TableCellsManager::RemoveTable(Table* table) {
  dirty_ = true;
  return tables_.Remove(table);
}

template <typename F>
void TableCellsManager::ForEachTableReaching(ParagraphIndex paragraphIndex, F&& f) const {
  // Tables are ordered by their first paragraph, last first here: once a top-level table ends
  // before the paragraph, so does every table before it, nested ones included. Typing or loading
  // at the end of a long document then touches the last table only, not all of them.
  for (auto it = tables_.end(); it != tables_.begin();) {
    Table* table = (--it)->get();
    const ParagraphIndex end = table->GetEndParagraphIndex();
    if (end < paragraphIndex) {
      if (end >= 0 && !table->GetParentCell()) break;
      continue;
    }
    f(table);
  }
}

void TableCellsManager::OnParagraphInserted(ParagraphIndex paragraphIndex, TableCell* cell) {
  if (tables_.Empty()) return;
  // The new paragraph's cells: the given cell and every cell around it.
  std::vector<TableCell*> chain;
  for (TableCell* c = cell; c; c = c->GetTable() ? c->GetTable()->GetParentCell() : nullptr) chain.push_back(c);
  auto inChain = [&](const TableCell* c) { return std::find(chain.begin(), chain.end(), c) != chain.end(); };
  ForEachTableReaching(paragraphIndex - 1, [&](Table* table) {
    table->ForEachCell([&](TableCell* c) {
      const ParagraphIndex start = c->GetStartParagraphIndex();
      const ParagraphIndex end = c->GetEndParagraphIndex();
      if (inChain(c)) {
        c->SetEndParagraphIndexCore(end + 1);
      } else if (start >= paragraphIndex) {
        c->SetStartParagraphIndexCore(start + 1);
        c->SetEndParagraphIndexCore(end + 1);
      } else if (end >= paragraphIndex) {
        // Holds the position without being one of the new paragraph's cells: only a damaged
        // structure gets here; growing keeps the cell whole.
        c->SetEndParagraphIndexCore(end + 1);
      }
    });
  });
}

void TableCellsManager::OnParagraphRemoved(ParagraphIndex paragraphIndex) {
  if (tables_.Empty()) return;
  ForEachTableReaching(paragraphIndex, [&](Table* table) {
    table->ForEachCell([&](TableCell* c) {
      const ParagraphIndex start = c->GetStartParagraphIndex();
      const ParagraphIndex end = c->GetEndParagraphIndex();
      if (start > paragraphIndex) {
        c->SetStartParagraphIndexCore(start - 1);
        c->SetEndParagraphIndexCore(end - 1);
      } else if (end >= paragraphIndex) {
        c->SetEndParagraphIndexCore(end - 1);
      }
    });
  });
}

void TableCellsManager::Clear() noexcept {
  tables_.Clear();
  root_.children.clear();
  dirty_ = false;
}

std::string TableCellsManager::CheckIntegrity() const {
  const ParagraphIndex count = pieceTable_->Paragraphs().Count();
  for (const auto& table : tables_) {
    const std::string where = "table " + std::to_string(table->GetIndex());
    if (table->RowCount() == 0) return where + " has no rows";
    if (std::string fault = table->CheckIntegrity(); !fault.empty()) return where + ": " + fault;
    if (table->GetEndParagraphIndex() >= count) return where + " runs past the last paragraph";
    if (table->GetEndParagraphIndex() == count - 1) return where + " holds the last paragraph";
    if (TableCell* parent = table->GetParentCell()) {
      if (table->GetStartParagraphIndex() < parent->GetStartParagraphIndex() ||
          table->GetEndParagraphIndex() >= parent->GetEndParagraphIndex())
        return where + " does not lie inside its parent cell, before the cell's last paragraph";
      if (parent->GetTable()->GetIndex() < 0) return where + " is nested in a table that is gone";
    }
    const int32_t expectedLevel = table->GetParentCell() ? table->GetParentCell()->GetTable()->GetNestedLevel() + 1 : 0;
    if (table->GetNestedLevel() != expectedLevel) return where + " has a wrong nesting level";
  }
  for (int32_t i = 1; i < tables_.Count(); ++i)
    if (tables_[i - 1]->GetStartParagraphIndex() > tables_[i]->GetStartParagraphIndex())
      return "tables out of order at " + std::to_string(i);
  // Sibling tables do not overlap.
  for (int32_t i = 0; i < tables_.Count(); ++i)
    for (int32_t j = i + 1; j < tables_.Count(); ++j) {
      const Table* a = tables_[i];
      const Table* b = tables_[j];
      if (b->GetStartParagraphIndex() > a->GetEndParagraphIndex()) break;
      if (a->GetParentCell() == b->GetParentCell())
        return "tables " + std::to_string(i) + " and " + std::to_string(j) + " overlap";
    }
  return {};
}

}  // namespace zeda
