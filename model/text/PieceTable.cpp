/*
 * Holds one story's text as runs that point into a shared text buffer by start index and length,
 * grouped into paragraphs that cache their log position, length and run range. The structural
 * primitives (the Core methods) change runs and paragraphs directly and then bring every dependent
 * structure into line, in a fixed order: paragraph positions, fields, bookmarks and range
 * permissions, table cells, sections, the numbering cache, and last the document's structure
 * listener. Public editing methods validate their arguments and go through history items or
 * commands, so each change can be undone. Importer methods take an InputPosition, insert without
 * history and move the position past what they added. The constructor and Clear leave a single
 * paragraph whose mark is its only run, and CheckIntegrity verifies the run, paragraph and field
 * invariants the other methods maintain.
 */
#include "model/text/PieceTable.h"
#include "model/fields/FieldUpdater.h"
#include "model/tables/TableCellsManager.h"

#include <algorithm>
#include <string>

#include "model/document/ContentType.h"
#include "model/document/DocumentModel.h"
#include "model/core/Exceptions.h"
#include "model/history/HistoryItems.h"
#include "model/numbering/NumberingListCounters.h"
#include "model/sections/SectionHistoryItems.h"
#include "model/commands/PieceTableCommands.h"
#include "model/formatting/PropertyObjects.h"
#include "model/text/VisibleTextFilter.h"

namespace zeda {

// The numbering cache and table manager are created in the initializer list, before the body runs,
// so they exist when the first paragraph is built.
PieceTable::PieceTable(DocumentModel* documentModel, ContentTypeBase* contentType)
    : documentModel_(documentModel), contentType_(contentType),
      numberingCache_(std::make_unique<NumberingListCalculatorCache>()),
      myTables_(std::make_unique<TableCellsManager>(this)) {
  // Queries such as GetDocumentEndLogPosition read paragraphs_.Last() without a check, so a table
  // must never be left without a paragraph; this gives it one holding only a mark.
  CreateEmptyParagraph();
}

// ClearCore releases everything without building the empty paragraph that Clear would add.
PieceTable::~PieceTable() { ClearCore(); }

void PieceTable::InvalidateNumberingFrom(ParagraphIndex paragraphIndex) {
  numberingCache_->InvalidateFrom(paragraphIndex);
}

// With no content type every GetIs* query answers false; GetIsReferenced is the exception below.
bool PieceTable::GetIsMain() const { return contentType_ && contentType_->GetIsMain(); }
bool PieceTable::GetIsHeaderFooter() const { return contentType_ && contentType_->GetIsHeaderFooter(); }
bool PieceTable::GetIsNote() const { return contentType_ && contentType_->GetIsNote(); }
bool PieceTable::GetIsTextBox() const { return contentType_ && contentType_->GetIsTextBox(); }
bool PieceTable::GetIsHeader() const { return contentType_ && contentType_->GetIsHeader(); }
bool PieceTable::GetIsFooter() const { return contentType_ && contentType_->GetIsFooter(); }
bool PieceTable::GetIsFootNote() const { return contentType_ && contentType_->GetIsFootNote(); }
bool PieceTable::GetIsEndNote() const { return contentType_ && contentType_->GetIsEndNote(); }
bool PieceTable::GetIsComment() const { return contentType_ && contentType_->GetIsComment(); }
// A table without a content type counts as referenced, the opposite default to the GetIs* queries
// above.
bool PieceTable::GetIsReferenced() const { return !contentType_ || contentType_->GetIsReferenced(); }

// ---------------------------------------------------------------------------------------------
// Queries

DocumentLogPosition PieceTable::GetDocumentEndLogPosition() const { return paragraphs_.Last()->GetEndLogPosition(); }

// Empty means one paragraph whose only character is its own mark, which is the state
// CreateEmptyParagraph produces.
bool PieceTable::GetIsEmpty() const { return paragraphs_.Count() == 1 && paragraphs_.First()->Length() == 1; }

// SearchByLogPosition gives a non-negative index on a hit; a negative result is accepted only when
// it equals ~Count, which maps to the last paragraph, and any other negative value throws.
ParagraphIndex PieceTable::FindParagraphIndex(DocumentLogPosition logPosition, bool) const {
  if (logPosition < 0) throw ArgumentOutOfRangeException("logPosition");
  ParagraphIndex result = paragraphs_.SearchByLogPosition(logPosition);
  if (result < 0) {
    if (result == ~paragraphs_.Count()) return paragraphs_.Count() - 1;
    throw ArgumentOutOfRangeException("logPosition");
  }
  return result;
}

// Returns the start position of the run holding logPosition and writes that run's index. Example:
// a paragraph at 10 with run lengths 3, 4 and 1 (the mark) spans 10..17; position 14 passes the
// first run (10..12) and lands in the second, giving index first+1 and start 13. Position 17 takes
// the fast path to the mark. A position outside the paragraph gives -1 for both index and start.
DocumentLogPosition PieceTable::FindRunStartLogPosition(const Paragraph* paragraph, DocumentLogPosition logPosition,
                                                        RunIndex& runIndex) const {
  DocumentLogPosition start = paragraph->GetLogPosition();
  DocumentLogPosition end = start + paragraph->Length() - 1;
  if (logPosition < start || logPosition > end) {
    runIndex = -1;
    return -1;
  }
  RunIndex last = paragraph->GetLastRunIndex();
  // The mark is the last run and always has length 1, so the paragraph's last position can be
  // answered without walking the runs.
  if (logPosition == end) {
    runIndex = last;
    return end;
  }
  DocumentLogPosition pos = start;
  RunIndex found = last;
  DocumentLogPosition foundStart = end;
  bool done = false;
  // ForEach has no way to stop early, so the done flag makes the remaining iterations return at
  // once.
  runs_.ForEach(paragraph->GetFirstRunIndex(), last, [&](RunIndex r, TextRunBase* run) {
    if (done) return;
    if (logPosition < pos + run->GetLength()) {
      found = r;
      foundStart = pos;
      done = true;
      return;
    }
    pos += run->GetLength();
  });
  runIndex = found;
  return foundStart;
}

// Sums the lengths of the runs before this one in its paragraph, so the cost grows with the run's
// place within the paragraph, not with the document.
DocumentLogPosition PieceTable::GetRunLogPosition(RunIndex runIndex) const {
  TextRunBase* run = runs_.At(runIndex);
  Paragraph* paragraph = run->GetParagraph();
  DocumentLogPosition pos = paragraph->GetLogPosition();
  RunIndex first = paragraph->GetFirstRunIndex();
  if (runIndex > first)
    runs_.ForEach(first, runIndex - 1, [&](RunIndex, TextRunBase* r) { pos += r->GetLength(); });
  return pos;
}

// Looks for the run only within its own paragraph's run range; a run with no paragraph, or one not
// found in that range, gives defaultValue.
RunIndex PieceTable::CalculateRunIndex(const RunBase* run, RunIndex defaultValue) const {
  const Paragraph* paragraph = run->GetParagraph();
  if (!paragraph) return defaultValue;
  RunIndex found = runs_.IndexOf(static_cast<const TextRunBase*>(run), paragraph->GetFirstRunIndex(),
                                 paragraph->GetLastRunIndex());
  return found < 0 ? defaultValue : found;
}

// The end position is start + length, so it points just past the last character of the range.
RunInfo PieceTable::FindRunInfo(DocumentLogPosition start, int32_t length) {
  RunInfo info;
  info.start = DocumentModelPosition::FromLogPosition(this, start);
  info.end = DocumentModelPosition::FromLogPosition(this, start + length);
  return info;
}

std::u16string PieceTable::GetRunText(RunIndex runIndex) const { return runs_.At(runIndex)->GetText(*this); }

std::u16string PieceTable::GetRunPlainText(RunIndex runIndex) const { return runs_.At(runIndex)->GetPlainText(*this); }

namespace {
// Calls f once per run overlapping [start, end) with the run and the half-open offsets [from, to)
// inside it. end is clamped to one past the document end so the final mark can be covered.
// Example: runs "abc" at 0 and "de" at 3 with start 1 and end 4 give f(run0, 1, 3) then f(run1, 0,
// 1). Runs are indexed across the whole document, so the walk crosses paragraph boundaries freely.
template <typename F>
void ForEachRunPiece(const PieceTable& table, DocumentLogPosition start, DocumentLogPosition end, F&& f) {
  if (start < 0) throw ArgumentOutOfRangeException("start");
  DocumentLogPosition documentEnd = table.GetDocumentEndLogPosition() + 1;
  end = std::min(end, documentEnd);
  // An empty or inverted range, including one clamped down by the document end, calls f for no
  // run.
  if (start >= end) return;
  ParagraphIndex p = table.FindParagraphIndex(start);
  RunIndex r;
  DocumentLogPosition runStart = table.FindRunStartLogPosition(table.Paragraphs()[p], start, r);
  const auto& runs = table.Runs();
  for (; r < runs.Count() && runStart < end; ++r) {
    TextRunBase* run = runs[r];
    int32_t from = std::max(0, start - runStart);
    int32_t to = std::min(run->GetLength(), end - runStart);
    f(run, from, to);
    runStart += run->GetLength();
  }
}
}  // namespace

// Copies characters straight from the buffer, so special runs come back as the mark characters
// they are stored as.
std::u16string PieceTable::GetText(DocumentLogPosition start, DocumentLogPosition end) const {
  std::u16string text;
  ForEachRunPiece(*this, start, end, [&](TextRunBase* run, int32_t from, int32_t to) {
    textBuffer_.AppendTo(text, run->StartIndex() + from, to - from);
  });
  return text;
}

// Text runs are copied piece by piece from the buffer; every other run adds its own GetPlainText
// as a whole, whatever part of it the range covers.
std::u16string PieceTable::GetPlainText(DocumentLogPosition start, DocumentLogPosition end) const {
  std::u16string text;
  ForEachRunPiece(*this, start, end, [&](TextRunBase* run, int32_t from, int32_t to) {
    if (run->Kind() == RunKind::Text)
      textBuffer_.AppendTo(text, run->StartIndex() + from, to - from);
    else
      text += run->GetPlainText(*this);
  });
  return text;
}

// Returns nullptr when no field is found for the run.
Field* PieceTable::FindFieldByRunIndex(RunIndex runIndex) const {
  int32_t index = fields_.FindFieldIndexByRunIndex(runIndex);
  return index < 0 ? nullptr : fields_[index];
}

// Sums runs from Result().start up to but not including Result().end, which is the result end
// mark; an empty result (start equal to end) gives 0.
int32_t PieceTable::GetFieldResultLength(const Field& field) const {
  int32_t length = 0;
  if (field.Result().end > field.Result().start)
    runs_.ForEach(field.Result().start, field.Result().end - 1,
                  [&](RunIndex, TextRunBase* run) { length += run->GetLength(); });
  return length;
}

// ---------------------------------------------------------------------------------------------
// Change reporting

void PieceTable::ApplyChanges(DocumentModelChangeType changeType, RunIndex startRunIndex, RunIndex endRunIndex) {
  // The change type is turned into its action set and handled by ApplyChangesCore.
  ApplyChangesCore(ChangeActionsFor(changeType), startRunIndex, endRunIndex);
}

void PieceTable::ApplyChangesCore(DocumentModelChangeActions actions, RunIndex startRunIndex, RunIndex endRunIndex) {
  // The story decides whose layout the change reaches (a header's reaches the pages showing it).
  if (contentType_)
    contentType_->ApplyChangesCore(actions, startRunIndex, endRunIndex);
  else
    documentModel_->ApplyChangesCore(this, actions, startRunIndex, endRunIndex);
}

// Bookmarks and range permissions are updated on every structural edit except in set-content mode,
// where they are skipped unless the model forces structure notifications.
bool PieceTable::ShouldNotifyIntervals() const {
  return !documentModel_->IsSetContentMode() || documentModel_->ForceNotifyStructureChanged();
}

// ---------------------------------------------------------------------------------------------
// Structural primitives

void PieceTable::InheritFormatting(TextRunBase& run, ParagraphIndex paragraphIndex, RunIndex runIndex) const {
  // Looks back through this paragraph for the nearest run that is not a separator and copies its
  // formatting. If the mark is met first (inserting after a paragraph's mark), it looks forward
  // instead from runIndex, possibly into later paragraphs. When no run qualifies, the new run
  // keeps the formatting it was built with.
  if (paragraphIndex < 0 || paragraphIndex >= paragraphs_.Count()) return;
  const Paragraph* paragraph = paragraphs_[paragraphIndex];
  RunIndex first = paragraph->GetFirstRunIndex();
  for (RunIndex r = runIndex - 1; r >= first; --r) {
    TextRunBase* before = runs_[r];
    if (before->Kind() == RunKind::Separator) continue;
    if (before->IsParagraphMark()) break;
    run.CopyFormattingFrom(*before);
    return;
  }
  for (RunIndex r = runIndex; r < runs_.Count(); ++r) {
    TextRunBase* after = runs_[r];
    if (after->Kind() == RunKind::Separator) continue;
    run.CopyFormattingFrom(*after);
    return;
  }
}

// runIndex may be one past the last run. For a paragraph emptied by RemoveRunsCore the last index
// is first - 1, so first itself is the only valid slot, which is what ReinsertRunsCore uses.
TextRunBase* PieceTable::InsertRunCore(ParagraphIndex paragraphIndex, RunIndex runIndex,
                                       std::unique_ptr<TextRunBase> run, int32_t notificationId) {
  Paragraph* paragraph = paragraphs_[paragraphIndex];
  if (runIndex < paragraph->GetFirstRunIndex() || runIndex > paragraph->GetLastRunIndex() + 1)
    throw ArgumentOutOfRangeException("runIndex");
  return InsertRunAt(paragraph, paragraphIndex, runIndex, std::move(run), notificationId);
}

// Merging is reset first so later typing does not extend a run next to this structural change. The
// run learns its paragraph before runs_ takes ownership; the returned pointer stays valid while
// runs_ keeps the run.
TextRunBase* PieceTable::InsertRunAt(Paragraph* paragraph, ParagraphIndex paragraphIndex, RunIndex runIndex,
                                     std::unique_ptr<TextRunBase> run, int32_t notificationId) {
  documentModel_->ResetMerging();
  run->SetParagraph(paragraph);
  TextRunBase* raw = run.get();
  runs_.Insert(runIndex, std::move(run));
  RunInserted(paragraph, paragraphIndex, runIndex, raw->GetLength(), notificationId);
  return raw;
}

TextRunBase* PieceTable::InsertTextRunCore(ParagraphIndex paragraphIndex, RunIndex runIndex, std::u16string_view text,
                                           int32_t notificationId) {
  // The new text goes to the end of the buffer, and the run covers exactly that tail.
  int32_t start = textBuffer_.Length();
  textBuffer_.Append(text);
  auto run = std::make_unique<TextRun>(nullptr, start, static_cast<int32_t>(text.size()));
  // Formatting is inherited before insertion, while runIndex - 1 still names the run before the
  // gap and runIndex the run after it.
  InheritFormatting(*run, paragraphIndex, runIndex);
  return InsertRunCore(paragraphIndex, runIndex, std::move(run), notificationId);
}

// Text of a cell paragraph changed: the widths of its table's columns may have changed with it.
void PieceTable::ResetTableLayoutCacheAt(ParagraphIndex paragraphIndex) {
  if (myTables_->Empty()) return;
  if (TableCell* cell = myTables_->GetCell(paragraphIndex))
    if (Table* table = cell->GetTable()) table->ResetCachedLayoutInfo();
}

// Grows the paragraph by length and by one run, then shifts every later paragraph by one run index
// and length positions. Fields, intervals and table layout follow, and the structure listener is
// told last, when everything else already reflects the new run.
void PieceTable::RunInserted(Paragraph* paragraph, ParagraphIndex paragraphIndex, RunIndex newRunIndex,
                             int32_t length, int32_t notificationId) {
  paragraph->SetLength(paragraph->Length() + length);
  paragraphs_.ShiftParagraph(paragraph, 0, 1, 0);
  paragraphs_.RecalcParagraphsPositions(paragraphIndex + 1, paragraphs_.Count() - 1, 1, length);
  fields_.RunInserted(newRunIndex);
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnRunInserted(newRunIndex, length, notificationId); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnRunInserted(newRunIndex, length, notificationId); });
  }
  ResetTableLayoutCacheAt(paragraphIndex);
  documentModel_->StructureListener().OnRunInserted(this, paragraphIndex, newRunIndex, length, notificationId);
}

