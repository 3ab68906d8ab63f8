// Making calculated results part of the document: the updater walks a story's fields in the order
// nesting requires (fields inside a code before the code is read, fields of a result after it is
// replaced), and the update operation replaces one field's result in one undoable step.
#pragma once

#include <memory>
#include <vector>

#include "model/core/ChangeActions.h"
#include "model/core/Types.h"
#include "model/fields/FieldTypes.h"
#include "model/fields/FieldValue.h"
#include "model/history/History.h"

namespace zeda {

class Field;
class PieceTable;

class UpdateFieldOperation {
 public:
  UpdateFieldOperation(PieceTable& pieceTable, MailMergeDataMode mailMergeDataMode)
      : pieceTable_(pieceTable), mailMergeDataMode_(mailMergeDataMode) {}
  UpdateFieldOperationResult Execute(Field& field, UpdateFieldOperationType updateType);

 private:
  UpdateFieldOperationResult ReplaceResult(Field& field, CalculateFieldResult& result);
  void DeleteRange(DocumentLogPosition start, int32_t length, bool suppressMergeUseFirstParagraphStyle);
  // The first run of the code holding a character other than white space; -1 when the code is blank.
  RunIndex FindCodeFormatRun(const Field& field) const;
  void ApplyCodeFormatting(RunIndex codeFormatRun, DocumentLogPosition start, int32_t length);
  // MERGEFORMAT: the new result takes its formatting group by group from the old one.
  void ApplyMergeFormat(const std::vector<std::pair<int32_t, int32_t>>& oldFormatting, RunIndex codeFormatRun,
                        DocumentLogPosition start, int32_t length);

  PieceTable& pieceTable_;
  MailMergeDataMode mailMergeDataMode_;
};

class FieldUpdater {
 public:
  explicit FieldUpdater(PieceTable& pieceTable) : pieceTable_(pieceTable) {}

  // Every top-level field of the story.
  void UpdateFields(UpdateFieldOperationType updateType);
  // The listed fields (each with everything nested in it), prepared first, in one update.
  void UpdateFields(const std::vector<Field*>& fieldsToUpdate, UpdateFieldOperationType updateType);
  // One field and everything nested in it, as a normal update.
  void UpdateFieldAndNestedFields(Field* field);
  UpdateFieldOperationResult UpdateField(Field& field, MailMergeDataMode mailMergeDataMode,
                                         UpdateFieldOperationType updateType = UpdateFieldOperationType::Normal);
  // The fields of the list whose parent is `parent` (top level: null).
  static std::vector<Field*> GetFieldsToUpdate(const std::vector<Field*>& fields, const Field* parent);

 private:
  void PrepareFieldAndNestedFields(Field& field, UpdateFieldOperationType updateType);
  void UpdateFieldRecursive(Field& field, UpdateFieldOperationType updateType, int32_t depth);
  std::vector<Field*> GetInnerCodeFields(const Field& field) const;
  std::vector<Field*> GetInnerResultFields(const Field& field) const;
  MailMergeDataMode GetMailMergeDataMode() const;

  PieceTable& pieceTable_;
  // Results may hold copies of fields that are updated in turn (an IF copying nested IFs); the
  // number of field updates one call makes is bounded so such a document cannot make it explode.
  int64_t updateBudget_ = 0;
  // Each such result can double the story's fields; updating stops once they have grown this far.
  int32_t fieldLimit_ = 0;
};

// Flips one bit of a field; doing and undoing are the same flip, and neither changes whether the
// document counts as modified.
class ToggleFieldFlagHistoryItem : public HistoryItem {
 public:
  ToggleFieldFlagHistoryItem(PieceTable* pieceTable, int32_t fieldIndex) : HistoryItem(pieceTable), fieldIndex_(fieldIndex) {}
  bool GetChangeModified() const override { return false; }

 protected:
  void RedoCore() override { Toggle(); }
  void UndoCore() override { Toggle(); }
  virtual void Flip(Field& field) const = 0;
  virtual DocumentModelChangeType ChangeType() const = 0;

 private:
  void Toggle();
  int32_t fieldIndex_;
};

class ToggleFieldCodesHistoryItem final : public ToggleFieldFlagHistoryItem {
 public:
  using ToggleFieldFlagHistoryItem::ToggleFieldFlagHistoryItem;

 protected:
  void Flip(Field& field) const override;
  DocumentModelChangeType ChangeType() const override { return DocumentModelChangeType::ToggleFieldCodes; }
};

class ToggleFieldLockedHistoryItem final : public ToggleFieldFlagHistoryItem {
 public:
  using ToggleFieldFlagHistoryItem::ToggleFieldFlagHistoryItem;

 protected:
  void Flip(Field& field) const override;
  DocumentModelChangeType ChangeType() const override { return DocumentModelChangeType::ToggleFieldLocked; }
};

// Replaces (or adds, or removes) the hyperlink record of a field.
class ChangeHyperlinkInfoHistoryItem final : public HistoryItem {
 public:
  ChangeHyperlinkInfoHistoryItem(PieceTable* pieceTable, int32_t fieldIndex, std::unique_ptr<struct HyperlinkInfo> info);
  ~ChangeHyperlinkInfoHistoryItem() override;

 protected:
  void RedoCore() override { Swap(); }
  void UndoCore() override { Swap(); }

 private:
  void Swap();
  int32_t fieldIndex_;
  std::unique_ptr<struct HyperlinkInfo> info_;  // the record not in force
};

}  // namespace zeda
