// Notifications of structural changes of a piece table, in the order the piece table sends them to
// its dependents. Each listener filters by piece table.
#pragma once

#include <cstdint>

#include "model/core/Types.h"

namespace zeda {

class PieceTable;
class TableCell;

// Every method is pure virtual, so an implementer must handle all thirteen notifications;
// DocumentModelStructureChangedListenerBase below supplies empty bodies for listeners that care
// about only a few.
class IDocumentModelStructureChangedListener {
 public:
  // The virtual destructor lets a listener be destroyed through a pointer to this interface.
  virtual ~IDocumentModelStructureChangedListener() = default;
  // This is the only notification that passes a table cell, a merge flag and a second paragraph
  // index next to paragraphIndex, so listeners that track cells read them here.
  virtual void OnParagraphInserted(PieceTable* pieceTable, SectionIndex sectionIndex, ParagraphIndex paragraphIndex,
                                   RunIndex runIndex, TableCell* cell, bool isParagraphMerged,
                                   ParagraphIndex actualParagraphIndex, int32_t historyNotificationId) = 0;
  virtual void OnParagraphRemoved(PieceTable* pieceTable, SectionIndex sectionIndex, ParagraphIndex paragraphIndex,
                                  RunIndex runIndex, int32_t historyNotificationId) = 0;
  virtual void OnParagraphMerged(PieceTable* pieceTable, SectionIndex sectionIndex, ParagraphIndex paragraphIndex,
                                 RunIndex runIndex, int32_t historyNotificationId) = 0;
  // Insert and remove pass the run's length together with its index, so a listener can shift its
  // own positions without asking the piece table for the run.
  virtual void OnRunInserted(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex newRunIndex,
                             int32_t length, int32_t historyNotificationId) = 0;
  virtual void OnRunRemoved(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex runIndex, int32_t length,
                            int32_t historyNotificationId) = 0;
  // Split and join carry no history notification id, unlike the paragraph and run insert and
  // remove notifications.
  virtual void OnRunSplit(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex runIndex,
                          int32_t splitOffset) = 0;
  virtual void OnRunJoined(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex joinedRunIndex,
                           int32_t splitOffset, int32_t tailRunLength) = 0;
  // Characters appended to the end of an existing run.
  virtual void OnRunMerged(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex runIndex,
                           int32_t deltaRunLength) = 0;
  // Characters taken back from the end of a run.
  virtual void OnRunUnmerged(PieceTable* pieceTable, ParagraphIndex paragraphIndex, RunIndex runIndex,
                             int32_t deltaRunLength) = 0;
  // Field notifications pass only a field index, with no paragraph or run position.
  virtual void OnFieldRemoved(PieceTable* pieceTable, int32_t fieldIndex) = 0;
  virtual void OnFieldInserted(PieceTable* pieceTable, int32_t fieldIndex) = 0;
  // Only the piece table is passed, so a listener that gathers work between the begin and end
  // calls must keep that state for each piece table itself.
  virtual void OnBeginMultipleRunSplit(PieceTable* pieceTable) = 0;
  virtual void OnEndMultipleRunSplit(PieceTable* pieceTable) = 0;
};

// A listener that ignores everything; subclasses override what they need.
class DocumentModelStructureChangedListenerBase : public IDocumentModelStructureChangedListener {
 public:
  // Each override has an empty body, so a subclass that overrides none of them receives every
  // notification and does nothing with it.
  void OnParagraphInserted(PieceTable*, SectionIndex, ParagraphIndex, RunIndex, TableCell*, bool, ParagraphIndex,
                           int32_t) override {}
  void OnParagraphRemoved(PieceTable*, SectionIndex, ParagraphIndex, RunIndex, int32_t) override {}
  void OnParagraphMerged(PieceTable*, SectionIndex, ParagraphIndex, RunIndex, int32_t) override {}
  void OnRunInserted(PieceTable*, ParagraphIndex, RunIndex, int32_t, int32_t) override {}
  void OnRunRemoved(PieceTable*, ParagraphIndex, RunIndex, int32_t, int32_t) override {}
  void OnRunSplit(PieceTable*, ParagraphIndex, RunIndex, int32_t) override {}
  void OnRunJoined(PieceTable*, ParagraphIndex, RunIndex, int32_t, int32_t) override {}
  void OnRunMerged(PieceTable*, ParagraphIndex, RunIndex, int32_t) override {}
  void OnRunUnmerged(PieceTable*, ParagraphIndex, RunIndex, int32_t) override {}
  void OnFieldRemoved(PieceTable*, int32_t) override {}
  void OnFieldInserted(PieceTable*, int32_t) override {}
  void OnBeginMultipleRunSplit(PieceTable*) override {}
  void OnEndMultipleRunSplit(PieceTable*) override {}
};

}  // namespace zeda