// Called after the run has already left runs_; it shrinks the paragraph and shifts later
// paragraphs back by one run and length positions.
void PieceTable::RunRemoved(ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t length, int32_t notificationId) {
  Paragraph* paragraph = paragraphs_[paragraphIndex];
  paragraph->SetLength(paragraph->Length() - length);
  paragraphs_.ShiftParagraph(paragraph, 0, -1, 0);
  paragraphs_.RecalcParagraphsPositions(paragraphIndex + 1, paragraphs_.Count() - 1, -1, -length);
  fields_.RunRemoved(runIndex);
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnRunRemoved(runIndex, length); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnRunRemoved(runIndex, length); });
  }
  ResetTableLayoutCacheAt(paragraphIndex);
  documentModel_->StructureListener().OnRunRemoved(this, paragraphIndex, runIndex, length, notificationId);
}

// The run grows by delta characters in place, so the characters must already sit in the buffer
// right after the run. No run is added, which is why later paragraphs shift only in position, by
// delta, and the field list is left alone.
void PieceTable::AppendTextToRunCore(ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t delta) {
  TextRunBase* run = runs_.At(runIndex);
  Paragraph* paragraph = paragraphs_[paragraphIndex];
  run->SetLength(run->GetLength() + delta);
  paragraph->SetLength(paragraph->Length() + delta);
  paragraphs_.RecalcParagraphsPositions(paragraphIndex + 1, paragraphs_.Count() - 1, 0, delta);
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnRunMerged(runIndex, delta); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnRunMerged(runIndex, delta); });
  }
  ResetTableLayoutCacheAt(paragraphIndex);
  documentModel_->StructureListener().OnRunMerged(this, paragraphIndex, runIndex, delta);
}

// delta must leave at least one character in the run, so a run is never emptied here. It reverses
// AppendTextToRunCore, with later paragraphs moving back by delta positions.
void PieceTable::RemoveTextFromRunEndCore(ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t delta) {
  TextRunBase* run = runs_.At(runIndex);
  if (delta <= 0 || delta >= run->GetLength()) throw InternalException("taking back more than was typed");
  Paragraph* paragraph = paragraphs_[paragraphIndex];
  run->SetLength(run->GetLength() - delta);
  paragraph->SetLength(paragraph->Length() - delta);
  paragraphs_.RecalcParagraphsPositions(paragraphIndex + 1, paragraphs_.Count() - 1, 0, -delta);
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnRunUnmerged(runIndex, delta); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnRunUnmerged(runIndex, delta); });
  }
  ResetTableLayoutCacheAt(paragraphIndex);
  documentModel_->StructureListener().OnRunUnmerged(this, paragraphIndex, runIndex, delta);
}

