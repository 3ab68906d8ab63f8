// The primitive history items: each does and undoes one structural change of a piece table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/document/DocumentModel.h"
#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/history/History.h"
#include "model/text/PieceTable.h"
#include "model/tables/TableCellsManager.h"

namespace zeda {

class PieceTableHistoryItem : public HistoryItem {
 public:
  using HistoryItem::HistoryItem;

 protected:
  // Taken from the history the first time the item runs and reused on every redo, so anchors that
  // recorded it behave the same each time.
  int32_t NotificationId();
  int32_t notificationId_ = 0;
};

// A text run over buffer text already appended, formatted like its neighbour (or, when copied
// from elsewhere, with the formatting given). It becomes the last inserted run, which typing extends.
class TextRunInsertedHistoryItem : public PieceTableHistoryItem {
 public:
  TextRunInsertedHistoryItem(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex runIndex,
                             int32_t startIndex, int32_t length, bool forceVisible = false)
      : PieceTableHistoryItem(pieceTable), paragraphIndex_(paragraphIndex), runIndex_(runIndex),
        startIndex_(startIndex), newLength_(length), forceVisible_(forceVisible) {}
  void SetFormatting(int32_t characterPropertiesIndex, int32_t characterStyleIndex) {
    hasFormatting_ = true;
    characterPropertiesIndex_ = characterPropertiesIndex;
    characterStyleIndex_ = characterStyleIndex;
  }
  int32_t NewLength() const noexcept { return newLength_; }
  // Typing on at the run's end lengthens the item with the run.
  void ChangeLength(int32_t delta) noexcept { newLength_ += delta; }

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  ParagraphIndex paragraphIndex_;
  RunIndex runIndex_;
  int32_t startIndex_;
  int32_t newLength_;
  bool forceVisible_;
  bool hasFormatting_ = false;
  int32_t characterPropertiesIndex_ = 0;
  int32_t characterStyleIndex_ = 0;
};

// Typed text appended to the last inserted run: the run and its inserted-run item grow together,
// so one undo of that item removes everything typed.
class TextRunAppendTextHistoryItem : public PieceTableHistoryItem {
 public:
  TextRunAppendTextHistoryItem(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex runIndex,
                               DocumentLogPosition logPosition, int32_t textLength,
                               TextRunInsertedHistoryItem* insertedItem)
      : PieceTableHistoryItem(pieceTable), paragraphIndex_(paragraphIndex), runIndex_(runIndex),
        logPosition_(logPosition), textLength_(textLength), insertedItem_(insertedItem) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  ParagraphIndex paragraphIndex_;
  RunIndex runIndex_;
  DocumentLogPosition logPosition_;
  int32_t textLength_;
  TextRunInsertedHistoryItem* insertedItem_;
};

// Any special run copied from a prototype (pictures, custom objects, notes, anchors, field marks
// from another document): the prototype is cloned over the new buffer character.
class RunObjectInsertedHistoryItem : public PieceTableHistoryItem {
 public:
  RunObjectInsertedHistoryItem(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex runIndex,
                               std::unique_ptr<TextRunBase> prototype)
      : PieceTableHistoryItem(pieceTable), paragraphIndex_(paragraphIndex), runIndex_(runIndex),
        prototype_(std::move(prototype)) {}

 protected:
  void RedoCore() override {
    pieceTable_->GetDocumentModel()->ResetMerging();
    pieceTable_->InsertRunCore(paragraphIndex_, runIndex_,
                               prototype_->Clone(nullptr, prototype_->StartIndex(), prototype_->GetLength()),
                               NotificationId());
  }
  void UndoCore() override { pieceTable_->RemoveRunsCore(paragraphIndex_, runIndex_, 1, {notificationId_}); }

 private:
  ParagraphIndex paragraphIndex_;
  RunIndex runIndex_;
  std::unique_ptr<TextRunBase> prototype_;
};

// A special run of length 1 (field marks, separators, note and layout-dependent runs).
template <typename RunType>
class MarkRunInsertedHistoryItem : public PieceTableHistoryItem {
 public:
  MarkRunInsertedHistoryItem(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex runIndex,
                             int32_t startIndex)
      : PieceTableHistoryItem(pieceTable), paragraphIndex_(paragraphIndex), runIndex_(runIndex),
        startIndex_(startIndex) {}

