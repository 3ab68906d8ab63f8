/*
 * Undo and redo steps over a piece table: each item makes its change in RedoCore and reverses it
 * in UndoCore by calling the table's Core methods. Whatever redo takes out (runs, a paragraph, a
 * field, a bookmark) is held by the item, so undo can put the same object back. Values that the
 * change loses, such as buffer start indexes, a split offset or a paragraph's length and style,
 * are recorded at redo time for undo. Notification ids are drawn from the document history once
 * and reused on every later redo, so each change is always reported under the same id.
 */
#include "model/HistoryItems.h"

#include "model/DocumentModel.h"
#include "model/Exceptions.h"

namespace zeda {

int32_t PieceTableHistoryItem::NotificationId() {
  // Zero means no id has been drawn yet. The first call takes one from the history, and every
  // later call, redoes included, returns that same id.
  if (notificationId_ == 0) notificationId_ = pieceTable_->GetDocumentModel()->History().GetNotificationId();
  return notificationId_;
}

void TextRunInsertedHistoryItem::RedoCore() {
  // The run is created with no paragraph, over newLength_ characters of the text buffer starting
  // at startIndex_. The copy command appends those characters before executing the item, so redo
  // only points a run at them.
  auto run = std::make_unique<TextRun>(nullptr, startIndex_, newLength_);
  // Formatting is worked out for the run's paragraph and run position before the run is inserted
  // there.
  pieceTable_->InheritFormatting(*run, paragraphIndex_, runIndex_);
  pieceTable_->InsertRunCore(paragraphIndex_, runIndex_, std::move(run), NotificationId());
}

void TextRunInsertedHistoryItem::UndoCore() {
  // Undo removes the one run at the same place and reports it under the id recorded by redo.
  pieceTable_->RemoveRunsCore(paragraphIndex_, runIndex_, 1, {notificationId_});
}

void TextRunsJoinedHistoryItem::RedoCore() {
  // Both runs' buffer start indexes are recorded before the join, because the joined run keeps
  // only one of them and undo must give each half its own back.
  firstStartIndex_ = pieceTable_->Runs().At(runIndex_)->StartIndex();
  secondStartIndex_ = pieceTable_->Runs().At(runIndex_ + 1)->StartIndex();
  // The returned offset is where the first run ends inside the joined run; undo splits at that
  // offset.
  splitOffset_ = pieceTable_->JoinTextRunsCore(paragraphIndex_, runIndex_);
}

void TextRunsJoinedHistoryItem::UndoCore() {
  pieceTable_->SplitTextRunCore(paragraphIndex_, runIndex_, splitOffset_);
  // After the split, each half gets back the buffer index recorded when redo joined them.
  pieceTable_->Runs()[runIndex_]->SetStartIndex(firstStartIndex_);
  pieceTable_->Runs()[runIndex_ + 1]->SetStartIndex(secondStartIndex_);
}

void TextRunsDeletedHistoryItem::RedoCore() {
  // Ids are drawn on the first redo, one per deleted run. Later redoes find the list filled and
  // report each run under the same id.
  if (notificationIds_.empty()) {
    auto& history = pieceTable_->GetDocumentModel()->History();
    for (int32_t i = 0; i < deletedRunCount_; ++i) notificationIds_.push_back(history.GetNotificationId());
  }
  // The removed runs are held by the item, so undo can reinsert these very objects.
  removed_ = pieceTable_->RemoveRunsCore(paragraphIndex_, firstRunIndex_, deletedRunCount_, notificationIds_);
}

// Reinsertion uses the removed runs that the last redo recorded.
void TextRunsDeletedHistoryItem::UndoCore() { pieceTable_->ReinsertRunsCore(removed_); }

void ParagraphInsertedHistoryItem::RedoCore() {
  // The paragraph mark is a run of its own, over the single mark character already in the buffer
  // at startIndex_.
  auto mark = std::make_unique<ParagraphRun>(nullptr, startIndex_);
  // The mark either takes the formatting found at its position or takes the indexes given to the
  // item. The copy command passes false here, so the translated source formatting is used.
  if (inheritFormatting_) {
    pieceTable_->InheritFormatting(*mark, paragraphIndex_, markRunIndex_);
  } else {
    mark->SetCharacterPropertiesIndex(characterPropertiesIndex_);
    mark->SetCharacterStyleIndex(characterStyleIndex_);
  }
  // One id serves both the mark insertion and the paragraph split, and undo reverses both under
  // that id.
  int32_t id = NotificationId();
  pieceTable_->InsertRunCore(paragraphIndex_, markRunIndex_, std::move(mark), id);
  // paragraph_ is handed over to the table. After an undo it holds the paragraph that undo took
  // out, so the same object comes back.
  pieceTable_->SplitParagraphCore(paragraphIndex_, markRunIndex_, id, std::move(paragraph_));
}

void ParagraphInsertedHistoryItem::UndoCore() {
  // Undo reverses the steps in the opposite order: the paragraphs are joined again first, then the
  // mark run is removed.
  paragraph_ = pieceTable_->UnsplitParagraphCore(paragraphIndex_, notificationId_);
  pieceTable_->RemoveRunsCore(paragraphIndex_, markRunIndex_, 1, {notificationId_});
}

void MergeParagraphsHistoryItem::RedoCore() {
  // The first paragraph's length, style and properties, and the second paragraph's first run, are
  // read before the merge changes them. Unmerge needs these values to rebuild the split.
  Paragraph* start = pieceTable_->Paragraphs()[startParagraph_];
  startParagraphLength_ = start->Length();
  startStyleIndex_ = start->ParagraphStyleIndex();
  startPropertiesIndex_ = start->ParagraphPropertiesIndex();
  endFirstRunIndex_ = pieceTable_->Paragraphs()[startParagraph_ + 1]->GetFirstRunIndex();
  // The second paragraph object comes back from the merge and is held until undo.
  endParagraph_ = pieceTable_->MergeParagraphsCore(startParagraph_, useFirstParagraphStyle_, NotificationId());
}

void MergeParagraphsHistoryItem::UndoCore() {
  Paragraph* start = pieceTable_->Paragraphs()[startParagraph_];
  // Style and properties are restored before unmerging, because the merge may have changed them.
  start->SetParagraphStyleIndex(startStyleIndex_);
  start->SetParagraphPropertiesIndex(startPropertiesIndex_);
  pieceTable_->UnmergeParagraphsCore(startParagraph_, std::move(endParagraph_), endFirstRunIndex_,
                                     startParagraphLength_, notificationId_);
}

void AddFieldHistoryItem::RedoCore() {
  // The first redo builds the field from run indexes. After an undo, the field object that undo
  // removed is reinserted instead.
  if (!field_) {
    fieldIndex_ = pieceTable_->AddFieldCore(codeStart_, codeEnd_, resultEnd_);
    return;
  }
  fieldIndex_ = pieceTable_->InsertFieldObjectCore(std::move(field_));
}

void AddFieldHistoryItem::UndoCore() { field_ = pieceTable_->RemoveFieldCore(fieldIndex_); }

void RemoveFieldHistoryItem::RedoCore() {
  // Hyperlink data is kept per field index in the table's HyperlinkInfos, so a copy of it is taken
  // before the field goes.
  if (const HyperlinkInfo* info = pieceTable_->GetHyperlinkInfo(fieldIndex_))
    hyperlink_ = std::make_unique<HyperlinkInfo>(*info);
  field_ = pieceTable_->RemoveFieldCore(fieldIndex_);
}

void RemoveFieldHistoryItem::UndoCore() {
  int32_t index = pieceTable_->InsertFieldObjectCore(std::move(field_));
  // The field must land at its old index, because the saved hyperlink is added under that index.
  // Any other outcome means history and document disagree.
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
  // The first redo creates the bookmark. The pointer is kept so that undo can find it by identity.
  bookmark_ = pieceTable_->CreateBookmarkCore(start_, end_, name_);
}

void InsertBookmarkHistoryItem::UndoCore() {
  auto& bookmarks = pieceTable_->Bookmarks();
  // The bookmark is found by object, not by name or position. A missing one throws, since history
  // and document no longer agree.
  int32_t index = bookmarks.IndexOf(bookmark_);
  if (index < 0) throw InternalException("inserted bookmark is gone");
  // Extract hands ownership to the item until redo adds the bookmark back.
  removed_ = bookmarks.Extract(index);
}

void DeleteBookmarkHistoryItem::RedoCore() {
  auto& bookmarks = pieceTable_->Bookmarks();
  // The bookmark is looked up by object, as in the undo of an insertion.
  int32_t index = bookmarks.IndexOf(bookmark_);
  if (index < 0) throw InternalException("bookmark to delete is gone");
  // The item owns the extracted bookmark until undo adds it back.
  removed_ = bookmarks.Extract(index);
}

void DeleteBookmarkHistoryItem::UndoCore() {
  // The interval is updated before the bookmark goes back into the collection.
  removed_->UpdateInterval();
  pieceTable_->Bookmarks().Add(std::move(removed_));
}

}  // namespace zeda
