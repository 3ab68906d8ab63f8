/*
 * Keeps the undo list with currentIndex_ at the last applied item. Nested BeginTransaction and
 * EndTransaction calls gather items into one composite that is added only when the outermost level
 * ends. Modified compares currentIndex_ with unmodifiedIndex_, the index saved as unmodified,
 * which is -2 once that state can no longer be reached.
 */
#include "model/History.h"

#include "model/DocumentModel.h"

namespace zeda {

// A composite counts as modifying if any one of its items does.
bool CompositeHistoryItem::GetChangeModified() const {
  for (const auto& item : items_)
    if (item->GetChangeModified()) return true;
  return false;
}

bool CompositeHistoryItem::NeedStoreSelection() const {
  for (const auto& item : items_)
    if (item->NeedStoreSelection()) return true;
  return false;
}

void CompositeHistoryItem::RedoCore() {
  for (auto& item : items_) item->Redo();
}

void CompositeHistoryItem::UndoCore() {
  // Items are undone in the reverse of their execution order, so each one sees the state it left.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) (*it)->Undo();
}

void DocumentHistory::BeginTransaction() {
  // Only the outermost begin creates the composite; inner levels only count.
  if (transactionLevel_ == 0) transaction_ = std::make_unique<CompositeHistoryItem>(documentModel_->MainPieceTable());
  ++transactionLevel_;
}

void DocumentHistory::EndTransaction() {
  if (transactionLevel_ == 0) return;
  if (--transactionLevel_ > 0) return;
  auto transaction = std::move(transaction_);
  // An empty transaction records nothing, and a single item is recorded without its composite
  // wrapper.
  if (transaction->Count() == 0) return;
  if (transaction->Count() == 1)
    Add(transaction->TakeSingle());
  else
    Add(std::move(transaction));
}

void DocumentHistory::Add(std::unique_ptr<HistoryItem> item) {
  if (transactionLevel_ > 0 && transaction_) {
    transaction_->AddItem(std::move(item));
    return;
  }
  if (IsHistoryDisabled()) {
    // While recording is disabled and no transaction is open, only the latest item is held;
    // EnableHistory drops it when the count returns to zero.
    lastDisabledHistoryItem_ = std::move(item);
    return;
  }
  bool previous = Modified();
  if (currentIndex_ + 1 < static_cast<int32_t>(items_.size())) {
    // The unmodified state lay in the redo tail being dropped, so it can no longer be reached.
    if (unmodifiedIndex_ > currentIndex_) unmodifiedIndex_ = -2;
    items_.resize(static_cast<size_t>(currentIndex_ + 1));
  }
  items_.push_back(std::move(item));
  ++currentIndex_;
  ReportModifiedChange(previous);
  RaiseOperationCompleted();
}

void DocumentHistory::Undo() {
  if (!CanUndo()) return;
  DisableHistory();
  DocumentModelUpdateScope update(*documentModel_);
  bool previous = Modified();
  items_[static_cast<size_t>(currentIndex_)]->Undo();
  // Undo steps back after undoing, and Redo steps forward before redoing, so currentIndex_ stays
  // on the last applied item.
  --currentIndex_;
  RaiseOperationCompleted();
  ReportModifiedChange(previous);
  EnableHistory();
}

void DocumentHistory::Redo() {
  if (!CanRedo()) return;
  DisableHistory();
  DocumentModelUpdateScope update(*documentModel_);
  bool previous = Modified();
  ++currentIndex_;
  items_[static_cast<size_t>(currentIndex_)]->Redo();
  RaiseOperationCompleted();
  ReportModifiedChange(previous);
  EnableHistory();
}

void DocumentHistory::EnableHistory() {
  if (disableCount_ > 0 && --disableCount_ == 0) lastDisabledHistoryItem_.reset();
}

bool DocumentHistory::ModifiedBetween(int32_t from, int32_t to) const {
  // Checks the items after from up to to; with unmodifiedIndex_ 2 and currentIndex_ 5, items 3, 4
  // and 5 are asked.
  for (int32_t i = from + 1; i <= to; ++i)
    if (items_[static_cast<size_t>(i)]->GetChangeModified()) return true;
  return false;
}

bool DocumentHistory::Modified() const {
  if (unmodifiedIndex_ == currentIndex_) return false;
  if (unmodifiedIndex_ == -2) return true;
  if (unmodifiedIndex_ < currentIndex_) return ModifiedBetween(unmodifiedIndex_, currentIndex_);
  return ModifiedBetween(currentIndex_, unmodifiedIndex_);
}

void DocumentHistory::SetModified(bool value) {
  if (Modified() == value) return;
  // True marks the saved state as unreachable; false makes the current position the unmodified
  // one.
  unmodifiedIndex_ = value ? -2 : currentIndex_;
  if (onModifiedChanged_) onModifiedChanged_();
}

void DocumentHistory::ReportModifiedChange(bool previous) {
  if (Modified() != previous && onModifiedChanged_) onModifiedChanged_();
}

void DocumentHistory::Clear() {
  bool previous = Modified();
  items_.clear();
  // Items of an open transaction are forgotten too; the transaction itself stays open.
  if (transaction_) transaction_ = std::make_unique<CompositeHistoryItem>(documentModel_->MainPieceTable());
  currentIndex_ = -1;
  unmodifiedIndex_ = -1;
  ReportModifiedChange(previous);
}

void DocumentHistory::SmartClear() {
  // Same trimming as Add, without recording anything or raising events.
  if (currentIndex_ + 1 < static_cast<int32_t>(items_.size())) {
    if (unmodifiedIndex_ > currentIndex_) unmodifiedIndex_ = -2;
    items_.resize(static_cast<size_t>(currentIndex_ + 1));
  }
}

}  // namespace zeda