// Only text and field-symbol runs can be split, and only strictly inside them. The tail is a clone
// pointing further into the same buffer, so no text is copied. Example: a run at buffer 100 with
// length 5 split at 2 becomes 100/2 plus a new run 102/3. The paragraph gains a run but keeps its
// length, so later paragraphs shift by one run index and zero positions.
void PieceTable::SplitTextRunCore(ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t splitOffset) {
  documentModel_->ResetMerging();
  TextRunBase* run = runs_.At(runIndex);
  if (run->Kind() != RunKind::Text && run->Kind() != RunKind::FieldSymbol)
    throw ArgumentException("runIndex", "only text runs can be split");
  if (splitOffset <= 0 || splitOffset >= run->GetLength()) throw ArgumentOutOfRangeException("splitOffset");
  Paragraph* paragraph = paragraphs_[paragraphIndex];
  auto tail = run->Clone(paragraph, run->StartIndex() + splitOffset, run->GetLength() - splitOffset);
  run->SetLength(splitOffset);
  // The head's merged character formatting cache index is reset to -1 because its length changed.
  run->SetMergedCharacterFormattingCacheIndex(-1);
  runs_.Insert(runIndex + 1, std::move(tail));
  paragraphs_.ShiftParagraph(paragraph, 0, 1, 0);
  paragraphs_.RecalcParagraphsPositions(paragraphIndex + 1, paragraphs_.Count() - 1, 1, 0);
  fields_.RunSplit(runIndex);
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnRunSplit(runIndex, splitOffset); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnRunSplit(runIndex, splitOffset); });
  }
  documentModel_->StructureListener().OnRunSplit(this, paragraphIndex, runIndex, splitOffset);
  ApplyChanges(DocumentModelChangeType::SplitRun, runIndex, runIndex + 1);
}

// Joins a run with the next one in the same paragraph and returns the first run's old length,
// which is where the join happened. Example: a first run at buffer 10 of length 3 and a second at
// buffer 13 just grow to 3 + the second's length. If the second were at buffer 40, both texts are
// appended to the buffer end and the first run is moved to point there.
int32_t PieceTable::JoinTextRunsCore(ParagraphIndex paragraphIndex, RunIndex runIndex) {
  documentModel_->ResetMerging();
  TextRunBase* first = runs_.At(runIndex);
  TextRunBase* second = runs_.At(runIndex + 1);
  if (first->Kind() != second->Kind() || (first->Kind() != RunKind::Text && first->Kind() != RunKind::FieldSymbol) ||
      first->GetParagraph() != second->GetParagraph())
    throw ArgumentException("runIndex", "only two text runs of one paragraph can be joined");
  int32_t splitOffset = first->GetLength();
  int32_t tailLength = second->GetLength();
  if (first->StartIndex() + splitOffset != second->StartIndex()) {
    // Not contiguous in the buffer: the joined text is appended once more and the run points there.
    int32_t start = textBuffer_.Length();
    // Both texts are read before the second run is extracted below, while GetText can still reach
    // it.
    std::u16string text = first->GetText(*this) + second->GetText(*this);
    textBuffer_.Append(text);
    first->SetStartIndex(start);
  }
  first->SetLength(splitOffset + tailLength);
  first->SetMergedCharacterFormattingCacheIndex(-1);
  runs_.Extract(runIndex + 1);
  Paragraph* paragraph = paragraphs_[paragraphIndex];
  paragraphs_.ShiftParagraph(paragraph, 0, -1, 0);
  paragraphs_.RecalcParagraphsPositions(paragraphIndex + 1, paragraphs_.Count() - 1, -1, 0);
  fields_.RunJoined(runIndex);
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnRunJoined(runIndex, splitOffset); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnRunJoined(runIndex, splitOffset); });
  }
  documentModel_->StructureListener().OnRunJoined(this, paragraphIndex, runIndex, splitOffset, tailLength);
  ApplyChanges(DocumentModelChangeType::JoinRun, runIndex, runIndex);
  return splitOffset;
}

// Runs are extracted from the last to the first, so the index of each run still to be removed is
// unchanged and every RunRemoved call reports the index the run really had. notificationIds is
// padded with zeros up to count. The returned RemovedRuns owns the runs for ReinsertRunsCore.
RemovedRuns PieceTable::RemoveRunsCore(ParagraphIndex paragraphIndex, RunIndex firstRunIndex, int32_t count,
                                       const std::vector<int32_t>& notificationIds) {
  documentModel_->ResetMerging();
  RemovedRuns removed;
  removed.paragraphIndex = paragraphIndex;
  removed.firstRunIndex = firstRunIndex;
  removed.runs.resize(static_cast<size_t>(count));
  removed.notificationIds = notificationIds;
  removed.notificationIds.resize(static_cast<size_t>(count), 0);
  for (int32_t k = count - 1; k >= 0; --k) {
    RunIndex r = firstRunIndex + k;
    auto run = runs_.Extract(r);
    int32_t length = run->GetLength();
    removed.runs[static_cast<size_t>(k)] = std::move(run);
    RunRemoved(paragraphIndex, r, length, removed.notificationIds[static_cast<size_t>(k)]);
  }
  return removed;
}

// Runs go back in forward order, each at firstRunIndex + k, which rebuilds the original sequence;
// the emptied unique_ptrs are then cleared.
void PieceTable::ReinsertRunsCore(RemovedRuns& removed) {
  for (size_t k = 0; k < removed.runs.size(); ++k)
    InsertRunCore(removed.paragraphIndex, removed.firstRunIndex + static_cast<int32_t>(k), std::move(removed.runs[k]),
                  removed.notificationIds[k]);
  removed.runs.clear();
}

// Splits the paragraph at an existing mark run: a paragraph inserted before it takes the runs up
// to and including the mark, and the old paragraph keeps the rest. Example: a paragraph at 20 with
// runs 5..8 of lengths 4, 1 (mark at 6), 3 and 1 gives newLength 5; the new paragraph covers
// 20..24, and the old one starts at run 7 and position 25 with length 4. Passing reuse puts a
// paragraph object back, as undo does; a fresh one copies the old paragraph's formatting.
Paragraph* PieceTable::SplitParagraphCore(ParagraphIndex paragraphIndex, RunIndex markRunIndex, int32_t notificationId,
                                          std::unique_ptr<Paragraph> reuse) {
  documentModel_->ResetMerging();
  Paragraph* old = paragraphs_[paragraphIndex];
  DocumentLogPosition oldStart = old->GetLogPosition();
  RunIndex oldFirst = old->GetFirstRunIndex();
  int32_t newLength = 1;
  if (markRunIndex > oldFirst)
    runs_.ForEach(oldFirst, markRunIndex - 1, [&](RunIndex, TextRunBase* run) { newLength += run->GetLength(); });
  const bool fresh = !reuse;
  // Both halves stay in the cells of the paragraph being split.
  TableCell* cell = myTables_->GetCell(paragraphIndex);
  std::unique_ptr<Paragraph> created = fresh ? std::make_unique<Paragraph>(this) : std::move(reuse);
  Paragraph* first = created.get();
  // A new first half takes the style and formatting of the paragraph it was split from.
  if (fresh) first->CopyFormattingFrom(*old);
  if (first->GetPieceTable() != this) throw InternalException("paragraph of another piece table");
  first->SetLength(newLength);
  paragraphs_.Insert(paragraphIndex, std::move(created), oldFirst, markRunIndex, oldStart);
  runs_.ForEach(oldFirst, markRunIndex, [&](RunIndex, TextRunBase* run) { run->SetParagraph(first); });
  old->SetLength(old->Length() - newLength);
  // The old paragraph's first run index moves past the mark and its position moves by newLength;
  // its last run index stays.
  paragraphs_.ShiftParagraph(old, markRunIndex + 1 - oldFirst, 0, newLength);
  myTables_->OnParagraphInserted(paragraphIndex, cell);
  SectionIndex sectionIndex = 0;
  // Sections track only the main story. The section index is looked up before the section
  // collection hears about the insertion.
  if (GetIsMain()) {
    sectionIndex = documentModel_->Sections().LookupSectionIndexByParagraphIndex(paragraphIndex + 1);
    documentModel_->Sections().ParagraphInserted(paragraphIndex);
  }
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnParagraphInserted(paragraphIndex, markRunIndex); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnParagraphInserted(paragraphIndex, markRunIndex); });
  }
  InvalidateNumberingFrom(paragraphIndex);
  documentModel_->StructureListener().OnParagraphInserted(this, sectionIndex, paragraphIndex, markRunIndex, cell,
                                                          false, paragraphIndex, notificationId);
  return first;
}

