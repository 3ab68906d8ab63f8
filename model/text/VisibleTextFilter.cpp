/*
 * Decides for each run whether it shows, and builds caret navigation and plain-text extraction on
 * that decision. VisibleTextFilterBase::IsRunVisibleCore applies the rules common to every filter:
 * field result ends, hidden separators, field code versus result view, and marks that end a cell.
 * VisibleTextFilter and VisibleOnlyTextFilter then add the hidden-formatting test, the first only
 * when hidden text is not shown, and SkipFloatingObjects hides anchors before the filter it wraps
 * is asked. Navigation maps log positions to runs through RunAt and steps over runs that
 * IsRunVisible rejects, and GetFilteredPlainText joins the clipped plain text of visible runs.
 */
#include "model/text/VisibleTextFilter.h"

#include "model/document/DocumentModel.h"
#include "model/formatting/CharacterFormatting.h"
#include "model/text/PieceTable.h"

namespace zeda {

// Reads the hidden flag from the run's resolved formatting, as the piece table returns it for that
// run index.
bool VisibleTextFilterBase::IsHiddenByFormatting(RunIndex runIndex) const {
  return pieceTable_->GetMergedCharacterFormatting(runIndex).GetHidden();
}

RunVisibility VisibleTextFilterBase::FieldVisibility(RunIndex runIndex) const {
  const FieldCollection& fields = pieceTable_->Fields();
  const int32_t index = fields.FindFieldIndexByRunIndex(runIndex);
  // A negative index means no field was found for the run, so fields put no limit on it.
  if (index < 0) return RunVisibility::Visible;
  // A run shows only if every field around it shows the part it lies in: code text inside a field
  // that shows its result stays hidden, however the inner fields are viewed.
  for (const Field* field = fields[index]; field; field = field->Parent()) {
    // Both bounds are inclusive: with code runs 4 to 9, runs 4 and 9 count as code.
    const bool inCode = runIndex >= field->Code().start && runIndex <= field->Code().end;
    // A field in code view hides runs outside its code and a field in result view hides runs
    // inside it; Parent() walks out to the outermost field, and any one mismatch hides the run.
    if (field->IsCodeView() != inCode) return RunVisibility::Hidden;
  }
  return RunVisibility::Visible;
}

RunVisibility VisibleTextFilterBase::IsRunVisibleCore(RunIndex runIndex) const {
  const TextRunBase* run = pieceTable_->Runs()[runIndex];
  const RunKind kind = run->Kind();
  // Result-end marks are hidden before any field or formatting test is made.
  if (kind == RunKind::FieldResultEnd) return RunVisibility::Hidden;
  // Separators get the hidden-formatting test here for every filter, whereas other runs get it
  // only in VisibleTextFilter and VisibleOnlyTextFilter.
  if (kind == RunKind::Separator && IsHiddenByFormatting(runIndex)) return RunVisibility::Hidden;
  // The field walk is skipped entirely when the piece table has no fields.
  if (pieceTable_->Fields().Count() > 0 && FieldVisibility(runIndex) == RunVisibility::Hidden)
    return RunVisibility::Hidden;
  if (!run->IsParagraphMark()) return RunVisibility::Visible;
  // The mark that closes a cell keeps the cell's row alive even when its text is hidden. Whether a
  // whole cell is hidden is for the tables to answer once they exist.
  const Paragraph* paragraph = run->GetParagraph();
  // The mark is forced visible when the next paragraph is past the end or lies in another cell;
  // e.g. paragraphs 3 and 4 in one cell and 5 outside it: only paragraph 4's mark is forced.
  if (paragraph->GetCell()) {
    const ParagraphIndex next = paragraph->GetIndex() + 1;
    if (next >= pieceTable_->GetParagraphCount() ||
        pieceTable_->Paragraphs()[next]->GetCell() != paragraph->GetCell())
      return RunVisibility::ForceVisible;
  }
  return RunVisibility::Visible;
}

RunVisibility VisibleTextFilter::IsRunVisibleCore(RunIndex runIndex) const {
  RunVisibility result = VisibleTextFilterBase::IsRunVisibleCore(runIndex);
  // Hidden and ForceVisible answers pass through unchanged, so hidden formatting can never
  // override a forced mark.
  if (result != RunVisibility::Visible) return result;
  // While the options show hidden text, hidden formatting does not hide a run in this filter.
  if (pieceTable_->GetDocumentModel()->FormattingMarkVisibilityOptions().ShowsHiddenText()) return result;
  return IsHiddenByFormatting(runIndex) ? RunVisibility::Hidden : result;
}

RunVisibility VisibleOnlyTextFilter::IsRunVisibleCore(RunIndex runIndex) const {
  RunVisibility result = VisibleTextFilterBase::IsRunVisibleCore(runIndex);
  if (result != RunVisibility::Visible) return result;
  // Unlike VisibleTextFilter, hidden formatting hides the run whatever the display options say.
  return IsHiddenByFormatting(runIndex) ? RunVisibility::Hidden : result;
}

template <typename Filter>
RunVisibility SkipFloatingObjects<Filter>::IsRunVisibleCore(RunIndex runIndex) const {
  // Anchors are hidden before the wrapped filter is asked, so no wrapped filter can make them
  // visible.
  if (this->pieceTable_->Runs()[runIndex]->Kind() == RunKind::FloatingObjectAnchor)
    return RunVisibility::Hidden;
  return Filter::IsRunVisibleCore(runIndex);
}

// The member is defined in this file, so these three instantiations are the only ones other files
// can link against.
template class SkipFloatingObjects<VisibleTextFilter>;
template class SkipFloatingObjects<VisibleOnlyTextFilter>;
template class SkipFloatingObjects<EmptyTextFilter>;

// ---------------------------------------------------------------------------------------------
// Navigation

RunIndex VisibleTextFilterBase::GetNextVisibleRunIndex(RunIndex runIndex) const {
  const RunIndex count = pieceTable_->Runs().Count();
  // Linear scan forward; -1 means no visible run follows runIndex.
  for (RunIndex r = runIndex + 1; r < count; ++r)
    if (IsRunVisible(r)) return r;
  return -1;
}

RunIndex VisibleTextFilterBase::GetPrevVisibleRunIndex(RunIndex runIndex) const {
  // Clamping to Count() lets a caller pass Count() or more and still start at the last run.
  for (RunIndex r = std::min(runIndex, pieceTable_->Runs().Count()) - 1; r >= 0; --r)
    if (IsRunVisible(r)) return r;
  return -1;
}

RunIndex VisibleTextFilterBase::FindVisibleRunForward(RunIndex runIndex) const {
  // An index out of range is not tested for visibility and goes to the forward search; -1 makes
  // that search start at run 0.
  if (runIndex >= 0 && runIndex < pieceTable_->Runs().Count() && IsRunVisible(runIndex)) return runIndex;
  return GetNextVisibleRunIndex(runIndex);
}

RunIndex VisibleTextFilterBase::FindVisibleParagraphRunForward(RunIndex runIndex) const {
  // Only visible runs are walked, so a hidden paragraph mark is passed over and the next visible
  // one is returned.
  for (RunIndex r = FindVisibleRunForward(runIndex); r >= 0; r = GetNextVisibleRunIndex(r))
    if (pieceTable_->Runs()[r]->IsParagraphMark()) return r;
  return -1;
}

RunIndex VisibleTextFilterBase::RunAt(DocumentLogPosition logPosition, DocumentLogPosition& runStart) const {
  // Positions from 0 up to and including the document end are accepted; anything else yields -1
  // and leaves runStart unset.
  if (logPosition < 0 || logPosition > pieceTable_->GetDocumentEndLogPosition()) return -1;
  const ParagraphIndex p = pieceTable_->FindParagraphIndex(logPosition);
  RunIndex runIndex = -1;
  // The run index is filled through the call's third argument, and the return value is where that
  // run starts.
  runStart = pieceTable_->FindRunStartLogPosition(pieceTable_->Paragraphs()[p], logPosition, runIndex);
  return runIndex;
}

bool VisibleTextFilterBase::IsPositionVisible(DocumentLogPosition logPosition) const {
  DocumentLogPosition runStart;
  const RunIndex r = RunAt(logPosition, runStart);
  return r >= 0 && IsRunVisible(r);
}

DocumentLogPosition VisibleTextFilterBase::GetVisibleLogPosition(DocumentLogPosition logPosition) const {
  DocumentLogPosition runStart;
  const RunIndex r = RunAt(logPosition, runStart);
  // A position outside the document or already visible comes back unchanged; otherwise it moves to
  // the start of the next visible run, or stays put when none follows.
  if (r < 0 || IsRunVisible(r)) return logPosition;
  const RunIndex next = GetNextVisibleRunIndex(r);
  return next < 0 ? logPosition : pieceTable_->GetRunLogPosition(next);
}

DocumentLogPosition VisibleTextFilterBase::GetNextVisibleLogPosition(DocumentLogPosition logPosition) const {
  DocumentLogPosition runStart;
  const RunIndex r = RunAt(logPosition, runStart);
  if (r < 0) return logPosition;
  // Within a visible run the position advances by one while the next character is still in that
  // run; e.g. a run at 10 of length 3 moves 10 to 11 and 11 to 12, but 12 jumps to the next
  // visible run.
  if (IsRunVisible(r) && logPosition + 1 < runStart + pieceTable_->Runs()[r]->GetLength())
    return logPosition + 1;
  const RunIndex next = GetNextVisibleRunIndex(r);
  return next < 0 ? logPosition : pieceTable_->GetRunLogPosition(next);
}

DocumentLogPosition VisibleTextFilterBase::GetPrevVisibleLogPosition(DocumentLogPosition logPosition) const {
  DocumentLogPosition runStart;
  // The character before the position is tested; from a hidden run the result is the last
  // character of the previous visible run, e.g. 23 for a visible run at 20 of length 4.
  const RunIndex r = RunAt(logPosition - 1, runStart);
  if (r < 0) return logPosition;
  if (IsRunVisible(r)) return logPosition - 1;
  const RunIndex previous = GetPrevVisibleRunIndex(r);
  if (previous < 0) return logPosition;
  return pieceTable_->GetRunLogPosition(previous) + pieceTable_->Runs()[previous]->GetLength() - 1;
}

bool VisibleTextFilterBase::IsPositionAfterFieldCodeEndRun(DocumentLogPosition logPosition) const {
  DocumentLogPosition runStart;
  const RunIndex r = RunAt(logPosition - 1, runStart);
  // Tests the run that holds the character just before the position.
  return r >= 0 && pieceTable_->Runs()[r]->Kind() == RunKind::FieldCodeEnd;
}

bool VisibleTextFilterBase::IsPositionBeforeInvisibleFieldCodeStartRun(
    DocumentLogPosition logPosition) const {
  DocumentLogPosition runStart;
  const RunIndex r = RunAt(logPosition, runStart);
  // Only a field code start that this filter hides qualifies; a visible one gives false.
  return r >= 0 && pieceTable_->Runs()[r]->Kind() == RunKind::FieldCodeStart && !IsRunVisible(r);
}

bool VisibleTextFilterBase::IsPositionBeforeFieldResultEndRun(DocumentLogPosition logPosition) const {
  DocumentLogPosition runStart;
  const RunIndex r = RunAt(logPosition, runStart);
  return r >= 0 && pieceTable_->Runs()[r]->Kind() == RunKind::FieldResultEnd;
}

bool VisibleTextFilterBase::HasVisibleRunInParagraph(ParagraphIndex paragraphIndex) const {
  const Paragraph* paragraph = pieceTable_->Paragraphs()[paragraphIndex];
  // Both bounds are inclusive, and the loop stops at the first visible run.
  for (RunIndex r = paragraph->GetFirstRunIndex(); r <= paragraph->GetLastRunIndex(); ++r)
    if (IsRunVisible(r)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// The piece table's filtered text

VisibleTextFilterBase& PieceTable::VisibleTextFilter() {
  // Created on first request and owned by the piece table; the namespace qualifier names the class
  // rather than this member function of the same name.
  if (!visibleTextFilter_) visibleTextFilter_ = std::make_unique<zeda::VisibleTextFilter>(this);
  return *visibleTextFilter_;
}

std::u16string PieceTable::GetFilteredPlainText(DocumentLogPosition start, DocumentLogPosition end,
                                                VisibleTextFilterBase* filter) {
  // A null filter falls back to the piece table's own VisibleTextFilter.
  if (!filter) filter = &VisibleTextFilter();
  std::u16string text;
  start = std::max(start, 0);
  // end is exclusive and clamped to one past the document end; e.g. start 5 and end 8 take
  // characters 5, 6 and 7.
  end = std::min(end, GetDocumentEndLogPosition() + 1);
  if (start >= end) return text;
  ParagraphIndex p = FindParagraphIndex(start);
  RunIndex r = -1;
  DocumentLogPosition runStart = FindRunStartLogPosition(paragraphs_[p], start, r);
  // Starts at the run that contains start and stops at the first run that begins at or after end.
  for (; r < runs_.Count() && runStart < end; ++r) {
    const TextRunBase* run = runs_[r];
    const int32_t length = run->GetLength();
    if (filter->IsRunVisible(r)) {
      std::u16string plain = run->GetPlainText(*this);
      // from and to clip the run to [start, end) in offsets within the run; e.g. a run at 10 of
      // length 6 with range 12 to 14 gives from 2 and to 4, appending 2 characters.
      const int32_t from = std::max(start - runStart, 0);
      const int32_t to = std::min(end - runStart, length);
      // Only text runs are longer than one character, and their plain text is their text.
      if (from == 0 && to == length)
        text += plain;
      else
        text.append(plain, static_cast<size_t>(from), static_cast<size_t>(to - from));
    }
    // Hidden runs still advance runStart, because log positions count every run whether it shows
    // or not.
    runStart += length;
  }
  return text;
}

}  // namespace zeda
