/*
 * Computes list numbers for paragraphs and turns them into number text.
 * NumberingListCountersCalculator keeps one counter per level of an abstract list, seeded from
 * each level's start, and advances them paragraph by paragraph, restarting deeper levels and
 * applying per-instance start overrides. NumberingListCalculatorCache walks a story's paragraphs
 * in order with one calculator per abstract list, copying that map at intervals so that a request
 * for an earlier paragraph resumes from a copy. FormatNumberingListText renders the counters of
 * levels 0..k through the display pattern of level k.
 */
#include "model/numbering/NumberingListCounters.h"

#include <algorithm>
#include <cstdint>

#include "model/document/DocumentModel.h"
#include "model/numbering/NumberConverters.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {
// A list may start at the top of the 32-bit range; its numbers stay there rather than wrap round.
void Advance(int32_t& counter) noexcept {
  if (counter < INT32_MAX) ++counter;
}
}  // namespace

NumberingListCountersCalculator::NumberingListCountersCalculator(const DocumentModel& model,
                                                                 const AbstractNumberingList& list)
    : model_(&model) {
  for (int32_t i = 0; i < ListLevelCount; ++i) {
    const ListLevelInfo& info = GetListLevelInfo(model, list.Level(i));
    // The level rules are copied once here, so later edits to the abstract list need a new
    // calculator.
    rules_[static_cast<size_t>(i)] = {info.Start(), info.SuppressRestart(), info.RelativeRestartLevel()};
  }
  BeginCalculateCounters();
}

void NumberingListCountersCalculator::BeginCalculateCounters() {
  // Each counter begins one below its start, so the first advance yields the start: start 1 gives
  // 0, then 1.
  for (size_t i = 0; i < counters_.size(); ++i) counters_[i] = rules_[i].start - 1;
  // Forgetting which instances have applied their override lets each restart again on the next
  // pass.
  usedListIndex_.clear();
}

void NumberingListCountersCalculator::AdvanceListLevelCounters(const NumberingList& list, int32_t listIndex,
                                                               int32_t level) {
  level = std::clamp(level, 0, ListLevelCount - 1);
  const IListLevel& instanceLevel = list.Level(level);
  int32_t& counter = counters_[static_cast<size_t>(level)];
  if (instanceLevel.GetOverrideStart()) {
    // Per instance, not per level: the first overriding level of an instance restarts it.
    auto it = std::lower_bound(usedListIndex_.begin(), usedListIndex_.end(), listIndex);
    if (it != usedListIndex_.end() && *it == listIndex) {
      Advance(counter);
    } else {
      usedListIndex_.insert(it, listIndex);
      counter = instanceLevel.GetNewStart();
    }
  } else {
    Advance(counter);
  }
  // Skipped shallower levels are filled in first, and deeper levels are then reset from this one.
  AdvanceSkippedLevelCounters(level);
  RestartNextLevelCounters(level);
}

void NumberingListCountersCalculator::AdvanceSkippedLevelCounters(int32_t level) {
  // A shallower level still at start - 1 has not been used yet and is bumped to its start, so a
  // paragraph that opens at level 2 shows 1 for the levels above it rather than 0.
  for (int32_t i = 0; i < level; ++i) {
    int32_t& counter = counters_[static_cast<size_t>(i)];
    if (counter == rules_[static_cast<size_t>(i)].start - 1) Advance(counter);
  }
}

void NumberingListCountersCalculator::RestartNextLevelCounters(int32_t level) {
  std::array<bool, ListLevelCount> changed{};
  changed[static_cast<size_t>(level)] = true;
  for (int32_t j = level + 1; j < ListLevelCount; ++j) {
    const LevelRule& rule = rules_[static_cast<size_t>(j)];
    if (rule.suppressRestart) continue;
    // Level j restarts when its trigger level t = j - relativeRestartLevel - 1 changed in this
    // step. Example: with relativeRestartLevel 0, advancing level 1 resets level 2, which in turn
    // resets level 3. Suppressed levels never mark themselves as changed.
    const int32_t t = j - rule.relativeRestartLevel - 1;
    if (t >= 0 && t < ListLevelCount && changed[static_cast<size_t>(t)]) {
      counters_[static_cast<size_t>(j)] = rule.start - 1;
      changed[static_cast<size_t>(j)] = true;
    }
  }
}

std::vector<int32_t> NumberingListCountersCalculator::GetActualRangeCounters(int32_t level) const {
  level = std::clamp(level, 0, ListLevelCount - 1);
  // The counters of levels 0..level, shallowest first, which the pattern's %i:s references read.
  return std::vector<int32_t>(counters_.begin(), counters_.begin() + level + 1);
}

// ---- the story's cache -----------------------------------------------------------------------------

void NumberingListCalculatorCache::Clear() {
  calculators_.clear();
  checkpoints_.clear();
  validCheckpoints_ = 0;
  lastProcessedParagraphIndex_ = -1;
}

void NumberingListCalculatorCache::RewindTo(ParagraphIndex paragraphIndex) {
  // The latest copy taken before the paragraph; the start when there is none.
  const auto valid = checkpoints_.begin() + static_cast<std::ptrdiff_t>(validCheckpoints_);
  // The valid checkpoints are sorted by paragraph. The first one at or after the paragraph and all
  // later ones are dropped; a copy taken at the paragraph itself already counts that paragraph.
  const auto after = std::lower_bound(checkpoints_.begin(), valid, paragraphIndex,
                                      [](const auto& checkpoint, ParagraphIndex p) { return checkpoint.first < p; });
  validCheckpoints_ = static_cast<size_t>(after - checkpoints_.begin());
  if (validCheckpoints_ == 0) {
    calculators_.clear();
    lastProcessedParagraphIndex_ = -1;
    return;
  }
  // The map is copied rather than moved, so the same checkpoint can serve another rewind.
  calculators_ = checkpoints_[validCheckpoints_ - 1].second;
  lastProcessedParagraphIndex_ = checkpoints_[validCheckpoints_ - 1].first;
}