// Reverses SplitParagraphCore: the paragraph's runs go to the next paragraph, which widens back to
// firstRun and moves back by length positions. The extracted paragraph object is returned so a
// redo can insert it again through the reuse argument.
std::unique_ptr<Paragraph> PieceTable::UnsplitParagraphCore(ParagraphIndex paragraphIndex, int32_t notificationId) {
  documentModel_->ResetMerging();
  Paragraph* first = paragraphs_[paragraphIndex];
  Paragraph* second = paragraphs_[paragraphIndex + 1];
  RunIndex firstRun = first->GetFirstRunIndex();
  RunIndex lastRun = first->GetLastRunIndex();
  int32_t length = first->Length();
  runs_.ForEach(firstRun, lastRun, [&](RunIndex, TextRunBase* run) { run->SetParagraph(second); });
  auto removed = paragraphs_.Extract(paragraphIndex);
  second->SetLength(second->Length() + length);
  paragraphs_.ShiftParagraph(second, firstRun - second->GetFirstRunIndex(), 0, -length);
  myTables_->OnParagraphRemoved(paragraphIndex);
  SectionIndex sectionIndex = 0;
  // The section collection is told of the removal before the lookup, the reverse of the order used
  // when splitting.
  if (GetIsMain()) {
    documentModel_->Sections().ParagraphRemoved(paragraphIndex);
    sectionIndex = documentModel_->Sections().LookupSectionIndexByParagraphIndex(paragraphIndex);
  }
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnParagraphMerged(paragraphIndex); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnParagraphMerged(paragraphIndex); });
  }
  InvalidateNumberingFrom(paragraphIndex);
  documentModel_->StructureListener().OnParagraphMerged(this, sectionIndex, paragraphIndex, lastRun, notificationId);
  return removed;
}

// The next paragraph's runs join the start paragraph, whose run range is extended to the end
// paragraph's last run. DeleteRunRange runs this after the start paragraph's mark run has been
// deleted, so the end paragraph's mark becomes the single mark of the merged paragraph. With
// useFirstParagraphStyle false, the merged paragraph takes the end paragraph's formatting.
std::unique_ptr<Paragraph> PieceTable::MergeParagraphsCore(ParagraphIndex startParagraphIndex,
                                                           bool useFirstParagraphStyle, int32_t notificationId) {
  documentModel_->ResetMerging();
  Paragraph* start = paragraphs_[startParagraphIndex];
  Paragraph* end = paragraphs_[startParagraphIndex + 1];
  RunIndex endFirst = end->GetFirstRunIndex();
  RunIndex endLast = end->GetLastRunIndex();
  runs_.ForEach(endFirst, endLast, [&](RunIndex, TextRunBase* run) { run->SetParagraph(start); });
  start->SetLength(start->Length() + end->Length());
  paragraphs_.ShiftParagraph(start, 0, endLast - start->GetLastRunIndex(), 0);
  if (!useFirstParagraphStyle) start->CopyFormattingFrom(*end);
  auto removed = paragraphs_.Extract(startParagraphIndex + 1);
  myTables_->OnParagraphRemoved(startParagraphIndex + 1);
  SectionIndex sectionIndex = 0;
  if (GetIsMain()) {
    documentModel_->Sections().ParagraphRemoved(startParagraphIndex + 1);
    sectionIndex = documentModel_->Sections().LookupSectionIndexByParagraphIndex(startParagraphIndex);
  }
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnParagraphMerged(startParagraphIndex); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnParagraphMerged(startParagraphIndex); });
  }
  InvalidateNumberingFrom(startParagraphIndex);
  documentModel_->StructureListener().OnParagraphMerged(this, sectionIndex, startParagraphIndex, endFirst,
                                                        notificationId);
  return removed;
}

// Reverses MergeParagraphsCore using values saved before the merge: endFirstRunIndex is where the
// end paragraph's runs began and startParagraphLength the start paragraph's length then. The start
// paragraph shrinks to end at run endFirstRunIndex - 1. The end paragraph is inserted after it
// with the remaining runs and length, starting at position start + startParagraphLength.
void PieceTable::UnmergeParagraphsCore(ParagraphIndex startParagraphIndex, std::unique_ptr<Paragraph> endParagraph,
                                       RunIndex endFirstRunIndex, int32_t startParagraphLength,
                                       int32_t notificationId) {
  documentModel_->ResetMerging();
  Paragraph* start = paragraphs_[startParagraphIndex];
  RunIndex startLast = start->GetLastRunIndex();
  // Computed before the length changes below, while the start paragraph's position is still the
  // one the saved length refers to.
  DocumentLogPosition endStart = start->GetLogPosition() + startParagraphLength;
  Paragraph* end = endParagraph.get();
  TableCell* cell = myTables_->GetCell(startParagraphIndex);
  end->SetLength(start->Length() - startParagraphLength);
  start->SetLength(startParagraphLength);
  paragraphs_.ShiftParagraph(start, 0, (endFirstRunIndex - 1) - startLast, 0);
  paragraphs_.Insert(startParagraphIndex + 1, std::move(endParagraph), endFirstRunIndex, startLast, endStart);
  runs_.ForEach(endFirstRunIndex, startLast, [&](RunIndex, TextRunBase* run) { run->SetParagraph(end); });
  myTables_->OnParagraphInserted(startParagraphIndex + 1, cell);
  SectionIndex sectionIndex = 0;
  if (GetIsMain()) {
    // The restored paragraph is split off the start paragraph, so it joins the start paragraph's
    // section even when that paragraph is the section's last.
    documentModel_->Sections().ParagraphInserted(startParagraphIndex);
    sectionIndex = documentModel_->Sections().LookupSectionIndexByParagraphIndex(startParagraphIndex + 1);
  }
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnParagraphInserted(startParagraphIndex, endFirstRunIndex - 1); });
    rangePermissions_.ForEach(
        [&](RangePermission& b) { b.OnParagraphInserted(startParagraphIndex, endFirstRunIndex - 1); });
  }
  InvalidateNumberingFrom(startParagraphIndex);
  documentModel_->StructureListener().OnParagraphInserted(this, sectionIndex, startParagraphIndex,
                                                          endFirstRunIndex - 1, cell, true,
                                                          startParagraphIndex + 1, notificationId);
}

// Only a paragraph already emptied of all its runs can be removed; DeleteRunRange deletes the runs
// through history before removing the paragraph.
std::unique_ptr<Paragraph> PieceTable::RemoveParagraphCore(ParagraphIndex paragraphIndex, int32_t notificationId) {
  documentModel_->ResetMerging();
  Paragraph* paragraph = paragraphs_[paragraphIndex];
  if (paragraph->Length() != 0) throw InternalException("removing a paragraph that still has runs");
  RunIndex firstRun = paragraph->GetFirstRunIndex();
  auto removed = paragraphs_.Extract(paragraphIndex);
  myTables_->OnParagraphRemoved(paragraphIndex);
  SectionIndex sectionIndex = 0;
  if (GetIsMain()) {
    // The section index is looked up before the section collection hears about the removal, so it
    // is the section the paragraph was in.
    sectionIndex = documentModel_->Sections().LookupSectionIndexByParagraphIndex(paragraphIndex);
    documentModel_->Sections().ParagraphRemoved(paragraphIndex);
  }
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnParagraphRemoved(paragraphIndex); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnParagraphRemoved(paragraphIndex); });
  }
  InvalidateNumberingFrom(paragraphIndex);
  documentModel_->StructureListener().OnParagraphRemoved(this, sectionIndex, paragraphIndex, firstRun, notificationId);
  return removed;
}

// Inserts a paragraph with length 0 and the empty run range firstRun..firstRun-1. Inserting past
// the last paragraph places it after every run, at one past the document end. Runs are added
// afterwards, for example by ReinsertRunsCore.
void PieceTable::InsertEmptyParagraphCore(ParagraphIndex paragraphIndex, std::unique_ptr<Paragraph> paragraph,
                                          int32_t notificationId, TableCell* cell) {
  documentModel_->ResetMerging();
  RunIndex firstRun;
  DocumentLogPosition log;
  if (paragraphIndex < paragraphs_.Count()) {
    firstRun = paragraphs_[paragraphIndex]->GetFirstRunIndex();
    log = paragraphs_[paragraphIndex]->GetLogPosition();
  } else {
    firstRun = runs_.Count();
    log = GetDocumentEndLogPosition() + 1;
  }
  paragraph->SetLength(0);
  paragraphs_.Insert(paragraphIndex, std::move(paragraph), firstRun, firstRun - 1, log);
  myTables_->OnParagraphInserted(paragraphIndex, cell);
  SectionIndex sectionIndex = 0;
  if (GetIsMain()) {
    documentModel_->Sections().ParagraphInserted(paragraphIndex);
    sectionIndex = documentModel_->Sections().LookupSectionIndexByParagraphIndex(paragraphIndex);
  }
  if (ShouldNotifyIntervals()) {
    bookmarks_.ForEach([&](Bookmark& b) { b.OnParagraphInserted(paragraphIndex, firstRun - 1); });
    rangePermissions_.ForEach([&](RangePermission& b) { b.OnParagraphInserted(paragraphIndex, firstRun - 1); });
  }
  InvalidateNumberingFrom(paragraphIndex);
  documentModel_->StructureListener().OnParagraphInserted(this, sectionIndex, paragraphIndex, firstRun - 1, cell,
                                                          false, paragraphIndex, notificationId);
}

// Hyperlink infos are keyed by field index, so the keys from the slot the field will take, found
// by its last run, are raised by one before Add places it. The index returned is the one Add
// reports.
int32_t PieceTable::InsertFieldObjectCore(std::unique_ptr<Field> field) {
  int32_t lastRun = field->GetLastRunIndex();
  int32_t index = fields_.LowerBoundByLastRun(lastRun);
  hyperlinkInfos_.RecalcKeys(index, 1);
  index = fields_.Add(std::move(field));
  documentModel_->StructureListener().OnFieldInserted(this, index);
  return index;
}

