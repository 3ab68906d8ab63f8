/*
 * Keeps the undo list as a vector of executed items with a cursor, currentIndex_, at the last
 * applied item, and a save point, unmodifiedIndex_, that Modified compares against the cursor. Add
 * either appends to the open transaction's composite or, at the top level, goes to AddCore, which
 * drops the redo tail and records. Begin and End nest by a counter, and only the outermost End
 * commits. Undo and Redo move the cursor one item with recording disabled, then report
 * modification and completion. The editor subclass folds typed characters into an earlier item and
 * keeps selection-storing single items inside their composite.
 */
#include "model/history/History.h"

#include "model/document/DocumentModel.h"
#include "model/history/HistoryItems.h"

namespace zeda {

// The document counts as modified if any child reports a modifying change; an empty composite
// counts as unmodified.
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
  // Children are undone last to first, so each one undoes against the state its own redo left.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) (*it)->Undo();
}

DocumentHistory::~DocumentHistory() {
  // Listeners hear of the destruction before any member, including the items, is destroyed.
  if (onDestroying_) onDestroying_();
}

std::unique_ptr<CompositeHistoryItem> DocumentHistory::CreateCompositeHistoryItem() {
  return std::make_unique<CompositeHistoryItem>(documentModel_->MainPieceTable());
}

void DocumentHistory::BeginTransaction() {
  // Only the outermost Begin creates the composite; nested calls just raise the level, so all
  // their items land in one transaction.
  if (transactionLevel_ == 0) transaction_ = CreateCompositeHistoryItem();
  ++transactionLevel_;
}

void DocumentHistory::EndTransaction() {
  // An End without a matching Begin is ignored instead of driving the level below zero.
  if (transactionLevel_ == 0) return;
  if (--transactionLevel_ > 0) return;
  CommitTransaction(std::move(transaction_));
}

void DocumentHistory::CommitTransaction(std::unique_ptr<CompositeHistoryItem> transaction) {
  // An empty transaction records nothing, and a transaction with a single item records that item
  // bare instead of wrapping it.
  if (!transaction || transaction->Count() == 0) return;
  if (transaction->Count() == 1)
    AddCore(transaction->TakeSingle());
  else
    AddCore(std::move(transaction));
}

void DocumentHistory::Add(std::unique_ptr<HistoryItem> item) {
  // Inside a transaction the item only joins the composite; truncation, notifications and
  // OnItemRecorded wait for the outermost commit.
  if (transactionLevel_ > 0 && transaction_) {
    transaction_->AddItem(std::move(item));
    return;
  }
  AddCore(std::move(item));
}

void DocumentHistory::AddCore(std::unique_ptr<HistoryItem> item) {
  // While disabled, the item is kept only until the next one arrives or recording is enabled
  // again, so the pointer Execute returned stays usable meanwhile.
  if (IsHistoryDisabled()) {
    lastDisabledHistoryItem_ = std::move(item);
    return;
  }
  bool previous = Modified();
  // Recording after undos discards the redo tail. If the save point lay in that tail it can no
  // longer be reached, so -2 makes Modified report true from then on; e.g. items 0 to 4, cursor 1,
  // save point 3: items 2 to 4 go and the save point becomes -2.
  if (currentIndex_ + 1 < static_cast<int32_t>(items_.size())) {
    if (unmodifiedIndex_ > currentIndex_) unmodifiedIndex_ = -2;
    items_.resize(static_cast<size_t>(currentIndex_ + 1));
  }
  items_.push_back(std::move(item));
  ++currentIndex_;
  ReportModifiedChange(previous);
  RaiseOperationCompleted();
  OnItemRecorded();
}

namespace {
// Recording stays disabled while an item is undone or redone, also when it fails.
class DisabledScope {
 public:
  explicit DisabledScope(DocumentHistory& history) : history_(history) { history_.DisableHistory(); }
  ~DisabledScope() { history_.EnableHistory(); }

 private:
  DocumentHistory& history_;
};
}  // namespace

void DocumentHistory::Undo() {
  if (!CanUndo()) return;
  DisabledScope disabled(*this);
  // The cursor moves only after the item's Undo returns, so if it throws, the cursor still points
  // at that item.
  DocumentModelUpdateScope update(*documentModel_);
  bool previous = Modified();
  items_[static_cast<size_t>(currentIndex_)]->Undo();
  --currentIndex_;
  RaiseOperationCompleted();
  ReportModifiedChange(previous);
  OnUndoRedoDone();
}

void DocumentHistory::Redo() {
  if (!CanRedo()) return;
  DisabledScope disabled(*this);
  DocumentModelUpdateScope update(*documentModel_);
  bool previous = Modified();
  // Redo moves the cursor first and then applies the item it now points at, the mirror of Undo.
  ++currentIndex_;
  items_[static_cast<size_t>(currentIndex_)]->Redo();
  RaiseOperationCompleted();
  ReportModifiedChange(previous);
  OnUndoRedoDone();
}

