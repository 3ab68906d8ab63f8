// Field structure: a field is a code start run, the code text, a code end run, the result runs and a
// result end run, all consecutive in one piece table. Calculation lives elsewhere; this is only the
// bookkeeping of where fields are.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/core/Types.h"

namespace zeda {

class PieceTable;
class CalculatedFieldBase;
class SequentialFieldManager;

struct FieldRunInterval {
  RunIndex start = -1;
  RunIndex end = -1;
  bool Contains(RunIndex index) const noexcept { return index >= start && index <= end; }
};

class Field {
 public:
  explicit Field(PieceTable* pieceTable);
  ~Field();
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  PieceTable* GetPieceTable() const noexcept { return pieceTable_; }
  // FCode: code start run .. code end run.
  FieldRunInterval& Code() noexcept { return code_; }
  const FieldRunInterval& Code() const noexcept { return code_; }
  // FResult: code end + 1 .. result end run.
  FieldRunInterval& Result() noexcept { return result_; }
  const FieldRunInterval& Result() const noexcept { return result_; }
  RunIndex GetFirstRunIndex() const noexcept { return code_.start; }
  RunIndex GetLastRunIndex() const noexcept { return result_.end; }
  bool ContainsRun(RunIndex index) const noexcept { return index >= code_.start && index <= result_.end; }

  bool IsCodeView() const noexcept { return (bitProperties_ & 1) != 0; }
  void SetIsCodeView(bool value) noexcept {
    bitProperties_ = value ? (bitProperties_ | 1) : (bitProperties_ & ~1u);
  }
  bool Locked() const noexcept { return (bitProperties_ & 2) != 0; }
  void SetLocked(bool value) noexcept {
    bitProperties_ = value ? (bitProperties_ | 2) : (bitProperties_ & ~2u);
  }
  bool DisableUpdate() const noexcept { return disableUpdate_; }
  void SetDisableUpdate(bool value) noexcept { disableUpdate_ = value; }
  bool HideByParent() const noexcept { return hideByParent_; }
  void SetHideByParent(bool value) noexcept { hideByParent_ = value; }

  // The innermost enclosing field, or null.
  Field* Parent() const noexcept { return parent_; }
  void SetParent(Field* parent) noexcept { parent_ = parent; }
  int32_t Index() const noexcept { return index_; }
  void SetIndex(int32_t index) noexcept { index_ = index; }
  // The calculated field made in an update's prepare phase, held until the calculation takes it.
  std::unique_ptr<CalculatedFieldBase>& PreparedCalculatedField() noexcept { return preparedCalculatedField_; }

 private:
  PieceTable* pieceTable_;
  FieldRunInterval code_;
  FieldRunInterval result_;
  uint32_t bitProperties_ = 0;
  Field* parent_ = nullptr;
  int32_t index_ = -1;
  bool disableUpdate_ = false;
  bool hideByParent_ = false;
  std::unique_ptr<CalculatedFieldBase> preparedCalculatedField_;
};

// The fields of a piece table, sorted by last run index; a nested field precedes its parents.
class FieldCollection {
 public:
  FieldCollection();
  ~FieldCollection();
  FieldCollection(const FieldCollection&) = delete;
  FieldCollection& operator=(const FieldCollection&) = delete;

  int32_t Count() const noexcept { return static_cast<int32_t>(fields_.size()); }
  Field* operator[](int32_t index) const { return fields_.at(static_cast<size_t>(index)).get(); }
  Field* Last() const noexcept { return fields_.empty() ? nullptr : fields_.back().get(); }

  // Inserts keeping the order, sets indexes and parents; returns the field's index.
  int32_t Add(std::unique_ptr<Field> field);
  std::unique_ptr<Field> Extract(int32_t index);
  void Clear();
  // The SEQ counters; forgotten whenever a field comes or goes.
  SequentialFieldManager& SequentialFields() noexcept { return *sequentialFieldManager_; }

  // The first field whose last run index is at or after `runIndex` (binary search), or Count().
  int32_t LowerBoundByLastRun(RunIndex runIndex) const noexcept;
  // The innermost field containing the run, or -1.
  int32_t FindFieldIndexByRunIndex(RunIndex runIndex) const noexcept;
  // The indexes of the fields with a run in [first, last], descending: those ending inside the range
  // and those enclosing its last run. Costs what it finds, not the size of the collection.
  std::vector<int32_t> IndexesTouching(RunIndex first, RunIndex last) const;
  // The outermost ancestor of field `index`.
  int32_t LookupParentFieldIndex(int32_t index) const noexcept;

  // Bookkeeping after runs change: shift run indices of fields at or after the run.
  void RunInserted(RunIndex newRunIndex);
  void RunRemoved(RunIndex runIndex);
  // A run was split at `runIndex`: the new second half is at runIndex + 1.
  void RunSplit(RunIndex runIndex);
  void RunJoined(RunIndex joinedRunIndex);

 private:
  void Reindex(int32_t from);
  std::vector<std::unique_ptr<Field>> fields_;
  std::unique_ptr<SequentialFieldManager> sequentialFieldManager_;
};

}  // namespace zeda