// The field's hyperlink info goes before the extraction, and the later keys move down by one so
// they keep matching field indices.
std::unique_ptr<Field> PieceTable::RemoveFieldCore(int32_t fieldIndex) {
  hyperlinkInfos_.Remove(fieldIndex);
  auto field = fields_.Extract(fieldIndex);
  hyperlinkInfos_.RecalcKeys(fieldIndex + 1, -1);
  documentModel_->StructureListener().OnFieldRemoved(this, fieldIndex);
  return field;
}

// ---------------------------------------------------------------------------------------------
// Whole-table operations

void PieceTable::ClearCore() {
  // Every store is emptied, including the text buffer; the table is left without paragraphs until
  // CreateEmptyParagraph runs.
  myTables_->Clear();
  runs_.Clear();
  paragraphs_.Clear();
  fields_.Clear();
  hyperlinkInfos_.Clear();
  textBuffer_.Clear();
  bookmarks_.Clear();
  rangePermissions_.Clear();
  numberingCache_->Clear();
}

// Appends a mark character and builds paragraph 0 with length 1, run range 0..0 and position 0,
// whose only run points at that character. No listener, field or section is notified.
void PieceTable::CreateEmptyParagraph() {
  textBuffer_.Append(Characters::ParagraphMark);
  auto paragraph = std::make_unique<Paragraph>(this);
  paragraph->SetLength(1);
  Paragraph* raw = paragraph.get();
  paragraphs_.Insert(0, std::move(paragraph), 0, 0, 0);
  runs_.Add(std::make_unique<ParagraphRun>(raw, textBuffer_.Length() - 1));
}

// Leaves the same state as a newly built table.
void PieceTable::Clear() {
  ClearCore();
  CreateEmptyParagraph();
}

// Rebuilds all bookmark and range permission intervals and clears the force flag.
void PieceTable::UpdateIntervals() {
  bookmarks_.UpdateIntervals();
  rangePermissions_.UpdateIntervals();
  shouldForceUpdateIntervals_ = false;
}

