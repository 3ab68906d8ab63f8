/*
 * Gives runs the operations that need their paragraph and piece table: finding a run's own index,
 * checking a new length, reading its text from the buffer, and deciding whether two neighbouring
 * runs can become one.
 */
#include "model/text/Runs.h"

#include "model/core/Exceptions.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"

namespace zeda {

PieceTable* RunBase::GetPieceTable() const noexcept { return paragraph_ ? paragraph_->GetPieceTable() : nullptr; }

void RunBase::SetLength(int32_t value) {
  if (value <= 0) throw ArgumentOutOfRangeException("value", "a run must hold at least one character");
  length_ = value;
}

RunIndex RunBase::GetRunIndex() const {
  if (!paragraph_) throw InternalException("run has no paragraph");
  const PieceTable* pieceTable = paragraph_->GetPieceTable();
  const auto& runs = pieceTable->Runs();
  // The paragraph's own run range is tried first as a short search; when that misses, the whole
  // collection from 0 to Count()-1 is scanned before giving up with an exception.
  RunIndex found = runs.IndexOf(static_cast<const TextRunBase*>(this), paragraph_->GetFirstRunIndex(),
                                paragraph_->GetLastRunIndex());
  if (found < 0) found = runs.IndexOf(static_cast<const TextRunBase*>(this), 0, runs.Count() - 1);
  if (found < 0) throw InternalException("run not found in its run collection");
  return found;
}

std::u16string TextRunBase::GetText(const PieceTable& pieceTable) const {
  return pieceTable.TextBuffer().GetString(startIndex_, length_);
}

bool TextRunBase::CanJoinWith(const TextRunBase* nextRun) const {
  if (!nextRun) throw ArgumentNilException("nextRun");
  if (Kind() != RunKind::Text || nextRun->Kind() != RunKind::Text) return false;
  // A join needs the next run to start exactly where this one ends in the buffer, e.g. start 10
  // and length 5 need the next start to be 15.
  return nextRun->GetParagraph() == paragraph_ && startIndex_ + length_ == nextRun->StartIndex() &&
         SameFormattingAs(*nextRun);
}

}  // namespace zeda
