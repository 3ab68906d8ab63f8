// Positions in a piece table, and anchors that keep a position valid across structural changes.
#pragma once

#include <cstdint>
#include <vector>

#include "model/text/StructureListener.h"
#include "model/core/Types.h"

namespace zeda {

class PieceTable;

// A log position together with the paragraph and run that contain it. Positions compare by log
// position alone.
struct DocumentModelPosition {
  DocumentLogPosition logPosition = InvalidLogPosition;
  ParagraphIndex paragraphIndex = 0;
  PieceTable* pieceTable = nullptr;
  RunIndex runIndex = 0;
  DocumentLogPosition runStartLogPosition = 0;

  DocumentModelPosition() = default;
  explicit DocumentModelPosition(PieceTable* table) : logPosition(0), pieceTable(table) {}

  bool IsValid() const noexcept { return logPosition != InvalidLogPosition; }
  int32_t GetRunOffset() const noexcept { return logPosition - runStartLogPosition; }
  // Log position just after the run; the maximum position yields MaxLogPosition.
  DocumentLogPosition GetRunEndLogPosition() const;

  static DocumentModelPosition Invalid() { return {}; }
  static DocumentModelPosition MaxValue();
  static DocumentModelPosition FromParagraphStart(PieceTable* pieceTable, ParagraphIndex paragraphIndex);
  // At the paragraph mark.
  static DocumentModelPosition FromParagraphEnd(PieceTable* pieceTable, ParagraphIndex paragraphIndex);
  static DocumentModelPosition FromRunStart(PieceTable* pieceTable, RunIndex runIndex);
  // Just after the run: the next run, and the next paragraph when the run ended its paragraph.
  static DocumentModelPosition FromRunEnd(PieceTable* pieceTable, RunIndex runIndex);
  static DocumentModelPosition FromDocumentEnd(PieceTable* pieceTable);
  static DocumentModelPosition FromLogPosition(PieceTable* pieceTable, DocumentLogPosition logPosition);

  void SetRunStart(RunIndex runIndex);
  void SetRunEnd(RunIndex runIndex);
  void SetParagraphStart(ParagraphIndex paragraphIndex);
  void SetParagraphEnd(ParagraphIndex paragraphIndex);
  // Recomputes paragraph, run and run start from the log position.
  void Update();
  void MoveForward();
  void MoveBackward();

  friend bool operator==(const DocumentModelPosition& a, const DocumentModelPosition& b) noexcept {
    return a.logPosition == b.logPosition;
  }
  friend auto operator<=>(const DocumentModelPosition& a, const DocumentModelPosition& b) noexcept {
    return a.logPosition <=> b.logPosition;
  }
  // All five fields equal; for tests of anchors.
  bool SameAs(const DocumentModelPosition& other) const noexcept {
    return logPosition == other.logPosition && paragraphIndex == other.paragraphIndex &&
           pieceTable == other.pieceTable && runIndex == other.runIndex &&
           runStartLogPosition == other.runStartLogPosition;
  }
};

// The interval record of bookmarks, permissions and selections.
struct RunInfo {
  DocumentModelPosition start;
  DocumentModelPosition end;
};

// Adjusts a position to one structural change. Shared by anchors and document intervals, so they
// agree on what "an insertion exactly at this position" does. `keepAtInsertion` is true when the
// change's history id is among the owner's "not change" ids.
namespace PositionUpdater {
void RunInserted(DocumentModelPosition& pos, RunIndex newRunIndex, int32_t length, bool keepAtInsertion);
void RunRemoved(DocumentModelPosition& pos, RunIndex runIndex, int32_t length);
void RunSplit(DocumentModelPosition& pos, RunIndex runIndex, int32_t splitOffset);
void RunJoined(DocumentModelPosition& pos, RunIndex joinedRunIndex, int32_t splitOffset);
void RunMerged(DocumentModelPosition& pos, RunIndex runIndex, int32_t delta, bool keepAtInsertion);
void RunUnmerged(DocumentModelPosition& pos, RunIndex runIndex, int32_t delta);
void ParagraphInserted(DocumentModelPosition& pos, ParagraphIndex paragraphIndex, RunIndex markRunIndex);
void ParagraphRemoved(DocumentModelPosition& pos, ParagraphIndex paragraphIndex);
void ParagraphMerged(DocumentModelPosition& pos, ParagraphIndex paragraphIndex);
}  // namespace PositionUpdater

// Keeps one position current. It reacts only to notifications for its own piece table.
class DocumentModelPositionAnchor : public DocumentModelStructureChangedListenerBase {
 public:
  explicit DocumentModelPositionAnchor(const DocumentModelPosition& pos) : pos_(pos) {}

  const DocumentModelPosition& Position() const noexcept { return pos_; }
  void SetPosition(const DocumentModelPosition& pos) { pos_ = pos; }
  bool PositionChanged() const noexcept { return positionChanged_; }
  void ResetPositionChanged() noexcept { positionChanged_ = false; }
  // History notification ids whose insertions exactly at this position must not move it.
  std::vector<int32_t>& NotChangeNotificationIds() noexcept { return notChangeNotificationIds_; }

  void OnParagraphInserted(PieceTable* pieceTable, SectionIndex, ParagraphIndex paragraphIndex, RunIndex runIndex,
                           TableCell*, bool, ParagraphIndex, int32_t historyNotificationId) override;
  void OnParagraphRemoved(PieceTable* pieceTable, SectionIndex, ParagraphIndex paragraphIndex, RunIndex,
                          int32_t) override;
  void OnParagraphMerged(PieceTable* pieceTable, SectionIndex, ParagraphIndex paragraphIndex, RunIndex,
                         int32_t) override;
  void OnRunInserted(PieceTable* pieceTable, ParagraphIndex, RunIndex newRunIndex, int32_t length,
                     int32_t historyNotificationId) override;
  void OnRunRemoved(PieceTable* pieceTable, ParagraphIndex, RunIndex runIndex, int32_t length, int32_t) override;
  void OnRunSplit(PieceTable* pieceTable, ParagraphIndex, RunIndex runIndex, int32_t splitOffset) override;
  void OnRunJoined(PieceTable* pieceTable, ParagraphIndex, RunIndex joinedRunIndex, int32_t splitOffset,
                   int32_t) override;
  void OnRunMerged(PieceTable* pieceTable, ParagraphIndex, RunIndex runIndex, int32_t delta) override;
  void OnRunUnmerged(PieceTable* pieceTable, ParagraphIndex, RunIndex runIndex, int32_t delta) override;

  bool Keeps(int32_t historyNotificationId) const noexcept;

 private:
  void Changed(const DocumentModelPosition& before);

  DocumentModelPosition pos_;
  bool positionChanged_ = false;
  std::vector<int32_t> notChangeNotificationIds_;
};

// An anchor carrying user data.
class CustomMark : public DocumentModelPositionAnchor {
 public:
  CustomMark(const DocumentModelPosition& pos, void* userData) : DocumentModelPositionAnchor(pos), userData_(userData) {}
  void* UserData() const noexcept { return userData_; }

 private:
  void* userData_;
};

}  // namespace zeda