// Repeatedly takes an updatable top-level field, removes it and every field nested in its code,
// then deletes its result end mark and its code runs, leaving the result text in the document. The
// scan restarts after each field because removals shift field and run indices. It ends when a full
// pass removes nothing.
void PieceTable::ProcessFieldsRecursive() {
  bool removedAny = true;
  while (removedAny) {
    removedAny = false;
    // Outermost fields first: walking from the end meets parents before their children.
    for (int32_t i = fields_.Count() - 1; i >= 0; --i) {
      Field* field = fields_[i];
      if (field->DisableUpdate() || field->Parent()) continue;
      RunIndex codeStart = field->Code().start;
      RunIndex codeEnd = field->Code().end;
      RunIndex resultEnd = field->Result().end;
      // Fields inside the code go with it; those inside the result stay.
      for (int32_t j = i - 1; j >= 0; --j)
        if (fields_[j]->GetFirstRunIndex() > codeStart && fields_[j]->GetLastRunIndex() < codeEnd) {
          RemoveFieldCore(j);
          --i;
        }
      RemoveFieldCore(i);
      // The result end mark is deleted before the code because deleting the code shifts the run
      // index of everything after it.
      DeleteRunRange(runs_[resultEnd]->GetParagraph()->GetIndex(), resultEnd, resultEnd);
      DeleteRunRange(runs_[codeStart]->GetParagraph()->GetIndex(), codeStart, codeEnd);
      removedAny = true;
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Editing with history

void PieceTable::SplitRunAt(DocumentLogPosition logPosition) {
  // Nothing happens when the position already starts a run or lies outside every run; otherwise
  // the split goes through history so it can be undone.
  ParagraphIndex p = FindParagraphIndex(logPosition);
  RunIndex r;
  DocumentLogPosition runStart = FindRunStartLogPosition(paragraphs_[p], logPosition, r);
  if (r < 0 || runStart == logPosition) return;
  documentModel_->History().Execute(std::make_unique<TextRunSplitHistoryItem>(this, p, r, logPosition - runStart));
}

namespace {
// The largest allowed position is the document's last mark, so inserting at the end puts text
// before that mark.
void ValidateInsertPosition(const PieceTable& table, DocumentLogPosition logPosition) {
  if (logPosition < 0 || logPosition > table.GetDocumentEndLogPosition())
    throw ArgumentOutOfRangeException("logPosition");
}
// Rejects paragraph marks, line feeds and section marks, which would need new paragraphs that
// inline insertion does not create.
void ValidateInlineText(std::u16string_view text) {
  for (char16_t ch : text)
    if (ch == Characters::ParagraphMark || ch == u'\n' || ch == Characters::SectionMark)
      throw ArgumentException("text", "text holds a paragraph break; use InsertPlainText");
}
}  // namespace

// The position and text are checked before the empty-text early return, so a bad position throws
// even for empty text.
void PieceTable::InsertText(DocumentLogPosition logPosition, std::u16string_view text, bool forceVisible) {
  ValidateInsertPosition(*this, logPosition);
  ValidateInlineText(text);
  if (text.empty()) return;
  PieceTableInsertTextAtLogPositionCommand(this, logPosition, text, forceVisible).Execute();
}

// Unlike InsertText, the text is not scanned, so it may hold paragraph breaks.
void PieceTable::InsertPlainText(DocumentLogPosition logPosition, std::u16string_view text) {
  ValidateInsertPosition(*this, logPosition);
  if (text.empty()) return;
  PieceTableInsertPlainTextAtLogPositionCommand(this, logPosition, text, false).Execute();
}

// The command builds the paragraph, and its Result is returned.
Paragraph* PieceTable::InsertParagraph(DocumentLogPosition logPosition, bool forceVisible) {
  ValidateInsertPosition(*this, logPosition);
  PieceTableInsertParagraphAtLogPositionCommand command(this, logPosition, forceVisible);
  command.Execute();
  return command.Result();
}

Paragraph* PieceTable::InsertSectionParagraph(DocumentLogPosition logPosition) {
  ValidateInsertPosition(*this, logPosition);
  PieceTableInsertSectionParagraphAtLogPositionCommand command(this, logPosition, false);
  command.Execute();
  return command.Result();
}

// The same note command serves foot and end notes; false selects a foot note here and true an end
// note below.
void PieceTable::InsertFootNoteRun(DocumentLogPosition logPosition, int32_t noteIndex) {
  ValidateInsertPosition(*this, logPosition);
  PieceTableInsertNoteRunAtLogPositionCommand(this, logPosition, false, noteIndex).Execute();
}

void PieceTable::InsertEndNoteRun(DocumentLogPosition logPosition, int32_t noteIndex) {
  ValidateInsertPosition(*this, logPosition);
  PieceTableInsertNoteRunAtLogPositionCommand(this, logPosition, true, noteIndex).Execute();
}

// Walks the paragraphs touched by [first, last] from the last to the first, so paragraphs removed
// or merged later in the document do not shift the indices still to be visited. Each paragraph
// loses its part of the range; if that part includes its mark, the paragraph is removed when fully
// covered, or merged with the next one. Example: runs 3..9 over a paragraph with runs 0..4 and one
// with 5..9 (not the last paragraph) remove the second paragraph whole, then delete runs 3..4 and
// merge the first paragraph with its successor.
void PieceTable::DeleteRunRange(ParagraphIndex, RunIndex first, RunIndex last) {
  auto& history = documentModel_->History();
  ParagraphIndex lastParagraph = runs_[last]->GetParagraph()->GetIndex();
  ParagraphIndex firstParagraph = runs_[first]->GetParagraph()->GetIndex();
  bool useFirstStyle = documentModel_->EditingOptions().mergeUseFirstParagraphStyle;
  for (ParagraphIndex p = lastParagraph; p >= firstParagraph; --p) {
    Paragraph* paragraph = paragraphs_[p];
    RunIndex a = std::max(first, paragraph->GetFirstRunIndex());
    RunIndex b = std::min(last, paragraph->GetLastRunIndex());
    if (b < a) continue;
    bool coversMark = b == paragraph->GetLastRunIndex();
    // The document's last paragraph is never deleted: only the runs before its mark go.
    if (coversMark && p == paragraphs_.Count() - 1) {
      --b;
      coversMark = false;
      if (b < a) continue;
    }
    bool coversAll = coversMark && a == paragraph->GetFirstRunIndex();
    // A section mark going ends its section: the paragraphs join the section after it.
    if (coversMark && runs_[b]->Kind() == RunKind::Section && GetIsMain()) {
      const SectionCollection& sections = documentModel_->Sections();
      const SectionIndex s = sections.LookupSectionIndexByParagraphIndex(p);
      if (s >= 0 && s + 1 < sections.Count() && sections[s]->LastParagraphIndex() == p)
        history.Execute(std::make_unique<SectionsDeletedHistoryItem>(documentModel_, s, 1));
    }
    history.Execute(std::make_unique<TextRunsDeletedHistoryItem>(this, p, a, b - a + 1));
    if (coversAll)
      history.Execute(std::make_unique<ParagraphsDeletedHistoryItem>(this, p));
    else if (coversMark)
      history.Execute(std::make_unique<MergeParagraphsHistoryItem>(this, p, useFirstStyle));
  }
}

// Wraps the flag into DeleteContentOptions with the other options left as they are built.
void PieceTable::DeleteContent(DocumentLogPosition logPosition, int32_t length, bool documentLastParagraphSelected) {
  DeleteContentOptions options;
  options.documentLastParagraphSelected = documentLastParagraphSelected;
  DeleteContent(logPosition, length, options);
}

// A position past the document's last mark throws, while a zero or negative length does nothing.
void PieceTable::DeleteContent(DocumentLogPosition logPosition, int32_t length, const DeleteContentOptions& options) {
  if (logPosition < 0 || logPosition > GetDocumentEndLogPosition()) throw ArgumentOutOfRangeException("logPosition");
  if (length <= 0) return;
  PieceTableDeleteTextCommand(this, logPosition, length, options).Execute();
}

// Marks the deletion as a backspace so the delete command can treat it as one.
void PieceTable::DeleteBackContent(DocumentLogPosition logPosition, int32_t length) {
  DeleteContentOptions options;
  options.backspacePressed = true;
  DeleteContent(logPosition, length, options);
}

// The update scope and history transaction make the insertion and deletion one undo step. Example:
// with the document end at 10, position 8 and length 5 reach the end, so deleted is 2; the text
// goes in at 10 and then positions 8..9 are deleted. An empty text only deletes; a zero deleted
// count only inserts.
void PieceTable::ReplaceText(DocumentLogPosition position, int32_t length, std::u16string_view text) {
  if (position < 0) throw ArgumentOutOfRangeException("position", "position " + std::to_string(position));
  if (length < 0) throw ArgumentOutOfRangeException("length");
  if (position > GetDocumentEndLogPosition()) throw ArgumentOutOfRangeException("position", "position " + std::to_string(position));
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  const DocumentLogPosition documentEnd = GetDocumentEndLogPosition();
  const bool reachesEnd = static_cast<int64_t>(position) + length > documentEnd;
  // The last paragraph mark never goes, so a range reaching it ends before it; the new text goes
  // behind what is deleted, where it takes the formatting of the text it replaces, and stays out of
  // the deletion.
  const int32_t deleted = reachesEnd ? documentEnd - position : length;
  if (!text.empty()) InsertPlainText(position + deleted, text);
  DeleteContentOptions options;
  options.leaveFieldIfResultIsRemoved = true;
  options.documentLastParagraphSelected = reachesEnd;
  if (deleted > 0) DeleteContent(position, deleted, options);
}

// The arguments are checked here, before the history item performs the split, so out-of-range
// input throws without touching history.
void PieceTable::SplitTextRun(ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t offset) {
  if (paragraphIndex < 0 || paragraphIndex >= paragraphs_.Count()) throw ArgumentOutOfRangeException("paragraphIndex");
  const Paragraph* paragraph = paragraphs_[paragraphIndex];
  if (runIndex < paragraph->GetFirstRunIndex() || runIndex > paragraph->GetLastRunIndex())
    throw ArgumentOutOfRangeException("runIndex");
  if (offset <= 0 || offset >= runs_[runIndex]->GetLength()) throw ArgumentOutOfRangeException("offset");
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<TextRunSplitHistoryItem>(this, paragraphIndex, runIndex, offset));
}

// firstRunIndex must be below the paragraph's last index, so the second run is still inside the
// paragraph. Only plain text runs are accepted here, although JoinTextRunsCore also joins
// field-symbol runs.
void PieceTable::JoinTextRuns(ParagraphIndex paragraphIndex, RunIndex firstRunIndex) {
  if (paragraphIndex < 0 || paragraphIndex >= paragraphs_.Count()) throw ArgumentOutOfRangeException("paragraphIndex");
  const Paragraph* paragraph = paragraphs_[paragraphIndex];
  if (firstRunIndex < paragraph->GetFirstRunIndex() || firstRunIndex >= paragraph->GetLastRunIndex())
    throw ArgumentOutOfRangeException("firstRunIndex");
  TextRunBase* first = runs_[firstRunIndex];
  TextRunBase* second = runs_[firstRunIndex + 1];
  if (first->Kind() != RunKind::Text || second->Kind() != RunKind::Text)
    throw ArgumentException("firstRunIndex", "only two text runs can be joined");
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<TextRunsJoinedHistoryItem>(this, paragraphIndex, firstRunIndex));
}

// The range is clamped to the document's last mark position, so that mark is never converted.
// Splitting at both ends first leaves every affected run wholly inside the range; the split at the
// start does not change positions, so end stays valid for the second split.
void PieceTable::ChangeCase(DocumentLogPosition logPosition, int32_t length, CaseConversion conversion) {
  if (logPosition < 0) throw ArgumentOutOfRangeException("logPositionStart");
  if (length <= 0) throw ArgumentOutOfRangeException("length");
  DocumentLogPosition end =
      static_cast<DocumentLogPosition>(std::min<int64_t>(static_cast<int64_t>(logPosition) + length, GetDocumentEndLogPosition()));
  if (logPosition >= end) return;
  DocumentModelUpdateScope update(*documentModel_);
  SplitRunAt(logPosition);
  SplitRunAt(end);
  RunIndex first, last;
  FindRunStartLogPosition(paragraphs_[FindParagraphIndex(logPosition)], logPosition, first);
  FindRunStartLogPosition(paragraphs_[FindParagraphIndex(end - 1)], end - 1, last);
  for (RunIndex r = first; r <= last; ++r) {
    if (runs_[r]->Kind() != RunKind::Text) continue;
    // Text shown in capitals toggles as capitals; afterwards the letters themselves carry the case,
    // so the run's own all-caps setting goes (value and use flag).
    const bool allCaps = GetMergedCharacterFormatting(r).GetAllCaps();
    documentModel_->History().Execute(
        std::make_unique<TextRunChangeCaseHistoryItem>(this, r, conversion, allCaps));
    CharacterProperties properties = GetRunCharacterProperties(r);
    if (properties.GetUseAllCaps()) {
      properties.BeginUpdate();
      properties.SetAllCaps(false);
      CharacterFormattingOptions mask;
      mask.Set(CharacterFormattingOption::UseAllCaps, true);
      properties.ResetUse(mask);
      properties.EndUpdate();
    }
  }
}

// Builds a field at the position from five pieces in order: a code start mark, the code text, a
// code end mark, the result text and a result end mark, each inserted through history at r with r
// advancing after each. Example: empty code and result give marks at r, r+1 and r+2, so the code
// is {r, r+1} and the result end r+2. The return value is the new field's index.
int32_t PieceTable::CreateField(DocumentLogPosition logPosition, std::u16string_view code, std::u16string_view result) {
  ValidateInsertPosition(*this, logPosition);
  ValidateInlineText(code);
  ValidateInlineText(result);
  DocumentModelUpdateScope update(*documentModel_);
  auto& history = documentModel_->History();
  SplitRunAt(logPosition);
  ParagraphIndex p = FindParagraphIndex(logPosition);
  RunIndex r;
  FindRunStartLogPosition(paragraphs_[p], logPosition, r);
  // Only puts the mark character in the buffer and returns its index; the history item that
  // follows builds the run over it.
  auto appendMark = [&](char16_t ch) {
    int32_t start = textBuffer_.Length();
    textBuffer_.Append(ch);
    return start;
  };
  auto appendText = [&](std::u16string_view text) {
    int32_t start = textBuffer_.Length();
    textBuffer_.Append(text);
    history.Execute(std::make_unique<TextRunInsertedHistoryItem>(this, p, r, start, static_cast<int32_t>(text.size())));
    ++r;
  };
  RunIndex codeStart = r;
  history.Execute(std::make_unique<MarkRunInsertedHistoryItem<FieldCodeStartRun>>(
      this, p, r++, appendMark(Characters::FieldCodeStartRun)));
  if (!code.empty()) appendText(code);
  RunIndex codeEnd = r;
  history.Execute(std::make_unique<MarkRunInsertedHistoryItem<FieldCodeEndRun>>(
      this, p, r++, appendMark(Characters::FieldCodeEndRun)));
  if (!result.empty()) appendText(result);
  RunIndex resultEnd = r;
  history.Execute(std::make_unique<MarkRunInsertedHistoryItem<FieldResultEndRun>>(
      this, p, r++, appendMark(Characters::FieldResultEndRun)));
  // The field is added after its mark runs exist, because AddFieldHistoryItem is given their run
  // indices.
  auto* item = history.Execute(std::make_unique<AddFieldHistoryItem>(this, codeStart, codeEnd, resultEnd));
  // The whole paragraph is reported as changed, since several runs were added to it.
  ApplyChanges(DocumentModelChangeType::InsertText, paragraphs_[p]->GetFirstRunIndex(),
               paragraphs_[p]->GetLastRunIndex());
  return item->FieldIndex();
}

// start and start + length may reach one past the document end, so a bookmark can cover the last
// mark. The name goes through the document model's validation first, and the duplicate check uses
// the validated name.
Bookmark* PieceTable::CreateBookmark(DocumentLogPosition start, int32_t length, std::u16string_view name) {
  if (start < 0 || start > GetDocumentEndLogPosition() + 1) throw ArgumentOutOfRangeException("start");
  if (length < 0 || static_cast<int64_t>(start) + length > GetDocumentEndLogPosition() + 1)
    throw ArgumentOutOfRangeException("length");
  if (name.empty()) throw ArgumentException("name", "a bookmark needs a name");
  std::u16string validName = documentModel_->ValidateBookmarkName(this, name);
  if (bookmarks_.FindByName(validName)) throw ArgumentException("name", "a bookmark of that name exists");
  DocumentModelUpdateScope update(*documentModel_);
  auto* item = documentModel_->History().Execute(
      std::make_unique<InsertBookmarkHistoryItem>(this, start, start + length, std::move(validName)));
  return item->GetBookmark();
}

void PieceTable::DeleteBookmark(Bookmark* bookmark) {
  // A bookmark from another table, or one already removed, throws before anything is recorded.
  if (bookmarks_.IndexOf(bookmark) < 0) throw ArgumentException("bookmark", "not a bookmark of this piece table");
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<DeleteBookmarkHistoryItem>(this, bookmark));
}

