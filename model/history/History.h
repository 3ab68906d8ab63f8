// The undo history: every change of a document is a history item that is executed when recorded and
// can be undone and redone; items of one outer update form one transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zeda {

class DocumentModel;
class PieceTable;

class HistoryItem {
 public:
  explicit HistoryItem(PieceTable* pieceTable) : pieceTable_(pieceTable) {}
  virtual ~HistoryItem() = default;
  HistoryItem(const HistoryItem&) = delete;
  HistoryItem& operator=(const HistoryItem&) = delete;

  virtual void Execute() { RedoCore(); }
  void Redo() { RedoCore(); }
  void Undo() { UndoCore(); }
  virtual bool GetChangeModified() const { return true; }
  virtual bool NeedStoreSelection() const { return true; }
  PieceTable* GetPieceTable() const noexcept { return pieceTable_; }

 protected:
  virtual void UndoCore() = 0;
  virtual void RedoCore() = 0;
  PieceTable* pieceTable_;
};

class CompositeHistoryItem : public HistoryItem {
 public:
  explicit CompositeHistoryItem(PieceTable* pieceTable) : HistoryItem(pieceTable) {}
  void AddItem(std::unique_ptr<HistoryItem> item) { items_.push_back(std::move(item)); }
  int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
  HistoryItem* Item(int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }
  std::unique_ptr<HistoryItem> TakeSingle() { return std::move(items_.front()); }
  bool GetChangeModified() const override;
  bool NeedStoreSelection() const override;

 protected:
  void UndoCore() override;
  void RedoCore() override;

 private:
  std::vector<std::unique_ptr<HistoryItem>> items_;
};

// The editor's composite. The selection before and after the transaction is stored here once the
// selection exists; until then it behaves as the plain composite.
class EditorCompositeHistoryItem : public CompositeHistoryItem {
 public:
  using CompositeHistoryItem::CompositeHistoryItem;
};

class DocumentHistory {
 public:
  explicit DocumentHistory(DocumentModel* documentModel) : documentModel_(documentModel) {}
  virtual ~DocumentHistory();
  DocumentHistory(const DocumentHistory&) = delete;
  DocumentHistory& operator=(const DocumentHistory&) = delete;

  // Records an item that has already been executed.
  virtual void Add(std::unique_ptr<HistoryItem> item);
  // Executes an item and records it.
  template <typename T>
  T* Execute(std::unique_ptr<T> item) {
    T* raw = item.get();
    item->Execute();
    Add(std::move(item));
    return raw;
  }
  void BeginTransaction();
  void EndTransaction();
  int32_t TransactionLevel() const noexcept { return transactionLevel_; }
  bool HasChangesInCurrentTransaction() const noexcept { return transaction_ && transaction_->Count() > 0; }

  virtual void Undo();
  virtual void Redo();
  bool CanUndo() const noexcept { return currentIndex_ >= 0; }
  bool CanRedo() const noexcept { return currentIndex_ < static_cast<int32_t>(items_.size()) - 1; }
  bool Modified() const;
  void SetModified(bool value);
  void Clear();
  // Drops the redo tail only.
  void SmartClear();

  void DisableHistory() noexcept { ++disableCount_; }
  void EnableHistory();
  bool IsHistoryDisabled() const noexcept { return disableCount_ > 0; }
  // The next id of the history's generator: starts at 1, never 0.
  int32_t GetNotificationId() noexcept { return ++lastNotificationId_; }
  // Whether typed text may extend the previously inserted run and its item instead of recording one.
  virtual bool SupportsTypingMerge() const noexcept { return false; }

  int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
  int32_t CurrentIndex() const noexcept { return currentIndex_; }
  int32_t UnmodifiedIndex() const noexcept { return unmodifiedIndex_; }
  HistoryItem* Item(int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }

  void RaiseOperationCompleted() {
    if (!suppressRaiseOperationComplete_ && onOperationCompleted_) onOperationCompleted_();
  }
  void SetSuppressRaiseOperationComplete(bool value) noexcept { suppressRaiseOperationComplete_ = value; }

  std::function<void()> onOperationCompleted_;
  std::function<void()> onModifiedChanged_;
  std::function<void()> onDestroying_;
  // Expires when the history is destroyed, so that open transaction objects let go of it.
  std::weak_ptr<void> LifetimeToken() const noexcept { return lifetime_; }

 protected:
  virtual std::unique_ptr<CompositeHistoryItem> CreateCompositeHistoryItem();
  // Commits the closed outer transaction.
  virtual void CommitTransaction(std::unique_ptr<CompositeHistoryItem> transaction);
  // Records an item at the top level (outside any transaction).
  void AddCore(std::unique_ptr<HistoryItem> item);
  virtual void OnItemRecorded() {}
  virtual void OnUndoRedoDone() {}
  void ReportModifiedChange(bool previous);
  bool ModifiedBetween(int32_t from, int32_t to) const;

  DocumentModel* documentModel_;
  std::vector<std::unique_ptr<HistoryItem>> items_;
  int32_t currentIndex_ = -1;
  int32_t unmodifiedIndex_ = -1;
  int32_t lastNotificationId_ = 0;
  int32_t transactionLevel_ = 0;
  std::unique_ptr<CompositeHistoryItem> transaction_;
  int32_t disableCount_ = 0;
  std::unique_ptr<HistoryItem> lastDisabledHistoryItem_;
  bool suppressRaiseOperationComplete_ = false;
  std::shared_ptr<void> lifetime_ = std::make_shared<char>(0);
};

// The normal history of the editor: typing into the run typed last extends that run's item instead
// of recording one item per key press.
class EditorDocumentHistory : public DocumentHistory {
 public:
  using DocumentHistory::DocumentHistory;
  bool SupportsTypingMerge() const noexcept override { return !IsHistoryDisabled(); }

 protected:
  std::unique_ptr<CompositeHistoryItem> CreateCompositeHistoryItem() override;
  void CommitTransaction(std::unique_ptr<CompositeHistoryItem> transaction) override;
  void OnItemRecorded() override;
  void OnUndoRedoDone() override;
};

// Installed while loading: items are executed and immediately discarded.
class EmptyHistory : public DocumentHistory {
 public:
  using DocumentHistory::DocumentHistory;
  // Kept until the next one, so a caller may still read the item it just executed.
  void Add(std::unique_ptr<HistoryItem> item) override { lastDisabledHistoryItem_ = std::move(item); }
  void Undo() override {}
  void Redo() override {}
};

// Installed when the undo capability is disabled: nothing is ever recorded.
class DisabledHistory : public EmptyHistory {
 public:
  using EmptyHistory::EmptyHistory;
};

// Opens a transaction for its lifetime, so the transaction is closed even when the operation fails.
// If the history goes first, the transaction lets go of it.
class HistoryTransaction {
 public:
  explicit HistoryTransaction(DocumentHistory& history);
  ~HistoryTransaction();
  HistoryTransaction(const HistoryTransaction&) = delete;
  HistoryTransaction& operator=(const HistoryTransaction&) = delete;

 private:
  DocumentHistory* history_;
  std::weak_ptr<void> alive_;
};

}  // namespace zeda