 protected:
  void RedoCore() override {
    auto run = std::make_unique<RunType>(nullptr, startIndex_, 1);
    pieceTable_->InheritFormatting(*run, paragraphIndex_, runIndex_);
    pieceTable_->InsertRunCore(paragraphIndex_, runIndex_, std::move(run), NotificationId());
  }
  void UndoCore() override {
    pieceTable_->RemoveRunsCore(paragraphIndex_, runIndex_, 1, {notificationId_});
  }

 private:
  ParagraphIndex paragraphIndex_;
  RunIndex runIndex_;
  int32_t startIndex_;
};

class TextRunSplitHistoryItem : public PieceTableHistoryItem {
 public:
  TextRunSplitHistoryItem(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t splitOffset)
      : PieceTableHistoryItem(pieceTable), paragraphIndex_(paragraphIndex), runIndex_(runIndex),
        splitOffset_(splitOffset) {}
  bool NeedStoreSelection() const override { return false; }

 protected:
  void RedoCore() override { pieceTable_->SplitTextRunCore(paragraphIndex_, runIndex_, splitOffset_); }
  void UndoCore() override { pieceTable_->JoinTextRunsCore(paragraphIndex_, runIndex_); }

 private:
  ParagraphIndex paragraphIndex_;
  RunIndex runIndex_;
  int32_t splitOffset_;
};

class TextRunsJoinedHistoryItem : public PieceTableHistoryItem {
 public:
  TextRunsJoinedHistoryItem(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex runIndex)
      : PieceTableHistoryItem(pieceTable), paragraphIndex_(paragraphIndex), runIndex_(runIndex) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  ParagraphIndex paragraphIndex_;
  RunIndex runIndex_;
  int32_t splitOffset_ = 0;
  int32_t firstStartIndex_ = 0;
  int32_t secondStartIndex_ = 0;
  int32_t secondCharacterPropertiesIndex_ = 0;
  int32_t secondCharacterStyleIndex_ = 0;
};

// Removes runs of one paragraph. Bookmark and permission ends that the removal collapses are put
// back on undo from the positions they had before the first removal.
class TextRunsDeletedHistoryItem : public PieceTableHistoryItem {
 public:
  TextRunsDeletedHistoryItem(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex firstRunIndex,
                             int32_t deletedRunCount)
      : PieceTableHistoryItem(pieceTable), paragraphIndex_(paragraphIndex), firstRunIndex_(firstRunIndex),
        deletedRunCount_(deletedRunCount) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  ParagraphIndex paragraphIndex_;
  RunIndex firstRunIndex_;
  int32_t deletedRunCount_;
  std::vector<int32_t> notificationIds_;
  RemovedRuns removed_;
  struct IntervalEnds {
    BookmarkBase* interval;
    DocumentLogPosition start;
    DocumentLogPosition end;
  };
  std::vector<IntervalEnds> touchedIntervals_;
  bool intervalsRecorded_ = false;
};

// Inserts a paragraph mark at a run index and splits the paragraph before it.
class ParagraphInsertedHistoryItem : public PieceTableHistoryItem {
 public:
  ParagraphInsertedHistoryItem(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex markRunIndex,
                               int32_t startIndex, int32_t characterPropertiesIndex, int32_t characterStyleIndex,
                               bool inheritFormatting, bool sectionMark = false)
      : PieceTableHistoryItem(pieceTable), paragraphIndex_(paragraphIndex), markRunIndex_(markRunIndex),
        startIndex_(startIndex), characterPropertiesIndex_(characterPropertiesIndex),
        characterStyleIndex_(characterStyleIndex), inheritFormatting_(inheritFormatting), sectionMark_(sectionMark) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  ParagraphIndex paragraphIndex_;
  RunIndex markRunIndex_;
  int32_t startIndex_;
  int32_t characterPropertiesIndex_;
  int32_t characterStyleIndex_;
  bool inheritFormatting_;
  bool sectionMark_;  // the mark also ends a section
  std::unique_ptr<Paragraph> paragraph_;  // kept between undo and redo
};

// Moves the runs of the next paragraph into this one (whose mark is already gone).
class MergeParagraphsHistoryItem : public PieceTableHistoryItem {
 public:
  MergeParagraphsHistoryItem(PieceTable* pieceTable, ParagraphIndex startParagraphIndex, bool useFirstParagraphStyle)
      : PieceTableHistoryItem(pieceTable), startParagraph_(startParagraphIndex),
        useFirstParagraphStyle_(useFirstParagraphStyle) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  ParagraphIndex startParagraph_;
  bool useFirstParagraphStyle_;
  RunIndex endFirstRunIndex_ = 0;
  int32_t startParagraphLength_ = 0;
  std::unique_ptr<Paragraph> endParagraph_;
  Paragraph::FormattingState startFormatting_;
};

// Gives a paragraph every paragraph-level formatting index of another state at once.
class ParagraphFormattingStateHistoryItem : public PieceTableHistoryItem {
 public:
  ParagraphFormattingStateHistoryItem(PieceTable* pieceTable, ParagraphIndex paragraphIndex,
                                      const Paragraph::FormattingState& state)
      : PieceTableHistoryItem(pieceTable), paragraphIndex_(paragraphIndex), newState_(state) {}

