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

  void Execute() { RedoCore(); }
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

class DocumentHistory {
 public:
  explicit DocumentHistory(DocumentModel* documentModel) : documentModel_(documentModel) {}
  virtual ~DocumentHistory() = default;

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

  int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
  int32_t CurrentIndex() const noexcept { return currentIndex_; }

  std::function<void()> onOperationCompleted_;
  std::function<void()> onModifiedChanged_;

 protected:
  void RaiseOperationCompleted() {
    if (onOperationCompleted_) onOperationCompleted_();
  }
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
};

// Installed while loading: items are executed and immediately discarded.
class EmptyHistory : public DocumentHistory {
 public:
  using DocumentHistory::DocumentHistory;
  void Add(std::unique_ptr<HistoryItem>) override {}
  void Undo() override {}
  void Redo() override {}
};

// Installed when the undo capability is disabled: nothing is ever recorded.
class DisabledHistory : public EmptyHistory {
 public:
  using EmptyHistory::EmptyHistory;
};

}  // namespace zeda
