// Which runs of a piece table are shown: field codes or results by each field's view, hidden text by
// the formatting-mark options. Caret navigation, filtered plain text and layout ask the filter.
#pragma once

#include <cstdint>

#include "model/core/Types.h"

namespace zeda {

class PieceTable;
class TextRunBase;

enum class RunVisibility : uint8_t { Hidden, Visible, ForceVisible };

class VisibleTextFilterBase {
 public:
  explicit VisibleTextFilterBase(PieceTable* pieceTable) : pieceTable_(pieceTable) {}
  virtual ~VisibleTextFilterBase() = default;

  PieceTable* GetPieceTable() const noexcept { return pieceTable_; }
  RunVisibility GetRunVisibility(RunIndex runIndex) const { return IsRunVisibleCore(runIndex); }
  bool IsRunVisible(RunIndex runIndex) const { return IsRunVisibleCore(runIndex) != RunVisibility::Hidden; }

  // Run navigation; -1 when there is no such run.
  RunIndex GetNextVisibleRunIndex(RunIndex runIndex) const;
  RunIndex GetPrevVisibleRunIndex(RunIndex runIndex) const;
  // The run itself when visible, otherwise the next visible one.
  RunIndex FindVisibleRunForward(RunIndex runIndex) const;
  // The first visible paragraph mark at or after the run.
  RunIndex FindVisibleParagraphRunForward(RunIndex runIndex) const;

  // Position navigation. A position is visible when the run holding its character is.
  bool IsPositionVisible(DocumentLogPosition logPosition) const;
  // The position itself when visible, else the start of the next visible run; the position when
  // nothing visible follows.
  DocumentLogPosition GetVisibleLogPosition(DocumentLogPosition logPosition) const;
  // One visible character on or back, jumping over hidden runs; the position when there is none.
  DocumentLogPosition GetNextVisibleLogPosition(DocumentLogPosition logPosition) const;
  DocumentLogPosition GetPrevVisibleLogPosition(DocumentLogPosition logPosition) const;
  bool IsPositionAfterFieldCodeEndRun(DocumentLogPosition logPosition) const;
  bool IsPositionBeforeInvisibleFieldCodeStartRun(DocumentLogPosition logPosition) const;
  bool IsPositionBeforeFieldResultEndRun(DocumentLogPosition logPosition) const;
  bool HasVisibleRunInParagraph(ParagraphIndex paragraphIndex) const;

 protected:
  virtual RunVisibility IsRunVisibleCore(RunIndex runIndex) const;
  bool IsHiddenByFormatting(RunIndex runIndex) const;
  // The run index holding the position's character, or -1 outside the text.
  RunIndex RunAt(DocumentLogPosition logPosition, DocumentLogPosition& runStart) const;

  PieceTable* pieceTable_;

 private:
  RunVisibility FieldVisibility(RunIndex runIndex) const;
};

// The filter of the editor: hidden text only when the formatting-mark options show it.
class VisibleTextFilter : public VisibleTextFilterBase {
 public:
  using VisibleTextFilterBase::VisibleTextFilterBase;

 protected:
  RunVisibility IsRunVisibleCore(RunIndex runIndex) const override;
};

// Hidden text is never shown, whatever the options say (printing, export of visible text).
class VisibleOnlyTextFilter : public VisibleTextFilterBase {
 public:
  using VisibleTextFilterBase::VisibleTextFilterBase;

 protected:
  RunVisibility IsRunVisibleCore(RunIndex runIndex) const override;
};

// Shows every run.
class EmptyTextFilter : public VisibleTextFilterBase {
 public:
  using VisibleTextFilterBase::VisibleTextFilterBase;

 protected:
  RunVisibility IsRunVisibleCore(RunIndex) const override { return RunVisibility::Visible; }
};

// A filter that also passes over floating-object anchors (caret navigation does not stop at them).
template <typename Filter>
class SkipFloatingObjects : public Filter {
 public:
  using Filter::Filter;

 protected:
  RunVisibility IsRunVisibleCore(RunIndex runIndex) const override;
};

using VisibleTextFilterSkipFloatingObjects = SkipFloatingObjects<VisibleTextFilter>;
using VisibleOnlyTextFilterSkipFloatingObjects = SkipFloatingObjects<VisibleOnlyTextFilter>;
using EmptyTextFilterSkipFloatingObjects = SkipFloatingObjects<EmptyTextFilter>;

// Defined for the three filters above.
extern template class SkipFloatingObjects<VisibleTextFilter>;
extern template class SkipFloatingObjects<VisibleOnlyTextFilter>;
extern template class SkipFloatingObjects<EmptyTextFilter>;

}  // namespace zeda