 protected:
  void RedoCore() override {
    oldState_ = pieceTable_->Paragraphs()[paragraphIndex_]->GetFormattingState();
    Apply(newState_);
  }
  void UndoCore() override { Apply(oldState_); }

 private:
  // Style, list and properties may all change: the paragraph's layout and its runs' look.
  void Apply(const Paragraph::FormattingState& state) {
    Paragraph* paragraph = pieceTable_->Paragraphs()[paragraphIndex_];
    paragraph->SetFormattingState(state);
    pieceTable_->ApplyChangesCore(ChangeActionsFor(ParagraphFormattingChangeType::BatchUpdate) |
                                      ChangeActionsFor(CharacterFormattingChangeType::BatchUpdate),
                                  paragraph->GetFirstRunIndex(), paragraph->GetLastRunIndex());
  }

  ParagraphIndex paragraphIndex_;
  Paragraph::FormattingState newState_;
  Paragraph::FormattingState oldState_;
};

// Removes a paragraph whose runs are already gone.
class ParagraphsDeletedHistoryItem : public PieceTableHistoryItem {
 public:
  ParagraphsDeletedHistoryItem(PieceTable* pieceTable, ParagraphIndex paragraphIndex)
      : PieceTableHistoryItem(pieceTable), paragraphIndex_(paragraphIndex) {}

 protected:
  void RedoCore() override {
    // Which cell the paragraph was in cannot be told from its neighbours afterwards (it may have
    // ended a cell or stood just before a table).
    cell_ = pieceTable_->MyTables().GetCell(paragraphIndex_);
    paragraph_ = pieceTable_->RemoveParagraphCore(paragraphIndex_, NotificationId());
  }
  void UndoCore() override {
    pieceTable_->InsertEmptyParagraphCore(paragraphIndex_, std::move(paragraph_), notificationId_, cell_);
  }