// ---------------------------------------------------------------------------------------------
// Importer editing

void PieceTable::InsertTextCore(InputPosition& position, std::u16string_view text) {
  // Importer path with no history: the text goes to the buffer end and is placed like any other
  // buffer text.
  if (text.empty()) return;
  const int32_t start = textBuffer_.Length();
  textBuffer_.Append(text);
  InsertBufferTextCore(position, start, static_cast<int32_t>(text.size()));
}

// The text must already be in the buffer at bufferStart. When the run before the position ends
// exactly at bufferStart with the same formatting, that run grows in place and only positions
// after this paragraph move; otherwise a new run with the position's formatting is inserted.
// Either way position.logPosition moves past the text.
void PieceTable::InsertBufferTextCore(InputPosition& position, int32_t bufferStart, int32_t length) {
  if (length <= 0) return;
  if (bufferStart < 0 || static_cast<int64_t>(bufferStart) + length > textBuffer_.Length())
    throw ArgumentOutOfRangeException("bufferStart");
  ParagraphIndex p = position.paragraphIndex;
  Paragraph* paragraph = paragraphs_[p];
  RunIndex r = InputRunIndex(paragraph, p, position.logPosition);
  // Consecutive text with the same formatting extends the previous run: it is contiguous in the
  // buffer, so loading does not leave one run per chunk the reader happened to deliver.
  if (r > paragraph->GetFirstRunIndex()) {
    TextRunBase* before = runs_[r - 1];
    if (ExtendsRun(*before, position, bufferStart)) {
      before->SetLength(before->GetLength() + length);
      paragraph->SetLength(paragraph->Length() + length);
      paragraphs_.RecalcParagraphsPositions(p + 1, paragraphs_.Count() - 1, 0, length);
      documentModel_->StructureListener().OnRunMerged(this, p, r - 1, length);
      position.logPosition += length;
      return;
    }
  }
  auto run = std::make_unique<TextRun>(nullptr, bufferStart, length);
  run->SetCharacterPropertiesIndex(position.characterPropertiesIndex);
  run->SetCharacterStyleIndex(position.characterStyleIndex);
  InsertRunAt(paragraph, p, r, std::move(run), 0);
  position.logPosition += length;
}

// The run index an input position inserts at, splitting the run it falls inside.
RunIndex PieceTable::InputRunIndex(Paragraph* paragraph, ParagraphIndex paragraphIndex,
                                   DocumentLogPosition logPosition) {
  // At the paragraph end, the insertion goes before the mark, so the mark's index is returned.
  // Inside a run, the run is split with SplitTextRunCore, without history, and the index of the
  // tail is returned. Example: a run at 10 of length 5 and position 12 split at offset 2,
  // returning r + 1.
  if (logPosition == paragraph->GetEndLogPosition()) return paragraph->GetLastRunIndex();
  RunIndex r;
  DocumentLogPosition runStart = FindRunStartLogPosition(paragraph, logPosition, r);
  if (r < 0) throw ArgumentOutOfRangeException("logPosition");
  if (runStart != logPosition) {
    SplitTextRunCore(paragraphIndex, r, logPosition - runStart);
    ++r;
  }
  return r;
}

// Puts the single character at the buffer end and inserts a one-character run of RunType over it.
template <typename RunType>
RunIndex PieceTable::InsertSpecialRunAtInput(InputPosition& position, char16_t ch) {
  const int32_t start = textBuffer_.Length();
  textBuffer_.Append(ch);
  return InsertSpecialRunAtInput<RunType>(position, start);
}

// Inserts a one-character run of RunType over a character already in the buffer, with the
// position's formatting, and returns its run index; the position moves on by one.
template <typename RunType>
RunIndex PieceTable::InsertSpecialRunAtInput(InputPosition& position, int32_t bufferIndex) {
  ParagraphIndex p = position.paragraphIndex;
  Paragraph* paragraph = paragraphs_[p];
  RunIndex r = InputRunIndex(paragraph, p, position.logPosition);
  auto run = std::make_unique<RunType>(nullptr, bufferIndex, 1);
  run->SetCharacterPropertiesIndex(position.characterPropertiesIndex);
  run->SetCharacterStyleIndex(position.characterStyleIndex);
  InsertRunAt(paragraph, p, r, std::move(run), 0);
  position.logPosition += 1;
  return r;
}

void PieceTable::InsertParagraphCore(InputPosition& position) {
  // The new mark run closes the text before it: SplitParagraphCore makes that text a paragraph at
  // position.paragraphIndex, and the rest, where the input continues, moves to the next index.
  RunIndex mark = InsertSpecialRunAtInput<ParagraphRun>(position, Characters::ParagraphMark);
  SplitParagraphCore(position.paragraphIndex, mark, 0);
  ++position.paragraphIndex;
}

// Same as a paragraph break, but the closing run is a section run holding the section mark.
void PieceTable::InsertSectionParagraphCore(InputPosition& position) {
  RunIndex mark = InsertSpecialRunAtInput<SectionRun>(position, Characters::SectionMark);
  SplitParagraphCore(position.paragraphIndex, mark, 0);
  ++position.paragraphIndex;
}

RunIndex PieceTable::InsertFootNoteRunCore(InputPosition& position, int32_t noteIndex) {
  RunIndex r = InsertSpecialRunAtInput<FootNoteRun>(position, Characters::LayoutDependentTextMark);
  // The run at r was just built as a FootNoteRun, so the cast to its base is to the run's own
  // type.
  static_cast<FootNoteRunBase*>(runs_.At(r))->SetNoteIndex(noteIndex);
  return r;
}

RunIndex PieceTable::InsertFieldSymbolRunCore(InputPosition& position, char16_t ch) {
  return InsertSpecialRunAtInput<FieldSymbolRun>(position, ch);
}

RunIndex PieceTable::InsertLayoutDependentTextRunCore(InputPosition& position,
                                                      std::shared_ptr<const FieldResultFormatting> formatting) {
  // The formatting is attached after insertion, through the run's index, since
  // InsertSpecialRunAtInput builds the run itself.
  RunIndex r = InsertSpecialRunAtInput<LayoutDependentTextRun>(position, Characters::LayoutDependentTextMark);
  static_cast<LayoutDependentTextRun*>(runs_.At(r))->SetFieldResultFormatting(std::move(formatting));
  return r;
}

RunIndex PieceTable::InsertInlinePictureRunCore(InputPosition& position, std::shared_ptr<const ImageContent> image,
                                                float width, float height) {
  // The picture's image and original size are set on the run after it is in place.
  RunIndex r = InsertSpecialRunAtInput<InlinePictureRun>(position, Characters::ObjectMark);
  auto* run = static_cast<InlinePictureRun*>(runs_.At(r));
  run->SetImage(std::move(image));
  run->SetOriginalSize(SizeF{width, height});
  return r;
}

RunIndex PieceTable::InsertEndNoteRunCore(InputPosition& position, int32_t noteIndex) {
  RunIndex r = InsertSpecialRunAtInput<EndNoteRun>(position, Characters::LayoutDependentTextMark);
  static_cast<FootNoteRunBase*>(runs_.At(r))->SetNoteIndex(noteIndex);
  return r;
}

// The buffer index must be in range and hold a paragraph mark character, so a mark run never
// stands on other text.
void PieceTable::CheckMarkBufferIndex(int32_t markBufferIndex) const {
  if (markBufferIndex < 0 || markBufferIndex >= textBuffer_.Length())
    throw ArgumentOutOfRangeException("markBufferIndex");
  if (textBuffer_[markBufferIndex] != Characters::ParagraphMark)
    throw ArgumentException("markBufferIndex", "a paragraph mark stands on a CR");
}

// Text at `bufferStart` with the position's formatting continues `run` when it follows it in the
// buffer: the run grows instead of a new one being made.
bool PieceTable::ExtendsRun(const TextRunBase& run, const InputPosition& position, int32_t bufferStart) noexcept {
  // Only plain Text runs are extended, and only when both the character properties index and the
  // character style index match.
  return run.Kind() == RunKind::Text && run.StartIndex() + run.GetLength() == bufferStart &&
         run.CharacterPropertiesIndex() == position.characterPropertiesIndex &&
         run.CharacterStyleIndex() == position.characterStyleIndex;
}

// The mark character is already in the buffer at markBufferIndex; it is checked, then made into
// the mark run that closes the paragraph.
void PieceTable::InsertParagraphCore(InputPosition& position, int32_t markBufferIndex) {
  CheckMarkBufferIndex(markBufferIndex);
  RunIndex mark = InsertSpecialRunAtInput<ParagraphRun>(position, markBufferIndex);
  SplitParagraphCore(position.paragraphIndex, mark, 0);
  ++position.paragraphIndex;
}

