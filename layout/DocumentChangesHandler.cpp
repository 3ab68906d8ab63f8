/*
 * Turns a model change into a restart of layout. CalculateDocumentLayoutResetType picks the reset
 * kind from the change actions. CalculateResetFromPosition walks the restart paragraph back over
 * everything whose layout depends on what precedes it. NotifyDocumentChanged then resets pages,
 * restarts the formatting controller and tells the background formatter, in a fixed order. The
 * view-side steps are virtual hooks: the server handler leaves them empty, and the control handler
 * forwards them to an IDocumentChangesView.
 */
#include "layout/DocumentChangesHandler.h"

#include <algorithm>

#include "model/document/DeferredChanges.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/tables/Table.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"

namespace zeda::layout {

// Checked in order of strength: a full reset wins over a positional one, and a change with neither
// action needs no reset.
DocumentLayoutResetType CalculateDocumentLayoutResetType(DocumentModelChangeActions actions) noexcept {
  if (HasAction(actions, DocumentModelChangeAction::ResetAllPrimaryLayout)) return DocumentLayoutResetType::AllPrimaryLayout;
  // A change asking only for secondary layout is laid out again from its paragraph like a primary
  // one: rows keep copies of the boxes measured before the change, which finishing alone keeps.
  if (HasAction(actions, DocumentModelChangeAction::ResetPrimaryLayout) ||
      HasAction(actions, DocumentModelChangeAction::ResetSecondaryLayout))
    return DocumentLayoutResetType::PrimaryLayoutFormPosition;
  return DocumentLayoutResetType::None;
}

namespace {

// The first paragraph of the outermost table holding the paragraph; -1 outside tables.
ParagraphIndex TopLevelTableStart(const PieceTable& pieceTable, ParagraphIndex paragraphIndex) {
  // Returns -1 when the paragraph sits in no cell.
  const TableCell* cell = pieceTable.Paragraphs()[paragraphIndex]->GetCell();
  if (!cell) return -1;
  const Table* table = cell->GetTable();
  while (const TableCell* parent = table->GetParentCell()) table = parent->GetTable();
  return table->GetStartParagraphIndex();
}

bool HasHiddenMark(const PieceTable& pieceTable, ParagraphIndex paragraphIndex) {
  // The paragraph's last run is its mark, so its hidden flag is the mark's.
  return pieceTable.Runs()[pieceTable.Paragraphs()[paragraphIndex]->GetLastRunIndex()]->GetHidden();
}

// A section mark alone in its paragraph, after a paragraph ending with a plain paragraph mark: the
// two marks are laid out as one.
bool IsSectionMarkAfterParagraphMark(const PieceTable& pieceTable, ParagraphIndex paragraphIndex) {
  // Paragraph 0 has no predecessor to join.
  if (paragraphIndex <= 0) return false;
  const Paragraph* paragraph = pieceTable.Paragraphs()[paragraphIndex];
  // The paragraph must consist of exactly one run.
  if (paragraph->GetFirstRunIndex() != paragraph->GetLastRunIndex()) return false;
  if (pieceTable.Runs()[paragraph->GetLastRunIndex()]->Kind() != RunKind::Section) return false;
  const Paragraph* previous = pieceTable.Paragraphs()[paragraphIndex - 1];
  return pieceTable.Runs()[previous->GetLastRunIndex()]->Kind() == RunKind::Paragraph;
}

}  // namespace

DocumentModelPosition DocumentChangesHandler::CalculateResetFromPosition(PieceTable& pieceTable,
                                                                        const DocumentModelPosition& changeStart,
                                                                        DocumentLayoutResetType resetType) const {
  // Only a positional reset is widened; other types keep the change start as it is.
  if (resetType != DocumentLayoutResetType::PrimaryLayoutFormPosition) return changeStart;
  const int32_t paragraphCount = pieceTable.GetParagraphCount();
  // The steps below only move `from` back. For example, a change start past the last paragraph
  // becomes the last paragraph.
  ParagraphIndex from = std::clamp(changeStart.paragraphIndex, 0, paragraphCount - 1);

  // Contextual spacing makes the paragraph's spacing depend on the one before it.
  if (from > 0 && pieceTable.Paragraphs()[from]->GetMergedParagraphFormatting().GetContextualSpacing()) --from;

  // A table being laid out is restarted as a whole.
  if (formattingController_.IsInsideTable()) {
    // The controller's current paragraph, not the changed one, decides which table is in progress;
    // its start is used only when earlier than `from`.
    const ParagraphIndex current = formattingController_.CurrentParagraphIndex();
    if (current >= 0 && current < paragraphCount) {
      const ParagraphIndex tableStart = TopLevelTableStart(pieceTable, current);
      if (tableStart >= 0) from = std::min(from, tableStart);
    }
  }

  // A hidden paragraph mark joins its paragraph to the next one's rows.
  if (!pieceTable.GetDocumentModel()->FormattingMarkVisibilityOptions().ShowsHiddenText())
    while (from > 0 && HasHiddenMark(pieceTable, from - 1)) --from;

  while (IsSectionMarkAfterParagraphMark(pieceTable, from)) --from;

  // Layout restarts only at a paragraph of the main flow.
  const ParagraphIndex tableStart = TopLevelTableStart(pieceTable, from);
  // Inside a table, `from` becomes the outermost table's start. Otherwise it walks back over
  // preceding paragraphs that have frame properties and sit in no cell.
  if (tableStart >= 0) {
    from = tableStart;
  } else {
    while (from > 0) {
      const Paragraph* previous = pieceTable.Paragraphs()[from - 1];
      if (!previous->HasFrameProperties() || previous->GetCell()) break;
      --from;
    }
  }
  // Always a paragraph start, so the restart never falls inside a paragraph.
  return DocumentModelPosition::FromParagraphStart(&pieceTable, from);
}

DocumentModelPosition DocumentChangesHandler::NotifyDocumentChanged(PieceTable& pieceTable,
                                                                    const DocumentModelDeferredChanges& changes,
                                                                    DocumentLayoutResetType resetType) {
  // Unpacks the deferred changes and resets as the caller chose.
  return NotifyDocumentChanged(pieceTable, changes.ChangeActions(), changes.ChangeStart(), changes.ChangeEnd(),
                               resetType);
}

DocumentModelPosition DocumentChangesHandler::NotifyDocumentChanged(PieceTable& pieceTable,
                                                                    DocumentModelChangeActions actions,
                                                                    const DocumentModelPosition& changeStart,
                                                                    const DocumentModelPosition& changeEnd,
                                                                    DocumentLayoutResetType resetType) {
  // Runs before selection and layout handling, so they already see the new active piece table.
  if (HasAction(actions, DocumentModelChangeAction::ActivePieceTableChanged)) OnActivePieceTableChanged();
  DocumentModelPosition start = changeStart;
  DocumentModelPosition end = changeEnd;
  // A full reset covers the story from the first paragraph's start to the last paragraph's end,
  // whatever range the change named.
  if (resetType == DocumentLayoutResetType::AllPrimaryLayout) {
    start = DocumentModelPosition::FromParagraphStart(&pieceTable, 0);
    end = DocumentModelPosition::FromParagraphEnd(&pieceTable, pieceTable.GetParagraphCount() - 1);
  }
  // Selection changes are processed before the restart position is computed and before any page is
  // reset.
  ProcessSelectionChanges(actions);
  const DocumentModelPosition from = CalculateResetFromPosition(pieceTable, start, resetType);
  // Keeps `to` at or after `from`, even when the restart search moves `from` past the change's
  // end.
  const DocumentModelPosition to = std::max(end, from);
  OnChangeActionsApplied(actions, from, to);

  switch (resetType) {
    case DocumentLayoutResetType::AllPrimaryLayout:
      // A full reset clears the pages and resets the controller; the view regenerates from
      // paragraph 0.
      ResetPages();
      formattingController_.Reset();
      formatter_.UpdateSecondaryPositions(from, to);
      formatter_.NotifyDocumentChanged(from, to, resetType);
      return DocumentModelPosition::FromParagraphStart(&pieceTable, 0);
    case DocumentLayoutResetType::PrimaryLayoutFormPosition: {
      // Box caches of the affected paragraphs are dropped before the pages are reset.
      formattingController_.ResetBoxCaches(from.paragraphIndex, to.paragraphIndex);
      ResetPages();
      UnsubscribePageFormattingComplete();
      // ResetFrom runs with page-formatting-complete notifications unsubscribed. It may restart
      // earlier than `from`, so secondary positions are updated from the restart it answers.
      const DocumentModelPosition restart = formattingController_.ResetFrom(from);
      SubscribePageFormattingComplete();
      formatter_.UpdateSecondaryPositions(restart, to);
      formatter_.NotifyDocumentChanged(from, to, resetType);
      // Pages are generated only after the background formatter has been told of the change.
      GeneratePages();
      return restart;
    }
    default:
      // No pages are reset: only secondary positions and the formatter are updated over the range.
      formatter_.UpdateSecondaryPositions(from, to);
      // An unknown type is refused here.
      formatter_.NotifyDocumentChanged(from, to, resetType);
      return from;
  }
}

void ControlDocumentChangesHandler::OnChangeActionsApplied(DocumentModelChangeActions actions,
                                                           const DocumentModelPosition& from,
                                                           const DocumentModelPosition& to) {
  // Spelling of the range is reset only when the change actions ask for it.
  if (HasAction(actions, DocumentModelChangeAction::ResetUncheckedIntervals))
    view_.ResetUncheckedSpellingIntervals(from, to);
}

}  // namespace zeda::layout
