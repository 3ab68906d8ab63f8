#include "model/text/DocumentModelPosition.h"

#include <algorithm>

#include "model/core/Exceptions.h"
#include "model/text/PieceTable.h"

namespace zeda {

DocumentModelPosition DocumentModelPosition::MaxValue() {
  DocumentModelPosition pos;
  pos.logPosition = MaxLogPosition;
  return pos;
}

DocumentLogPosition DocumentModelPosition::GetRunEndLogPosition() const {
  if (logPosition == MaxLogPosition || !pieceTable) return MaxLogPosition;
  return runStartLogPosition + pieceTable->Runs().At(runIndex)->GetLength();
}

DocumentModelPosition DocumentModelPosition::FromParagraphStart(PieceTable* pieceTable, ParagraphIndex paragraphIndex) {
  DocumentModelPosition pos(pieceTable);
  pos.SetParagraphStart(paragraphIndex);
  return pos;
}

DocumentModelPosition DocumentModelPosition::FromParagraphEnd(PieceTable* pieceTable, ParagraphIndex paragraphIndex) {
  DocumentModelPosition pos(pieceTable);
  pos.SetParagraphEnd(paragraphIndex);
  return pos;
}

DocumentModelPosition DocumentModelPosition::FromRunStart(PieceTable* pieceTable, RunIndex runIndex) {
  DocumentModelPosition pos(pieceTable);
  pos.SetRunStart(runIndex);
  return pos;
}

DocumentModelPosition DocumentModelPosition::FromRunEnd(PieceTable* pieceTable, RunIndex runIndex) {
  DocumentModelPosition pos(pieceTable);
  pos.SetRunEnd(runIndex);
  return pos;
}

DocumentModelPosition DocumentModelPosition::FromDocumentEnd(PieceTable* pieceTable) {
  DocumentModelPosition pos(pieceTable);
  const auto& paragraphs = pieceTable->Paragraphs();
  pos.paragraphIndex = paragraphs.Count() - 1;
  pos.logPosition = pieceTable->GetDocumentEndLogPosition();
  pos.runIndex = pieceTable->Runs().Count() - 1;
  pos.runStartLogPosition = pos.logPosition;
  return pos;
}

DocumentModelPosition DocumentModelPosition::FromLogPosition(PieceTable* pieceTable, DocumentLogPosition logPosition) {
  DocumentModelPosition pos(pieceTable);
  pos.logPosition = logPosition;
  pos.Update();
  return pos;
}

void DocumentModelPosition::SetRunStart(RunIndex index) {
  TextRunBase* run = pieceTable->Runs().At(index);
  runIndex = index;
  paragraphIndex = run->GetParagraph()->GetIndex();
  runStartLogPosition = pieceTable->GetRunLogPosition(index);
  logPosition = runStartLogPosition;
}

void DocumentModelPosition::SetRunEnd(RunIndex index) {
  TextRunBase* run = pieceTable->Runs().At(index);
  Paragraph* paragraph = run->GetParagraph();
  runStartLogPosition = pieceTable->GetRunLogPosition(index) + run->GetLength();
  logPosition = runStartLogPosition;
  runIndex = index + 1;
  paragraphIndex = paragraph->GetIndex();
  if (index == paragraph->GetLastRunIndex()) ++paragraphIndex;
}

void DocumentModelPosition::SetParagraphStart(ParagraphIndex index) {
  Paragraph* paragraph = pieceTable->Paragraphs()[index];
  paragraphIndex = index;
  logPosition = paragraph->GetLogPosition();
  runIndex = paragraph->GetFirstRunIndex();
  runStartLogPosition = logPosition;
}

void DocumentModelPosition::SetParagraphEnd(ParagraphIndex index) {
  Paragraph* paragraph = pieceTable->Paragraphs()[index];
  paragraphIndex = index;
  logPosition = paragraph->GetEndLogPosition();
  runIndex = paragraph->GetLastRunIndex();
  runStartLogPosition = logPosition;
}

void DocumentModelPosition::Update() {
  if (!pieceTable) throw InternalException("position without a piece table");
  DocumentLogPosition end = pieceTable->GetDocumentEndLogPosition();
  if (logPosition > end) {
    // Past the last paragraph mark (an interval end): the end of the document.
    paragraphIndex = pieceTable->Paragraphs().Count() - 1;
    runIndex = pieceTable->Runs().Count() - 1;
    runStartLogPosition = end;
    return;
  }
  paragraphIndex = pieceTable->FindParagraphIndex(logPosition);
  runStartLogPosition =
      pieceTable->FindRunStartLogPosition(pieceTable->Paragraphs()[paragraphIndex], logPosition, runIndex);
}

void DocumentModelPosition::MoveForward() {
  ++logPosition;
  Update();
}

void DocumentModelPosition::MoveBackward() {
  --logPosition;
  Update();
}

namespace PositionUpdater {

void RunInserted(DocumentModelPosition& pos, RunIndex newRunIndex, int32_t length, bool keepAtInsertion) {
  if (newRunIndex < pos.runIndex || (newRunIndex == pos.runIndex && !keepAtInsertion)) {
    ++pos.runIndex;
    pos.logPosition += length;
    pos.runStartLogPosition += length;
  }
}

void RunRemoved(DocumentModelPosition& pos, RunIndex runIndex, int32_t length) {
  if (runIndex < pos.runIndex) {
    --pos.runIndex;
    pos.runStartLogPosition -= length;
    pos.logPosition -= length;
  } else if (runIndex == pos.runIndex) {
    // The position falls back to where the removed run began, now the start of the next run.
    pos.logPosition = pos.runStartLogPosition;
  }
}

void RunSplit(DocumentModelPosition& pos, RunIndex runIndex, int32_t splitOffset) {
  if (runIndex < pos.runIndex) {
    ++pos.runIndex;
  } else if (runIndex == pos.runIndex && pos.GetRunOffset() >= splitOffset) {
    pos.runStartLogPosition += splitOffset;
    ++pos.runIndex;
  }
}

void RunJoined(DocumentModelPosition& pos, RunIndex joinedRunIndex, int32_t splitOffset) {
  if (pos.runIndex == joinedRunIndex + 1) {
    pos.runIndex = joinedRunIndex;
    pos.runStartLogPosition -= splitOffset;
  } else if (pos.runIndex > joinedRunIndex + 1) {
    --pos.runIndex;
  }
}

void RunMerged(DocumentModelPosition& pos, RunIndex runIndex, int32_t delta, bool keepAtInsertion) {
  if (pos.runIndex > runIndex + 1 || (pos.runIndex == runIndex + 1 && !keepAtInsertion) ||
      (pos.runIndex == runIndex + 1 && pos.GetRunOffset() > 0)) {
    pos.logPosition += delta;
    pos.runStartLogPosition += delta;
  } else if (pos.runIndex == runIndex + 1) {
    // Kept exactly where the appended text begins: that is now inside the merged run.
    pos.runIndex = runIndex;
    if (pos.pieceTable) pos.runStartLogPosition = pos.logPosition - (pos.pieceTable->Runs()[runIndex]->GetLength() - delta);
  }
}

void RunUnmerged(DocumentModelPosition& pos, RunIndex runIndex, int32_t delta) {
  if (pos.runIndex > runIndex) {
    pos.logPosition -= delta;
    pos.runStartLogPosition -= delta;
  } else if (pos.runIndex == runIndex && pos.pieceTable) {
    // Inside the shortened run beyond its new end: the end of the run, i.e. the next run's start.
    int32_t newLength = pos.pieceTable->Runs()[runIndex]->GetLength();
    if (pos.GetRunOffset() >= newLength) {
      pos.logPosition = pos.runStartLogPosition + newLength;
      pos.runStartLogPosition = pos.logPosition;
      ++pos.runIndex;
    }
  }
}

void ParagraphInserted(DocumentModelPosition& pos, ParagraphIndex paragraphIndex, RunIndex markRunIndex) {
  if (paragraphIndex < pos.paragraphIndex || (paragraphIndex == pos.paragraphIndex && markRunIndex < pos.runIndex))
    ++pos.paragraphIndex;
}

void ParagraphRemoved(DocumentModelPosition& pos, ParagraphIndex paragraphIndex) {
  if (paragraphIndex < pos.paragraphIndex) --pos.paragraphIndex;
}

void ParagraphMerged(DocumentModelPosition& pos, ParagraphIndex paragraphIndex) {
  if (paragraphIndex < pos.paragraphIndex) --pos.paragraphIndex;
}

}  // namespace PositionUpdater

bool DocumentModelPositionAnchor::Keeps(int32_t id) const noexcept {
  return id != 0 && std::find(notChangeNotificationIds_.begin(), notChangeNotificationIds_.end(), id) !=
                        notChangeNotificationIds_.end();
}

void DocumentModelPositionAnchor::Changed(const DocumentModelPosition& before) {
  if (!before.SameAs(pos_)) positionChanged_ = true;
}

#define ZEDA_ANCHOR_GUARD \
  if (pieceTable != pos_.pieceTable || !pos_.IsValid()) return; \
  DocumentModelPosition before = pos_

void DocumentModelPositionAnchor::OnParagraphInserted(PieceTable* pieceTable, SectionIndex, ParagraphIndex p,
                                                      RunIndex r, TableCell*, bool, ParagraphIndex, int32_t) {
  ZEDA_ANCHOR_GUARD;
  PositionUpdater::ParagraphInserted(pos_, p, r);
  Changed(before);
}
void DocumentModelPositionAnchor::OnParagraphRemoved(PieceTable* pieceTable, SectionIndex, ParagraphIndex p, RunIndex,
                                                     int32_t) {
  ZEDA_ANCHOR_GUARD;
  PositionUpdater::ParagraphRemoved(pos_, p);
  Changed(before);
}
void DocumentModelPositionAnchor::OnParagraphMerged(PieceTable* pieceTable, SectionIndex, ParagraphIndex p, RunIndex,
                                                    int32_t) {
  ZEDA_ANCHOR_GUARD;
  PositionUpdater::ParagraphMerged(pos_, p);
  Changed(before);
}
void DocumentModelPositionAnchor::OnRunInserted(PieceTable* pieceTable, ParagraphIndex, RunIndex r, int32_t length,
                                                int32_t id) {
  ZEDA_ANCHOR_GUARD;
  PositionUpdater::RunInserted(pos_, r, length, Keeps(id));
  Changed(before);
}
void DocumentModelPositionAnchor::OnRunRemoved(PieceTable* pieceTable, ParagraphIndex, RunIndex r, int32_t length,
                                               int32_t) {
  ZEDA_ANCHOR_GUARD;
  PositionUpdater::RunRemoved(pos_, r, length);
  Changed(before);
}
void DocumentModelPositionAnchor::OnRunSplit(PieceTable* pieceTable, ParagraphIndex, RunIndex r, int32_t offset) {
  ZEDA_ANCHOR_GUARD;
  PositionUpdater::RunSplit(pos_, r, offset);
  Changed(before);
}
void DocumentModelPositionAnchor::OnRunJoined(PieceTable* pieceTable, ParagraphIndex, RunIndex r, int32_t offset,
                                              int32_t) {
  ZEDA_ANCHOR_GUARD;
  PositionUpdater::RunJoined(pos_, r, offset);
  Changed(before);
}
void DocumentModelPositionAnchor::OnRunMerged(PieceTable* pieceTable, ParagraphIndex, RunIndex r, int32_t delta) {
  ZEDA_ANCHOR_GUARD;
  PositionUpdater::RunMerged(pos_, r, delta, false);
  Changed(before);
}
void DocumentModelPositionAnchor::OnRunUnmerged(PieceTable* pieceTable, ParagraphIndex, RunIndex r, int32_t delta) {
  ZEDA_ANCHOR_GUARD;
  PositionUpdater::RunUnmerged(pos_, r, delta);
  Changed(before);
}

#undef ZEDA_ANCHOR_GUARD

}  // namespace zeda