 private:
  ParagraphIndex paragraphIndex_;
  std::unique_ptr<Paragraph> paragraph_;
  TableCell* cell_ = nullptr;
};

class AddFieldHistoryItem : public PieceTableHistoryItem {
 public:
  AddFieldHistoryItem(PieceTable* pieceTable, RunIndex codeStart, RunIndex codeEnd, RunIndex resultEnd)
      : PieceTableHistoryItem(pieceTable), codeStart_(codeStart), codeEnd_(codeEnd), resultEnd_(resultEnd) {}
  int32_t FieldIndex() const noexcept { return fieldIndex_; }

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  RunIndex codeStart_, codeEnd_, resultEnd_;
  int32_t fieldIndex_ = -1;
  std::unique_ptr<Field> field_;
};

class RemoveFieldHistoryItem : public PieceTableHistoryItem {
 public:
  RemoveFieldHistoryItem(PieceTable* pieceTable, int32_t fieldIndex)
      : PieceTableHistoryItem(pieceTable), fieldIndex_(fieldIndex) {}

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  int32_t fieldIndex_;
  std::unique_ptr<Field> field_;
  std::unique_ptr<HyperlinkInfo> hyperlink_;
};

class InsertBookmarkHistoryItem : public PieceTableHistoryItem {
 public:
  InsertBookmarkHistoryItem(PieceTable* pieceTable, DocumentLogPosition start, DocumentLogPosition end,
                            std::u16string name)
      : PieceTableHistoryItem(pieceTable), start_(start), end_(end), name_(std::move(name)) {}
  Bookmark* GetBookmark() const noexcept { return bookmark_; }
  bool NeedStoreSelection() const override { return false; }

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  DocumentLogPosition start_, end_;
  std::u16string name_;
  Bookmark* bookmark_ = nullptr;
  std::unique_ptr<Bookmark> removed_;
};

class DeleteBookmarkHistoryItem : public PieceTableHistoryItem {
 public:
  DeleteBookmarkHistoryItem(PieceTable* pieceTable, Bookmark* bookmark)
      : PieceTableHistoryItem(pieceTable), bookmark_(bookmark) {}
  bool NeedStoreSelection() const override { return false; }

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  Bookmark* bookmark_;
  std::unique_ptr<Bookmark> removed_;
  int32_t index_ = -1;  // its place among bookmarks of the same start comes back too
};

enum class CaseConversion : uint8_t { Upper, Lower, Toggle };

// Case conversion of one text run, in place in the buffer: the run keeps its length and window.
class TextRunChangeCaseHistoryItem : public PieceTableHistoryItem {
 public:
  TextRunChangeCaseHistoryItem(PieceTable* pieceTable, RunIndex runIndex, CaseConversion conversion, bool allCaps)
      : PieceTableHistoryItem(pieceTable), runIndex_(runIndex), conversion_(conversion), allCaps_(allCaps) {}
  bool NeedStoreSelection() const override { return false; }

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  RunIndex runIndex_;
  CaseConversion conversion_;
  bool allCaps_;
  std::u16string originalText_;  // taken when first executed
};

class TextRunMakeUpperCaseHistoryItem : public TextRunChangeCaseHistoryItem {
 public:
  TextRunMakeUpperCaseHistoryItem(PieceTable* pieceTable, RunIndex runIndex)
      : TextRunChangeCaseHistoryItem(pieceTable, runIndex, CaseConversion::Upper, false) {}
};
class TextRunMakeLowerCaseHistoryItem : public TextRunChangeCaseHistoryItem {
 public:
  TextRunMakeLowerCaseHistoryItem(PieceTable* pieceTable, RunIndex runIndex)
      : TextRunChangeCaseHistoryItem(pieceTable, runIndex, CaseConversion::Lower, false) {}
};
class TextRunToggleCaseHistoryItem : public TextRunChangeCaseHistoryItem {
 public:
  TextRunToggleCaseHistoryItem(PieceTable* pieceTable, RunIndex runIndex, bool allCaps)
      : TextRunChangeCaseHistoryItem(pieceTable, runIndex, CaseConversion::Toggle, allCaps) {}
};

// The converted form of one UTF-16 code unit; characters whose other case lies outside the basic
// plane, or would change the length, stay as they are.
char16_t ConvertCase(char16_t ch, CaseConversion conversion, bool allCaps);

// Removes the empty last paragraph that pasting or loading left behind.
class RemoveLastParagraphHistoryItem : public PieceTableHistoryItem {
 public:
  explicit RemoveLastParagraphHistoryItem(PieceTable* pieceTable);

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  int32_t originalParagraphCount_;
  std::vector<int32_t> notificationIds_;
  RemovedRuns removedMark_;
  std::unique_ptr<Paragraph> removedParagraph_;
};

using ParagraphRunInsertedHistoryItem = ParagraphInsertedHistoryItem;
using SimpleTextRunsDeletedHistoryItem = TextRunsDeletedHistoryItem;

}  // namespace zeda
