/*
 * Gathers the changes requested during an open update. Their actions are ORed together, runs
 * needing a charset split are recorded per piece table, and changed piece tables other than the
 * main one are noted. One range of the main piece table covers every layout, redraw or
 * selection-layout change. That range is held by two position anchors, which the structure
 * notifications arriving during the update move, together with the split sets, so the stored
 * positions keep naming the same text. The anchors start inverted, until rangeSet_ lets the first
 * change replace both.
 */
#include "model/document/DeferredChanges.h"

#include <algorithm>

#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"

namespace zeda {

DocumentModelDeferredChanges::DocumentModelDeferredChanges(DocumentModel* documentModel)
    : documentModel_(documentModel),
      startAnchor_(DocumentModelPosition::FromDocumentEnd(documentModel->MainPieceTable())),
      endAnchor_(DocumentModelPosition::FromParagraphStart(documentModel->MainPieceTable(), 0)) {}

void DocumentModelDeferredChanges::ApplyChangesCore(PieceTable* pieceTable,
                                                    DocumentModelChangeActions actions,
                                                    RunIndex startRunIndex, RunIndex endRunIndex) {
  // With layout suppressed, the layout reset actions are never recorded; a change carrying only
  // them leaves the range alone unless Redraw or ResetSelectionLayout is also set.
  if (documentModel_->IsLayoutSuppressed()) actions &= ~LayoutResetActions;
  changeActions_ |= actions;
  // A split request is keyed by the first run of the change, and none are kept while content is
  // being set.
  if (HasAction(actions, DocumentModelChangeAction::SplitRunByCharset) && !isSetContentMode_)
    runIndicesForSplit_[pieceTable].insert(startRunIndex);
  const DocumentModelChangeActions layoutOrSelection = LayoutResetActions |
                                                       DocumentModelChangeAction::Redraw |
                                                       DocumentModelChangeAction::ResetSelectionLayout;
  // Only the main piece table keeps a range; other tables are just remembered below.
  if ((actions & layoutOrSelection) && pieceTable->GetIsMain()) {
    const auto& runs = pieceTable->Runs();
    // Clamping turns an out-of-range index into the first or last run.
    startRunIndex = std::clamp(startRunIndex, 0, runs.Count() - 1);
    endRunIndex = std::clamp(endRunIndex, 0, runs.Count() - 1);
    // A run's position costs a walk from its paragraph's start. Range formatting reports every run
    // of a range in turn, so runs inside the range already held are not located at all, and the
    // end of a range that grows run by run is walked to from the end held before.
    if (!rangeSet_ || startRunIndex <= ChangeStart().runIndex) {
      DocumentModelPosition start = DocumentModelPosition::FromRunStart(pieceTable, startRunIndex);
      // The start replaces the held one when it is earlier, or when it is the same run while the
      // held start lies inside that run, which moves the range back to the run's beginning.
      if (!rangeSet_ || start.logPosition < ChangeStart().logPosition ||
          (start.runIndex == ChangeStart().runIndex && ChangeStart().GetRunOffset() != 0))
        startAnchor_.SetPosition(start);
    }
    // The end is the position after the run, so its runIndex is the next run. Example: a held end
    // after run 7 has runIndex 8; a new change on run 7 skips the lookup, while one on run 8
    // computes it.
    if (!rangeSet_ || endRunIndex >= ChangeEnd().runIndex) {
      DocumentModelPosition end = RunEndFromChangeEnd(pieceTable, endRunIndex);
      if (!rangeSet_ || end.logPosition > ChangeEnd().logPosition) endAnchor_.SetPosition(end);
    }
    // From here on, later changes can only widen the range.
    rangeSet_ = true;
  }
  if (!pieceTable->GetIsMain()) additionalChangedPieceTables_.insert(pieceTable);
}

DocumentModelPosition DocumentModelDeferredChanges::RunEndFromChangeEnd(PieceTable* pieceTable,
                                                                        RunIndex endRunIndex) const {
  const DocumentModelPosition& held = ChangeEnd();
  const auto& runs = pieceTable->Runs();
  // Walking from the held end is valid only when it sits on a run boundary in the same piece table
  // and paragraph, at or before endRunIndex; otherwise the end is located from the paragraph
  // start.
  if (!rangeSet_ || held.pieceTable != pieceTable || held.runIndex > endRunIndex || held.runIndex < 0 ||
      held.GetRunOffset() != 0 || runs[held.runIndex]->GetParagraph() != runs[endRunIndex]->GetParagraph())
    return DocumentModelPosition::FromRunEnd(pieceTable, endRunIndex);
  DocumentModelPosition end = held;
  // Example: a held end at run 5 with start 120, and runs 5 and 6 of lengths 4 and 10, give 134
  // and run index 7 for endRunIndex 6.
  runs.ForEach(held.runIndex, endRunIndex,
               [&](RunIndex, TextRunBase* run) { end.runStartLogPosition += run->GetLength(); });
  end.logPosition = end.runStartLogPosition;
  // The end of a run is stored as the start of the next run. After a paragraph's last run, that
  // next run is in the following paragraph, so the paragraph index moves on too.
  end.runIndex = endRunIndex + 1;
  const Paragraph* paragraph = runs[endRunIndex]->GetParagraph();
  end.paragraphIndex = paragraph->GetIndex();
  if (endRunIndex == paragraph->GetLastRunIndex()) ++end.paragraphIndex;
  return end;
}

// Moves every stored request at or after from by delta, and drops any that would go negative.
void DocumentModelDeferredChanges::ShiftSplitSet(PieceTable* pieceTable, RunIndex from, int32_t delta) {
  auto it = runIndicesForSplit_.find(pieceTable);
  if (it == runIndicesForSplit_.end()) return;
  // Only the requests from `from` on move. Text pasted or typed goes at the end of what was just
  // inserted, so the tail is short; rebuilding the whole set per run made a large paste quadratic.
  std::set<RunIndex>& requests = it->second;
  const auto tailStart = requests.lower_bound(from);
  if (tailStart == requests.end()) return;
  const std::vector<RunIndex> tail(tailStart, requests.end());
  requests.erase(tailStart, requests.end());
  for (RunIndex r : tail)
    if (r + delta >= 0) requests.insert(requests.end(), r + delta);
}

void DocumentModelDeferredChanges::OnParagraphInserted(PieceTable* pt, SectionIndex s, ParagraphIndex p,
                                                       RunIndex r, TableCell* c, bool m, ParagraphIndex a,
                                                       int32_t id) {
  // Both anchors get every notification, so the range survives edits made inside the update.
  startAnchor_.OnParagraphInserted(pt, s, p, r, c, m, a, id);
  endAnchor_.OnParagraphInserted(pt, s, p, r, c, m, a, id);
}
void DocumentModelDeferredChanges::OnParagraphRemoved(PieceTable* pt, SectionIndex s, ParagraphIndex p,
                                                      RunIndex r, int32_t id) {
  startAnchor_.OnParagraphRemoved(pt, s, p, r, id);
  endAnchor_.OnParagraphRemoved(pt, s, p, r, id);
}
void DocumentModelDeferredChanges::OnParagraphMerged(PieceTable* pt, SectionIndex s, ParagraphIndex p,
                                                     RunIndex r, int32_t id) {
  startAnchor_.OnParagraphMerged(pt, s, p, r, id);
  endAnchor_.OnParagraphMerged(pt, s, p, r, id);
}
void DocumentModelDeferredChanges::OnRunInserted(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t l,
                                                 int32_t id) {
  startAnchor_.OnRunInserted(pt, p, r, l, id);
  endAnchor_.OnRunInserted(pt, p, r, l, id);
  // A run inserted at r pushes the requests at r and after it forward by one.
  ShiftSplitSet(pt, r, 1);
}
void DocumentModelDeferredChanges::OnRunRemoved(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t l,
                                                int32_t id) {
  startAnchor_.OnRunRemoved(pt, p, r, l, id);
  endAnchor_.OnRunRemoved(pt, p, r, l, id);
  // Requests after the removed run move back by one. A request for r itself stays and now names
  // the run that followed.
  ShiftSplitSet(pt, r + 1, -1);
}
void DocumentModelDeferredChanges::OnRunSplit(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t o) {
  startAnchor_.OnRunSplit(pt, p, r, o);
  endAnchor_.OnRunSplit(pt, p, r, o);
  // The split adds run r+1, so the requests from there on move forward while run r keeps its own.
  ShiftSplitSet(pt, r + 1, 1);
}
void DocumentModelDeferredChanges::OnRunJoined(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t o,
                                               int32_t t) {
  startAnchor_.OnRunJoined(pt, p, r, o, t);
  endAnchor_.OnRunJoined(pt, p, r, o, t);
  // Requests after run r move back by one.
  ShiftSplitSet(pt, r + 1, -1);
}
void DocumentModelDeferredChanges::OnRunMerged(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t d) {
  // Only the anchors are told; the split requests stay in place.
  startAnchor_.OnRunMerged(pt, p, r, d);
  endAnchor_.OnRunMerged(pt, p, r, d);
}
void DocumentModelDeferredChanges::OnRunUnmerged(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t d) {
  startAnchor_.OnRunUnmerged(pt, p, r, d);
  endAnchor_.OnRunUnmerged(pt, p, r, d);
}

}  // namespace zeda