void DocumentHistory::EnableHistory() {
  // Extra Enable calls at zero are ignored; the kept disabled item is released only when the last
  // Disable is matched.
  if (disableCount_ > 0 && --disableCount_ == 0) lastDisabledHistoryItem_.reset();
}

bool DocumentHistory::ModifiedBetween(int32_t from, int32_t to) const {
  // Checks the items in (from, to]: from 2 to 5 looks at items 3, 4 and 5, those applied or undone
  // between the two states; items reporting no modifying change do not count.
  for (int32_t i = from + 1; i <= to; ++i)
    if (items_[static_cast<size_t>(i)]->GetChangeModified()) return true;
  return false;
}

bool DocumentHistory::Modified() const {
  // Equal cursor and save point mean unmodified, -2 marks an unreachable save point, and otherwise
  // the items between the two positions decide, whichever way the cursor moved.
  if (unmodifiedIndex_ == currentIndex_) return false;
  if (unmodifiedIndex_ == -2) return true;
  if (unmodifiedIndex_ < currentIndex_) return ModifiedBetween(unmodifiedIndex_, currentIndex_);
  return ModifiedBetween(currentIndex_, unmodifiedIndex_);
}

void DocumentHistory::SetModified(bool value) {
  if (Modified() == value) return;
  // Marking modified makes the save point unreachable; marking unmodified pins it to the cursor.
  unmodifiedIndex_ = value ? -2 : currentIndex_;
  if (onModifiedChanged_) onModifiedChanged_();
}

void DocumentHistory::ReportModifiedChange(bool previous) {
  if (Modified() != previous && onModifiedChanged_) onModifiedChanged_();
}

void DocumentHistory::Clear() {
  bool previous = Modified();
  // Merging is reset as well, so typing after a clear cannot extend an item that is gone.
  documentModel_->ResetMerging();
  items_.clear();
  // Items of an open transaction are forgotten too; the transaction itself stays open.
  if (transaction_) transaction_ = CreateCompositeHistoryItem();
  currentIndex_ = -1;
  unmodifiedIndex_ = -1;
  ReportModifiedChange(previous);
}

void DocumentHistory::SmartClear() {
  // The same truncation as in AddCore, without recording or notifications.
  if (currentIndex_ + 1 < static_cast<int32_t>(items_.size())) {
    if (unmodifiedIndex_ > currentIndex_) unmodifiedIndex_ = -2;
    items_.resize(static_cast<size_t>(currentIndex_ + 1));
  }
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<CompositeHistoryItem> EditorDocumentHistory::CreateCompositeHistoryItem() {
  return std::make_unique<EditorCompositeHistoryItem>(documentModel_->MainPieceTable());
}

void EditorDocumentHistory::CommitTransaction(std::unique_ptr<CompositeHistoryItem> transaction) {
  if (!transaction || transaction->Count() == 0) return;
  // Several items stay one composite, as in the base class.
  if (transaction->Count() > 1) {
    AddCore(std::move(transaction));
    return;
  }
  if (dynamic_cast<TextRunAppendTextHistoryItem*>(transaction->Item(0))) {
    // The typed characters already extended the earlier inserted-run item: nothing new is
    // recorded, yet the document changed. The saved state now lies inside that item, where no
    // undo or redo can return to, so the save point is lost rather than moved one item down
    // (which would report the state before the typing as the saved one).
    bool previous = Modified();
    if (unmodifiedIndex_ == currentIndex_) unmodifiedIndex_ = -2;
    ReportModifiedChange(previous);
    // Completion is still raised, since the text did change.
    RaiseOperationCompleted();
    return;
  }
  // A single item that needs the selection is recorded inside its editor composite, which holds
  // the selection around it; any other single item is recorded bare.
  if (transaction->Item(0)->NeedStoreSelection())
    AddCore(std::move(transaction));
  else
    AddCore(transaction->TakeSingle());
}

void EditorDocumentHistory::OnItemRecorded() {
  // The inserted-run info survives exactly one recording, the one of its own inserted-run item, by
  // setting committed; any later recorded item resets it and ends typing merge into that run.
  // Append-only transactions never reach here, so they keep it.
  LastInsertedRunInfo& info = documentModel_->GetLastInsertedRunInfo();
  if (!info.run) return;
  if (info.committed)
    info.Reset();
  else
    info.committed = true;
}

// After an undo or redo, typing starts a new item instead of extending one.
void EditorDocumentHistory::OnUndoRedoDone() { documentModel_->ResetMerging(); }

// ---------------------------------------------------------------------------------------------

HistoryTransaction::HistoryTransaction(DocumentHistory& history)
    : history_(&history), alive_(history.LifetimeToken()) {
  history_->BeginTransaction();
}

HistoryTransaction::~HistoryTransaction() {
  // The transaction is ended only if the history still exists; an expired token means the history
  // was destroyed first.
  if (!alive_.expired()) history_->EndTransaction();
}

}  // namespace zeda
