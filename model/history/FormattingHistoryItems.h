// History items of formatting: a property object's index change, and style changes.
#pragma once

#include <functional>
#include <memory>

#include "model/core/ChangeActions.h"
#include "model/history/History.h"
#include "model/formatting/PropertyObjects.h"

namespace zeda {

// Gives the owner the new index (undo: the old one) and reports the change actions over the
// owner's run range each time.
class IndexChangedHistoryItem : public HistoryItem {
 public:
  IndexChangedHistoryItem(PieceTable* pieceTable, std::unique_ptr<IPropertiesOwner> owner, int32_t oldIndex,
                          int32_t newIndex, DocumentModelChangeActions changeActions)
      : HistoryItem(pieceTable), owner_(std::move(owner)), oldIndex_(oldIndex), newIndex_(newIndex),
        changeActions_(changeActions) {}
  int32_t OldIndex() const noexcept { return oldIndex_; }
  int32_t NewIndex() const noexcept { return newIndex_; }
  DocumentModelChangeActions ChangeActions() const noexcept { return changeActions_; }

 protected:
  void RedoCore() override { Apply(newIndex_); }
  void UndoCore() override { Apply(oldIndex_); }

 private:
  void Apply(int32_t index) {
    owner_->SetPropertiesIndex(index);
    owner_->ApplyChanges(changeActions_);
  }
  std::unique_ptr<IPropertiesOwner> owner_;
  int32_t oldIndex_;
  int32_t newIndex_;
  DocumentModelChangeActions changeActions_;
};

// A change of a style or collection given as its two directions (styles are never freed, so the
// closures may hold them).
class StyleHistoryItem : public HistoryItem {
 public:
  StyleHistoryItem(PieceTable* pieceTable, std::function<void()> redo, std::function<void()> undo)
      : HistoryItem(pieceTable), redo_(std::move(redo)), undo_(std::move(undo)) {}

 protected:
  void RedoCore() override { redo_(); }
  void UndoCore() override { undo_(); }

 private:
  std::function<void()> redo_;
  std::function<void()> undo_;
};

}  // namespace zeda
