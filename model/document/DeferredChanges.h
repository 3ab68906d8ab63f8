// The change accumulator of an open update: the union of the actions requested and the range of the
// main piece table they cover, published once when the last update closes.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "model/core/ChangeActions.h"
#include "model/text/DocumentModelPosition.h"

namespace zeda {

class DocumentModel;
class PieceTable;

class DocumentModelDeferredChanges : public DocumentModelStructureChangedListenerBase {
 public:
  explicit DocumentModelDeferredChanges(DocumentModel* documentModel);

  DocumentModelChangeActions ChangeActions() const noexcept { return changeActions_; }
  void SetChangeActions(DocumentModelChangeActions actions) noexcept { changeActions_ = actions; }
  void AddActions(DocumentModelChangeActions actions) noexcept { changeActions_ |= actions; }
  const DocumentModelPosition& ChangeStart() const noexcept { return startAnchor_.Position(); }
  const DocumentModelPosition& ChangeEnd() const noexcept { return endAnchor_.Position(); }
  bool IsSetContentMode() const noexcept { return isSetContentMode_; }
  void SetIsSetContentMode(bool value) noexcept { isSetContentMode_ = value; }
  const std::set<PieceTable*>& AdditionalChangedPieceTables() const noexcept {
    return additionalChangedPieceTables_;
  }
  std::map<PieceTable*, std::set<RunIndex>>& RunIndicesForSplit() noexcept { return runIndicesForSplit_; }
  bool SelectionChanged() const noexcept { return selectionChanged_; }
  void SetSelectionChanged(bool value) noexcept { selectionChanged_ = value; }

  // Steps 1-5 of accumulating one change over runs [startRunIndex, endRunIndex] of `pieceTable`.
  void ApplyChangesCore(PieceTable* pieceTable, DocumentModelChangeActions actions, RunIndex startRunIndex,
                        RunIndex endRunIndex);

  // Keeps the change range and the run-split sets current while the update is open.
  void OnParagraphInserted(PieceTable*, SectionIndex, ParagraphIndex, RunIndex, TableCell*, bool,
                           ParagraphIndex, int32_t) override;
  void OnParagraphRemoved(PieceTable*, SectionIndex, ParagraphIndex, RunIndex, int32_t) override;
  void OnParagraphMerged(PieceTable*, SectionIndex, ParagraphIndex, RunIndex, int32_t) override;
  void OnRunInserted(PieceTable*, ParagraphIndex, RunIndex, int32_t, int32_t) override;
  void OnRunRemoved(PieceTable*, ParagraphIndex, RunIndex, int32_t, int32_t) override;
  void OnRunSplit(PieceTable*, ParagraphIndex, RunIndex, int32_t) override;
  void OnRunJoined(PieceTable*, ParagraphIndex, RunIndex, int32_t, int32_t) override;
  void OnRunMerged(PieceTable*, ParagraphIndex, RunIndex, int32_t) override;
  void OnRunUnmerged(PieceTable*, ParagraphIndex, RunIndex, int32_t) override;

 private:
  void ShiftSplitSet(PieceTable* pieceTable, RunIndex from, int32_t delta);
  // The end of run `endRunIndex`, walked from the change end held when that lies in the same
  // paragraph at or before the run.
  DocumentModelPosition RunEndFromChangeEnd(PieceTable* pieceTable, RunIndex endRunIndex) const;

  DocumentModel* documentModel_;
  bool isSetContentMode_ = false;
  DocumentModelChangeActions changeActions_ = 0;
  DocumentModelPositionAnchor startAnchor_;
  DocumentModelPositionAnchor endAnchor_;
  bool rangeSet_ = false;
  std::set<PieceTable*> additionalChangedPieceTables_;
  std::map<PieceTable*, std::set<RunIndex>> runIndicesForSplit_;
  bool selectionChanged_ = false;
};

}  // namespace zeda
