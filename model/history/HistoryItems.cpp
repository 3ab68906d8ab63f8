/*
 * Performs the undo and redo steps of the piece-table history items: each RedoCore makes a change
 * through the piece table's Core methods and captures what its UndoCore needs to reverse it. Items
 * that create or remove runs and paragraphs tag the change with notification ids drawn once from
 * the document's history and reused on every repeat. The inserted-run and appended-text items
 * share the model's LastInsertedRunInfo, so that typing grows one item. Objects taken out by an
 * undo or a removal, such as fields, bookmarks and paragraphs, are kept by the item and put back
 * later. Case conversion maps single UTF-16 units through the C.UTF-8 locale.
 */
#include "model/history/HistoryItems.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include "model/document/DocumentModel.h"
#include "model/core/Exceptions.h"
#include "model/formatting/DocumentCache.h"

namespace zeda {

int32_t PieceTableHistoryItem::NotificationId() {
  // Zero means not yet assigned; the generator never returns 0, so the id is drawn on first use
  // and every later redo and undo of this item reuses it.
  if (notificationId_ == 0) notificationId_ = pieceTable_->GetDocumentModel()->History().GetNotificationId();
  return notificationId_;
}

void TextRunInsertedHistoryItem::RedoCore() {
  auto run = std::make_unique<TextRun>(nullptr, startIndex_, newLength_);
  // With stored formatting the run gets exactly those indexes; otherwise it takes them from its
  // neighbours at the insertion point.
  if (hasFormatting_) {
    run->SetCharacterPropertiesIndex(characterPropertiesIndex_);
    run->SetCharacterStyleIndex(characterStyleIndex_);
  } else {
    pieceTable_->InheritFormatting(*run, paragraphIndex_, runIndex_);
  }
  TextRunBase* raw = pieceTable_->InsertRunCore(paragraphIndex_, runIndex_, std::move(run), NotificationId());
  if (forceVisible_ && !hasFormatting_ && raw->GetHidden()) {
    // Text that must be seen does not take over its neighbour's hidden setting. An explicit "not
    // hidden" of the run's own also overrides a hiding style. Kept, so that a redo is the same.
    auto& cache = pieceTable_->GetDocumentModel()->Cache().CharacterFormattingCache();
    CharacterFormattingBase formatting = cache.GetItem(raw->CharacterPropertiesIndex());
    formatting.SetHidden(false);
    raw->SetCharacterPropertiesIndex(cache.GetItemIndex(formatting));
    SetFormatting(raw->CharacterPropertiesIndex(), raw->CharacterStyleIndex());
  }
  // The run just inserted becomes the target of typing merge; the reset first clears whatever an
  // earlier run left there.
  LastInsertedRunInfo& info = pieceTable_->GetDocumentModel()->GetLastInsertedRunInfo();
  info.Reset();
  info.historyItem = this;
  info.pieceTable = pieceTable_;
  info.run = raw;
  info.runIndex = runIndex_;
}

void TextRunAppendTextHistoryItem::RedoCore() {
  pieceTable_->AppendTextToRunCore(paragraphIndex_, runIndex_, textLength_);
  // ChangeLength receives the appended length here and its negation on undo, keeping the
  // inserted-run item in step with the run's text.
  insertedItem_->ChangeLength(textLength_);
  LastInsertedRunInfo& info = pieceTable_->GetDocumentModel()->GetLastInsertedRunInfo();
  // The merge position moves only while this item's run is still the one typed last; e.g. a log
  // position of 100 and 3 characters give 103.
  if (info.historyItem == insertedItem_) info.logPosition = logPosition_ + textLength_;
}

void TextRunAppendTextHistoryItem::UndoCore() {
  pieceTable_->RemoveTextFromRunEndCore(paragraphIndex_, runIndex_, textLength_);
  insertedItem_->ChangeLength(-textLength_);
}

void TextRunInsertedHistoryItem::UndoCore() {
  // The run is removed under the same id it was inserted with.
  pieceTable_->RemoveRunsCore(paragraphIndex_, runIndex_, 1, {notificationId_});
}

void TextRunsJoinedHistoryItem::RedoCore() {
  // The first run's start, and the second run's start and formatting, are read before the join,
  // which loses them; the offset the join returns is where undo splits again.
  const TextRunBase* second = pieceTable_->Runs().At(runIndex_ + 1);
  firstStartIndex_ = pieceTable_->Runs().At(runIndex_)->StartIndex();
  secondStartIndex_ = second->StartIndex();
  secondCharacterPropertiesIndex_ = second->CharacterPropertiesIndex();
  secondCharacterStyleIndex_ = second->CharacterStyleIndex();
  splitOffset_ = pieceTable_->JoinTextRunsCore(paragraphIndex_, runIndex_);
}

void TextRunsJoinedHistoryItem::UndoCore() {
  pieceTable_->SplitTextRunCore(paragraphIndex_, runIndex_, splitOffset_);
  auto& runs = pieceTable_->Runs();
  runs[runIndex_]->SetStartIndex(firstStartIndex_);
  // The split gives the tail the joined run's formatting; the second run had its own.
  TextRunBase* second = runs[runIndex_ + 1];
  second->SetStartIndex(secondStartIndex_);
  second->SetCharacterPropertiesIndex(secondCharacterPropertiesIndex_);
  second->SetCharacterStyleIndex(secondCharacterStyleIndex_);
}

void TextRunsDeletedHistoryItem::RedoCore() {
  // One id per deleted run, drawn on the first execution and reused by every later redo.
  if (notificationIds_.empty()) {
    auto& history = pieceTable_->GetDocumentModel()->History();
    for (int32_t i = 0; i < deletedRunCount_; ++i) notificationIds_.push_back(history.GetNotificationId());
  }
  // Interval positions are captured only on the first execution and reused on redo.
  if (!intervalsRecorded_) {
    intervalsRecorded_ = true;
    DocumentLogPosition start = pieceTable_->GetRunLogPosition(firstRunIndex_);
    DocumentLogPosition end = start;
    // The end is the start plus the lengths of all deleted runs; e.g. runs of 3 and 4 characters
    // from position 10 give the span 10 to 17.
    pieceTable_->Runs().ForEach(firstRunIndex_, firstRunIndex_ + deletedRunCount_ - 1,
                                [&](RunIndex, TextRunBase* run) { end += run->GetLength(); });
    auto record = [&](BookmarkBase& b) {
      // Both bounds are inclusive, so an interval that only touches the span, such as one starting
      // at 17 in that example, is recorded too.
      auto touches = [&](DocumentLogPosition p) { return p >= start && p <= end; };
      if (touches(b.NormalizedStart()) || touches(b.NormalizedEnd()))
        touchedIntervals_.push_back({&b, b.NormalizedStart(), b.NormalizedEnd()});
    };
    pieceTable_->Bookmarks().ForEach(record);
    pieceTable_->RangePermissions().ForEach(record);
  }
  removed_ = pieceTable_->RemoveRunsCore(paragraphIndex_, firstRunIndex_, deletedRunCount_, notificationIds_);
}

void TextRunsDeletedHistoryItem::UndoCore() {
  pieceTable_->ReinsertRunsCore(removed_);
  if (touchedIntervals_.empty()) return;
  // Undo runs in strict reverse order, so the document is exactly as it was before the removal
  // and the recorded positions hold; intervals deleted meanwhile are not in their lists.
  bool anyBookmark = false, anyPermission = false;
  for (const IntervalEnds& e : touchedIntervals_) {
    // Membership is looked up by pointer in each list, so an interval deleted since the removal is
    // skipped.
    bool isBookmark = pieceTable_->Bookmarks().IndexOf(static_cast<Bookmark*>(e.interval)) >= 0;
    bool isPermission =
        !isBookmark && pieceTable_->RangePermissions().IndexOf(static_cast<RangePermission*>(e.interval)) >= 0;
    if (!isBookmark && !isPermission) continue;
    e.interval->SetInterval(e.start, e.end);
    anyBookmark |= isBookmark;
    anyPermission |= isPermission;
  }
  // Setting positions back can change the order, so each list that was touched is sorted again.
  if (anyBookmark) pieceTable_->Bookmarks().Sort();
  if (anyPermission) pieceTable_->RangePermissions().Sort();
}

void ParagraphInsertedHistoryItem::RedoCore() {
  // The paragraph mark is a section run when this item ends a section.
  std::unique_ptr<ParagraphRun> mark = sectionMark_ ? std::make_unique<SectionRun>(nullptr, startIndex_)
                                                    : std::make_unique<ParagraphRun>(nullptr, startIndex_);
  if (inheritFormatting_) {
    pieceTable_->InheritFormatting(*mark, paragraphIndex_, markRunIndex_);
  } else {
    mark->SetCharacterPropertiesIndex(characterPropertiesIndex_);
    mark->SetCharacterStyleIndex(characterStyleIndex_);
  }
  int32_t id = NotificationId();
  // The mark is inserted before the split so that the split finds it at markRunIndex_; both steps
  // use the same id.
  pieceTable_->InsertRunCore(paragraphIndex_, markRunIndex_, std::move(mark), id);
  pieceTable_->SplitParagraphCore(paragraphIndex_, markRunIndex_, id, std::move(paragraph_));
}

void ParagraphInsertedHistoryItem::UndoCore() {
  // Undo reverses the order of redo: the unsplit comes first and hands back the paragraph object
  // for the next redo, then the mark run is removed.
  paragraph_ = pieceTable_->UnsplitParagraphCore(paragraphIndex_, notificationId_);
  pieceTable_->RemoveRunsCore(paragraphIndex_, markRunIndex_, 1, {notificationId_});
}

void MergeParagraphsHistoryItem::RedoCore() {
  // The start paragraph's length and formatting and the next paragraph's first run are captured
  // before the merge, which loses them; undo needs them to rebuild the boundary.
  Paragraph* start = pieceTable_->Paragraphs()[startParagraph_];
  startParagraphLength_ = start->Length();
  startFormatting_ = start->GetFormattingState();
  endFirstRunIndex_ = pieceTable_->Paragraphs()[startParagraph_ + 1]->GetFirstRunIndex();
  endParagraph_ = pieceTable_->MergeParagraphsCore(startParagraph_, useFirstParagraphStyle_, NotificationId());
}

void MergeParagraphsHistoryItem::UndoCore() {
  // The start paragraph's formatting is restored before the paragraph is split apart again.
  pieceTable_->Paragraphs()[startParagraph_]->SetFormattingState(startFormatting_);
  pieceTable_->UnmergeParagraphsCore(startParagraph_, std::move(endParagraph_), endFirstRunIndex_,
                                     startParagraphLength_, notificationId_);
}

void AddFieldHistoryItem::RedoCore() {
  // The first execution creates the field from its positions; a redo after an undo reinserts the
  // object the undo kept.
  if (!field_) {
    fieldIndex_ = pieceTable_->AddFieldCore(codeStart_, codeEnd_, resultEnd_);
    return;
  }
  fieldIndex_ = pieceTable_->InsertFieldObjectCore(std::move(field_));
}

void AddFieldHistoryItem::UndoCore() { field_ = pieceTable_->RemoveFieldCore(fieldIndex_); }

void RemoveFieldHistoryItem::RedoCore() {
  // The hyperlink data is copied before the removal, so that undo can attach it to the restored
  // field.
  if (const HyperlinkInfo* info = pieceTable_->GetHyperlinkInfo(fieldIndex_))
    hyperlink_ = std::make_unique<HyperlinkInfo>(*info);
  field_ = pieceTable_->RemoveFieldCore(fieldIndex_);
}

void RemoveFieldHistoryItem::UndoCore() {
  int32_t index = pieceTable_->InsertFieldObjectCore(std::move(field_));
  // Hyperlink data is keyed by field index, so the field must come back at the index it was
  // removed from.
  if (index != fieldIndex_) throw InternalException("field restored at another index");
  if (hyperlink_) pieceTable_->HyperlinkInfos().Add(index, *hyperlink_);
}

void InsertBookmarkHistoryItem::RedoCore() {
  // The same object comes back on redo, so later items that refer to it stay valid.
  if (removed_) {
    removed_->UpdateInterval();
    pieceTable_->Bookmarks().Add(std::move(removed_));
    return;
  }
  bookmark_ = pieceTable_->CreateBookmarkCore(start_, end_, name_);
}

void InsertBookmarkHistoryItem::UndoCore() {
  auto& bookmarks = pieceTable_->Bookmarks();
  // The bookmark is looked up by pointer, since its index may have shifted since it was inserted.
  int32_t index = bookmarks.IndexOf(bookmark_);
  if (index < 0) throw InternalException("inserted bookmark is gone");
  removed_ = bookmarks.Extract(index);
}

void DeleteBookmarkHistoryItem::RedoCore() {
  auto& bookmarks = pieceTable_->Bookmarks();
  int32_t index = bookmarks.IndexOf(bookmark_);
  if (index < 0) throw InternalException("bookmark to delete is gone");
  // The index is remembered so that undo puts the bookmark back at the same place in the list.
  index_ = index;
  removed_ = bookmarks.Extract(index);
}

void DeleteBookmarkHistoryItem::UndoCore() {
  removed_->UpdateInterval();
  pieceTable_->Bookmarks().InsertAt(index_, std::move(removed_));
}

// ---------------------------------------------------------------------------------------------
// Case conversion

namespace {
locale_t UnicodeCaseLocale() {
  // C.UTF-8 carries the full Unicode case tables and exists on every supported system; without it
  // only ASCII letters change case.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

// A lone surrogate is half of a pair and cannot be case-converted on its own.
bool IsSurrogate(uint32_t ch) { return ch >= 0xD800 && ch <= 0xDFFF; }
}  // namespace

char16_t ConvertCase(char16_t ch, CaseConversion conversion, bool allCaps) {
  if (IsSurrogate(ch)) return ch;
  locale_t locale = UnicodeCaseLocale();
  auto upper = [&](wint_t c) -> wint_t { return locale ? towupper_l(c, locale) : (c < 0x80 ? towupper(c) : c); };
  auto lower = [&](wint_t c) -> wint_t { return locale ? towlower_l(c, locale) : (c < 0x80 ? towlower(c) : c); };
  auto isUpper = [&](wint_t c) -> bool { return locale ? iswupper_l(c, locale) : (c < 0x80 && iswupper(c)); };
  auto isLower = [&](wint_t c) -> bool { return locale ? iswlower_l(c, locale) : (c < 0x80 && iswlower(c)); };
  wint_t c = ch;
  wint_t result = c;
  switch (conversion) {
    case CaseConversion::Upper: result = upper(c); break;
    case CaseConversion::Lower: result = lower(c); break;
    case CaseConversion::Toggle:
      // Toggle turns lowercase into uppercase, except under allCaps, where lowercase stays as it
      // is; uppercase becomes lowercase, and characters without case are kept. E.g. 'a' gives 'A',
      // or stays 'a' with allCaps; 'B' gives 'b'.
      if (isLower(c))
        result = allCaps ? c : upper(c);
      else if (isUpper(c))
        result = lower(c);
      break;
  }
  // A mapping that leaves the single-unit range or lands on a surrogate cannot be stored in one
  // char16_t, so the character is kept unchanged.
  if (result > 0xFFFF || IsSurrogate(result)) return ch;
  return static_cast<char16_t>(result);
}

void TextRunChangeCaseHistoryItem::RedoCore() {
  TextRunBase* run = pieceTable_->Runs().At(runIndex_);
  auto& buffer = pieceTable_->TextBuffer();
  // The text is captured on the first redo only; every redo converts from it, so repeated redos
  // give the same result and undo can write it back.
  if (originalText_.empty()) originalText_ = buffer.GetString(run->StartIndex(), run->GetLength());
  for (int32_t i = 0; i < run->GetLength(); ++i)
    buffer.SetChar(run->StartIndex() + i, ConvertCase(originalText_[static_cast<size_t>(i)], conversion_, allCaps_));
  // The run's layout is reset and the run is redrawn, for this single run only.
  pieceTable_->ApplyChangesCore(LayoutResetActions | DocumentModelChangeAction::Redraw, runIndex_, runIndex_);
}

void TextRunChangeCaseHistoryItem::UndoCore() {
  TextRunBase* run = pieceTable_->Runs().At(runIndex_);
  auto& buffer = pieceTable_->TextBuffer();
  for (int32_t i = 0; i < run->GetLength(); ++i)
    buffer.SetChar(run->StartIndex() + i, originalText_[static_cast<size_t>(i)]);
  pieceTable_->ApplyChangesCore(LayoutResetActions | DocumentModelChangeAction::Redraw, runIndex_, runIndex_);
}

// ---------------------------------------------------------------------------------------------

RemoveLastParagraphHistoryItem::RemoveLastParagraphHistoryItem(PieceTable* pieceTable)
    : PieceTableHistoryItem(pieceTable), originalParagraphCount_(pieceTable->GetParagraphCount()) {}

void RemoveLastParagraphHistoryItem::RedoCore() {
  ParagraphIndex last = pieceTable_->GetParagraphCount() - 1;
  const Paragraph* paragraph = pieceTable_->Paragraphs()[last];
  // Only a trailing paragraph holding nothing but its mark (length 1) is removed, and only if it
  // is not the sole paragraph and the paragraph count still equals the count taken at
  // construction; anything else throws.
  if (last == 0 || paragraph->Length() != 1 || last != originalParagraphCount_ - 1)
    throw InternalException("the last paragraph is not a superfluous empty one");
  // One id serves both removals and is drawn only once.
  if (notificationIds_.empty()) notificationIds_.push_back(NotificationId());
  // The mark run goes first and then the now empty paragraph; undo inserts the paragraph back
  // before it reinserts the mark.
  removedMark_ = pieceTable_->RemoveRunsCore(last, paragraph->GetFirstRunIndex(), 1, notificationIds_);
  removedParagraph_ = pieceTable_->RemoveParagraphCore(last, notificationIds_[0]);
}

void RemoveLastParagraphHistoryItem::UndoCore() {
  ParagraphIndex last = originalParagraphCount_ - 1;
  pieceTable_->InsertEmptyParagraphCore(last, std::move(removedParagraph_), notificationIds_[0]);
  pieceTable_->ReinsertRunsCore(removedMark_);
}

}  // namespace zeda