void NumberingListCalculatorCache::InvalidateFrom(ParagraphIndex paragraphIndex) {
  // Edits after the last processed paragraph need nothing, because the walk has not reached them.
  if (paragraphIndex <= lastProcessedParagraphIndex_) RewindTo(paragraphIndex);
}

std::vector<int32_t> NumberingListCalculatorCache::GetRangeListCounters(PieceTable& pieceTable,
                                                                        ParagraphIndex paragraphIndex) {
  // Asked again for an earlier paragraph: from the copy before it.
  if (paragraphIndex <= lastProcessedParagraphIndex_) RewindTo(paragraphIndex);
  const DocumentModel& model = *pieceTable.GetDocumentModel();
  const auto& lists = model.NumberingLists();
  const auto& paragraphs = pieceTable.Paragraphs();
  std::vector<int32_t> result;
  for (ParagraphIndex p = lastProcessedParagraphIndex_ + 1; p <= paragraphIndex; ++p) {
    const Paragraph* paragraph = paragraphs[p];
    const int32_t listIndex = paragraph->GetNumberingListIndex();
    // A paragraph without a valid list index still advances the walk but touches no calculator.
    if (listIndex >= 0 && listIndex < static_cast<int32_t>(lists.size())) {
      const NumberingList& list = *lists[static_cast<size_t>(listIndex)];
      const int32_t abstractIndex = list.AbstractNumberingListIndex();
      auto it = calculators_.find(abstractIndex);
      // Calculators are keyed by abstract list, so instances over one abstract list share
      // counters; each instance's overrides are applied per call.
      if (it == calculators_.end())
        it = calculators_.emplace(abstractIndex, NumberingListCountersCalculator(model, list.GetAbstractNumberingList()))
                 .first;
      const int32_t level = paragraph->GetListLevelIndex();
      it->second.AdvanceListLevelCounters(list, listIndex, level);
      // Filled only for the requested paragraph, and left empty when that paragraph is not in a
      // list.
      if (p == paragraphIndex) result = it->second.GetActualRangeCounters(level);
    }
    ++advanced_;
    lastProcessedParagraphIndex_ = p;
    // A copy is taken after every kCheckpointInterval-th paragraph, but only when it is newer than
    // the last valid copy, so a replayed stretch does not duplicate checkpoints.
    if ((p + 1) % kCheckpointInterval == 0 &&
        (validCheckpoints_ == 0 || checkpoints_[validCheckpoints_ - 1].first < p)) {
      // An old slot is overwritten in place: its map keeps its nodes for the copy.
      if (validCheckpoints_ < checkpoints_.size()) {
        checkpoints_[validCheckpoints_].first = p;
        checkpoints_[validCheckpoints_].second = calculators_;
      } else {
        checkpoints_.emplace_back(p, calculators_);
      }
      ++validCheckpoints_;
    }
  }
  return result;
}

// ---- number text -----------------------------------------------------------------------------------

std::u16string FormatNumberingListText(const DocumentModel& model, const NumberingList& list,
                                       const std::vector<int32_t>& counters) {
  // Empty counters, as for a paragraph outside a list, give empty text.
  if (counters.empty()) return {};
  const auto k = static_cast<int32_t>(counters.size()) - 1;
  const IListLevel& level = list.Level(k);
  const ListLevelInfo& info = GetListLevelInfo(model, level);
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i <= k; ++i) {
    NumberingFormat format = GetListLevelInfo(model, list.Level(i)).Format();
    // When level k asks for it, every level shown other than Decimal or DecimalZero is rendered as
    // Decimal.
    if (info.ConvertPreviousLevelNumberingToDecimal() && format != NumberingFormat::Decimal &&
        format != NumberingFormat::DecimalZero)
      format = NumberingFormat::Decimal;
    // A counter outside a converter's range gives an empty string for that level.
    texts.push_back(OrdinalBasedNumberConverter::CreateConverter(format, 1033)->ConvertNumber(counters[static_cast<size_t>(i)]));
  }
  // "%i:s" takes level i's text and "%%" is a percent sign; anything else malformed gives level 0's.
  const std::u16string& pattern = info.DisplayFormatString();
  std::u16string text;
  bool malformed = false;
  for (size_t i = 0; i < pattern.size() && !malformed; ++i) {
    if (pattern[i] != u'%') {
      text += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
      text += u'%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    int32_t index = 0;
    // Digits stop accumulating once the index exceeds ListLevelCount, which keeps a long digit run
    // from overflowing; such an index then fails the index > k test.
    while (j < pattern.size() && pattern[j] >= u'0' && pattern[j] <= u'9' && index <= ListLevelCount)
      index = index * 10 + (pattern[j++] - u'0');
    // Example: '%1:s.%0:s' at level 1 with texts '3' and 'b' gives 'b.3'; a missing ':s', no
    // digits, or a level deeper than k counts as malformed.
    if (j == i + 1 || j + 1 >= pattern.size() || pattern[j] != u':' || pattern[j + 1] != u's' || index > k) {
      malformed = true;
      break;
    }
    text += texts[static_cast<size_t>(index)];
    // i lands on the 's', and the loop's increment steps past it.
    i = j + 1;
  }
  if (malformed) text = texts[0];
  if (IsBulletLevel(model, level) && !text.empty())
    text.resize((text[0] & 0xFC00) == 0xD800 && text.size() > 1 ? 2 : 1);
  return text;
}

}  // namespace zeda
