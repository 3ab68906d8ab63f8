// Counting list numbers through a story. One calculator per abstract list holds the current counter of
// each level; the piece table's cache walks the paragraphs once, keeps a copy of the calculators every
// so many paragraphs, and after a change goes back only to the copy before the changed paragraph.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "model/core/Types.h"
#include "model/numbering/NumberingLists.h"

namespace zeda {

class PieceTable;

class NumberingListCountersCalculator {
 public:
  NumberingListCountersCalculator(const DocumentModel& model, const AbstractNumberingList& list);

  // Every counter one below its level's start.
  void BeginCalculateCounters();
  // The next paragraph of the list, at `level` of the numbering list `listIndex`.
  void AdvanceListLevelCounters(const NumberingList& list, int32_t listIndex, int32_t level);
  // Counters 0..level.
  std::vector<int32_t> GetActualRangeCounters(int32_t level) const;

 private:
  void AdvanceSkippedLevelCounters(int32_t level);
  void RestartNextLevelCounters(int32_t level);

  struct LevelRule {
    int32_t start = 1;
    bool suppressRestart = false;
    int32_t relativeRestartLevel = 0;
  };
  std::array<LevelRule, ListLevelCount> rules_{};
  std::array<int32_t, ListLevelCount> counters_{};
  std::vector<int32_t> usedListIndex_;  // sorted: instances whose start override has been applied
  const DocumentModel* model_;
};

class NumberingListCalculatorCache {
 public:
  // The counters of levels 0..k of paragraph `paragraphIndex` (which is in a list at level k).
  std::vector<int32_t> GetRangeListCounters(PieceTable& pieceTable, ParagraphIndex paragraphIndex);
  // Numbers from this paragraph on may have changed.
  void InvalidateFrom(ParagraphIndex paragraphIndex);
  void Clear();
  // Paragraphs walked since the last clear (a measure of the work done, for tests and benchmarks).
  int64_t AdvancedParagraphs() const noexcept { return advanced_; }

 private:
  static constexpr ParagraphIndex kCheckpointInterval = 512;
  using Calculators = std::map<int32_t, NumberingListCountersCalculator>;  // by abstract list index
  void RewindTo(ParagraphIndex paragraphIndex);

  Calculators calculators_;
  ParagraphIndex lastProcessedParagraphIndex_ = -1;
  // The calculators as they were after the paragraph, every kCheckpointInterval paragraphs. Only the
  // first validCheckpoints_ are good; the rest are kept to be overwritten, so that going back is a
  // binary search rather than freeing every copy after the change.
  std::vector<std::pair<ParagraphIndex, Calculators>> checkpoints_;
  size_t validCheckpoints_ = 0;
  int64_t advanced_ = 0;
};

// The text of a paragraph's number from its counters: each level's counter in its format (decimal for
// every level under legal numbering, but a zero-padded one), put into the level's template; a bullet
// level's text cut to its first character. A broken template gives level 0's text.
std::u16string FormatNumberingListText(const DocumentModel& model, const NumberingList& list,
                                       const std::vector<int32_t>& counters);

}  // namespace zeda