// Fast path for appending text and a mark at the very end of the document. It falls back to the
// general insertion when the position is not at the last paragraph's end, when intervals are being
// notified, or for a negative length. On the fast path no later paragraph exists, so no positions
// need recalculating, and no bookmark or permission needs telling.
void PieceTable::AppendParagraphCore(InputPosition& position, int32_t textStart, int32_t textLength,
                                     int32_t markBufferIndex) {
  const ParagraphIndex p = paragraphs_.Count() - 1;
  Paragraph* last = paragraphs_[p];
  if (position.paragraphIndex != p || position.logPosition != last->GetEndLogPosition() ||
      ShouldNotifyIntervals() || textLength < 0) {
    InsertBufferTextCore(position, textStart, textLength);
    InsertParagraphCore(position, markBufferIndex);
    return;
  }
  CheckMarkBufferIndex(markBufferIndex);
  if (textLength > 0 &&
      (textStart < 0 || static_cast<int64_t>(textStart) + textLength > textBuffer_.Length()))
    throw ArgumentOutOfRangeException("textStart");
  // The loading pattern: text and a mark close the last paragraph, whose own mark (the document's
  // last) moves on into a new empty last paragraph. Everything is known, so nothing is searched
  // and every index moves once.
  documentModel_->ResetMerging();
  const RunIndex first = last->GetFirstRunIndex();
  const RunIndex finalMark = last->GetLastRunIndex();
  const DocumentLogPosition start = last->GetLogPosition();
  // The created paragraph takes the old last paragraph's runs plus the new ones, while the old
  // paragraph object keeps only the final mark and becomes the new last paragraph.
  auto created = std::make_unique<Paragraph>(this);
  Paragraph* paragraph = created.get();
  paragraph->CopyFormattingFrom(*last);
  // New runs are inserted just before the final mark, pushing it along.
  RunIndex next = finalMark;  // where the next new run goes
  if (textLength > 0) {
    // A paragraph whose only run is its mark has no run to extend.
    TextRunBase* before = next > first ? runs_[next - 1] : nullptr;
    if (before && ExtendsRun(*before, position, textStart)) {
      before->SetLength(before->GetLength() + textLength);
      documentModel_->StructureListener().OnRunMerged(this, p, next - 1, textLength);
    } else {
      auto run = std::make_unique<TextRun>(nullptr, textStart, textLength);
      run->SetCharacterPropertiesIndex(position.characterPropertiesIndex);
      run->SetCharacterStyleIndex(position.characterStyleIndex);
      runs_.Insert(next, std::move(run));
      fields_.RunInserted(next);
      documentModel_->StructureListener().OnRunInserted(this, p, next, textLength, 0);
      ++next;
    }
  }
  auto mark = std::make_unique<ParagraphRun>(nullptr, markBufferIndex, 1);
  mark->SetCharacterPropertiesIndex(position.characterPropertiesIndex);
  mark->SetCharacterStyleIndex(position.characterStyleIndex);
  runs_.Insert(next, std::move(mark));
  fields_.RunInserted(next);
  documentModel_->StructureListener().OnRunInserted(this, p, next, 1, 0);
  const RunIndex markIndex = next;
  runs_.ForEach(first, markIndex, [&](RunIndex, TextRunBase* run) { run->SetParagraph(paragraph); });
  // Example: a last paragraph at 100 with runs 20..22 (text totalling 5, then the mark) and 4 new
  // characters gets a text run at 22 and the new mark at 23. The new paragraph has length 6 + 4 =
  // 10, since the old final mark's 1 now counts for the new mark.
  const int32_t length = last->Length() + textLength;  // the old text, the new text and the new mark
  paragraph->SetLength(length);
  TableCell* cell = myTables_->GetCell(p);
  paragraphs_.Insert(p, std::move(created), first, markIndex, start);
  last->SetLength(1);
  // Continuing the example: the final mark moves from 22 to 24, so the first index shifts by 24 -
  // 20 and the last by 24 - 22, and the paragraph moves to 100 + 10 = 110.
  paragraphs_.ShiftParagraph(last, markIndex + 1 - first, markIndex + 1 - finalMark, length);
  myTables_->OnParagraphInserted(p, cell);
  SectionIndex sectionIndex = 0;
  if (GetIsMain()) {
    sectionIndex = documentModel_->Sections().LookupSectionIndexByParagraphIndex(p + 1);
    documentModel_->Sections().ParagraphInserted(p);
  }
  InvalidateNumberingFrom(p);
  documentModel_->StructureListener().OnParagraphInserted(this, sectionIndex, p, markIndex, cell, false, p,
                                                          0);
  // The position ends at the start of the new last paragraph, ready for the next append.
  position.logPosition = start + length;
  position.paragraphIndex = p + 1;
}

RunIndex PieceTable::InsertFieldCodeStartRunCore(InputPosition& position) {
  return InsertSpecialRunAtInput<FieldCodeStartRun>(position, Characters::FieldCodeStartRun);
}
RunIndex PieceTable::InsertFieldCodeEndRunCore(InputPosition& position) {
  return InsertSpecialRunAtInput<FieldCodeEndRun>(position, Characters::FieldCodeEndRun);
}
RunIndex PieceTable::InsertFieldResultEndRunCore(InputPosition& position) {
  return InsertSpecialRunAtInput<FieldResultEndRun>(position, Characters::FieldResultEndRun);
}

// The indices must rise strictly and lie within the runs, and each must hold the mark of its kind.
// The result starts right after the code end mark, the layout CheckIntegrity expects. No history
// is recorded.
int32_t PieceTable::AddFieldCore(RunIndex codeStartRunIndex, RunIndex codeEndRunIndex, RunIndex resultEndRunIndex) {
  if (codeStartRunIndex < 0 || codeEndRunIndex <= codeStartRunIndex || resultEndRunIndex <= codeEndRunIndex ||
      resultEndRunIndex >= runs_.Count())
    throw ArgumentOutOfRangeException("codeStartRunIndex");
  if (runs_[codeStartRunIndex]->Kind() != RunKind::FieldCodeStart ||
      runs_[codeEndRunIndex]->Kind() != RunKind::FieldCodeEnd ||
      runs_[resultEndRunIndex]->Kind() != RunKind::FieldResultEnd)
    throw ArgumentException("codeStartRunIndex", "runs are not field marks");
  auto field = std::make_unique<Field>(this);
  field->Code() = {codeStartRunIndex, codeEndRunIndex};
  field->Result() = {codeEndRunIndex + 1, resultEndRunIndex};
  return InsertFieldObjectCore(std::move(field));
}

// No history, no name validation and no duplicate check: the bookmark is built and added as given.
Bookmark* PieceTable::CreateBookmarkCore(DocumentLogPosition start, DocumentLogPosition end, std::u16string name) {
  auto bookmark = std::make_unique<Bookmark>(this, start, end, std::move(name));
  Bookmark* raw = bookmark.get();
  bookmarks_.Add(std::move(bookmark));
  return raw;
}

// ---------------------------------------------------------------------------------------------
// Integrity

std::string PieceTable::CheckIntegrity() const {
  // Returns the first problem found as text, or an empty string when every check passes.
  std::string fault = paragraphs_.CheckIntegrity();
  if (!fault.empty()) return fault;
  const Paragraph* last = paragraphs_.Last();
  // The last paragraph must end at the last run, so no run is left outside every paragraph.
  if (last->GetLastRunIndex() != runs_.Count() - 1) return "run count does not match the last paragraph";
  for (ParagraphIndex p = 0; p < paragraphs_.Count(); ++p) {
    const Paragraph* paragraph = paragraphs_[p];
    int32_t length = 0;
    std::string problem;
    // Each run must point back to its paragraph, be non-empty, and be a paragraph mark exactly
    // when it is the paragraph's last run; the run lengths must add up to the paragraph length.
    runs_.ForEach(paragraph->GetFirstRunIndex(), paragraph->GetLastRunIndex(), [&](RunIndex r, TextRunBase* run) {
      if (!problem.empty()) return;
      if (run->GetParagraph() != paragraph) problem = "run " + std::to_string(r) + " has a wrong paragraph";
      if (run->GetLength() <= 0) problem = "run " + std::to_string(r) + " is empty";
      bool isLast = r == paragraph->GetLastRunIndex();
      if (run->IsParagraphMark() != isLast) problem = "paragraph mark misplaced at run " + std::to_string(r);
      length += run->GetLength();
    });
    if (!problem.empty()) return problem + " (paragraph " + std::to_string(p) + ")";
    if (length != paragraph->Length()) return "paragraph " + std::to_string(p) + " length mismatch";
  }
  for (int32_t i = 0; i < fields_.Count(); ++i) {
    const Field* f = fields_[i];
    // Fields must be ordered strictly by last run index, and each must know its own place in the
    // list.
    if (i > 0 && fields_[i - 1]->GetLastRunIndex() >= f->GetLastRunIndex()) return "fields out of order";
    if (f->Index() != i) return "field index mismatch";
    if (f->Result().start != f->Code().end + 1) return "field result does not follow its code";
    if (runs_.At(f->Code().start)->Kind() != RunKind::FieldCodeStart ||
        runs_.At(f->Code().end)->Kind() != RunKind::FieldCodeEnd ||
        runs_.At(f->Result().end)->Kind() != RunKind::FieldResultEnd)
      return "field " + std::to_string(i) + " does not sit on its marks";
  }
  if (std::string tables = myTables_->CheckIntegrity(); !tables.empty()) return tables;
  return {};
}

}  // namespace zeda

namespace zeda {

// Tables live in the table cells manager; these forward to its collection.
TableCollection& PieceTable::Tables() noexcept { return myTables_->Tables(); }
const TableCollection& PieceTable::Tables() const noexcept { return myTables_->Tables(); }

// A paragraph with no piece table, one not in the paragraph tree, or one in a table with no tables
// gives nullptr; otherwise the cell is looked up by the paragraph's index.
TableCell* Paragraph::GetCell() const {
  if (!pieceTable_ || !IsInTree() || pieceTable_->MyTables().Empty()) return nullptr;
  return pieceTable_->MyTables().GetCell(GetIndex());
}

}  // namespace zeda
