/*
 * Keeps tab-stop lists sorted by position with one stop per position, so lookups use binary
 * search. It merges a paragraph's own stops over inherited ones, and NormalizeTabs derives the own
 * stops to store from a wanted result, so merging that output over the same parent gives the list
 * back. Hash covers the same fields as equality, so equal lists hash alike in a cache.
 */
#include "model/formatting/TabFormatting.h"

#include <algorithm>

#include "model/core/Exceptions.h"
#include "model/core/HashCombine.h"

namespace zeda {

// The fields are set before the checks, but a throw discards the object. Both ±31680 pass. The
// enums are unsigned 8-bit, so only their upper bounds need checking.
TabInfo::TabInfo(int32_t position, TabAlignmentType alignment, TabLeaderType leader, bool deleted, bool isDefault)
    : position_(position), alignment_(alignment), leader_(leader), deleted_(deleted), isDefault_(isDefault) {
  if (position < -MaxTabPosition || position > MaxTabPosition)
    throw ArgumentOutOfRangeException("position", "tab position must be -31680 to 31680 twips");
  if (static_cast<int32_t>(alignment) >= TabAlignmentTypeCount) throw ArgumentOutOfRangeException("alignment");
  if (static_cast<int32_t>(leader) >= TabLeaderTypeCount) throw ArgumentOutOfRangeException("leader");
}

// The binary search relies on items_ staying sorted, which Add maintains. lower_bound finds the
// first stop at or after `position`, and only an exact hit counts.
int32_t TabFormattingInfo::FindByPosition(int32_t position) const noexcept {
  auto it = std::lower_bound(items_.begin(), items_.end(), position,
                             [](const TabInfo& t, int32_t p) { return t.Position() < p; });
  return it != items_.end() && it->Position() == position ? static_cast<int32_t>(it - items_.begin()) : -1;
}

// This uses the same search as FindByPosition, then replaces in place or inserts before the first
// later stop, keeping the list sorted and unique. For example, adding 720 to {360, 1440} gives
// {360, 720, 1440}.
void TabFormattingInfo::Add(const TabInfo& tab) {
  auto it = std::lower_bound(items_.begin(), items_.end(), tab.Position(),
                             [](const TabInfo& t, int32_t p) { return t.Position() < p; });
  if (it != items_.end() && it->Position() == tab.Position())
    *it = tab;
  else
    items_.insert(it, tab);
}

void TabFormattingInfo::Remove(int32_t position) {
  const int32_t index = FindByPosition(position);
  if (index >= 0) items_.erase(items_.begin() + index);
}

void TabFormattingInfo::AddRange(const TabFormattingInfo& other) {
  for (const TabInfo& tab : other.items_) Add(tab);
}

TabFormattingInfo TabFormattingInfo::Merge(const TabFormattingInfo& master, const TabFormattingInfo& slave) {
  // The unsorted list keeps arrival order, so when it is fed into the sorted list a master stop
  // replaces the slave stop at its position. For example, slave {720 left, 1440 center} with
  // master {1440 deleted, 2160 right} gives {720 left, 2160 right}.
  TabFormattingInfoWithoutSort merged;
  for (const TabInfo& tab : slave.items_)
    if (!tab.Deleted()) merged.Add(tab);
  for (const TabInfo& tab : master.items_) merged.Add(tab);
  TabFormattingInfo result;
  for (const TabInfo& tab : merged.Items()) result.Add(tab);
  std::erase_if(result.items_, [](const TabInfo& t) { return t.Deleted(); });
  return result;
}

TabFormattingInfo TabFormattingInfo::NormalizeTabs(const TabFormattingInfo& parentTabs) const {
  // With nothing inherited the own stops are the whole list; dropping them would lose them.
  if (parentTabs.Empty()) return *this;
  // This walks both sorted lists in step. A stop found only here is kept. An inherited stop
  // missing here gets a deleted marker so the merge drops it. An identical stop at the same
  // position is left out because inheritance supplies it. For example, this {720 L, 1440 R} with
  // parent {1440 R, 2880 L} gives {720 L, 2880 deleted}.
  TabFormattingInfo result;
  size_t own = 0, parent = 0;
  while (own < items_.size() || parent < parentTabs.items_.size()) {
    if (parent >= parentTabs.items_.size() ||
        (own < items_.size() && items_[own].Position() < parentTabs.items_[parent].Position())) {
      result.Add(items_[own++]);
    } else if (own >= items_.size() || parentTabs.items_[parent].Position() < items_[own].Position()) {
      const TabInfo& p = parentTabs.items_[parent++];
      // An inherited entry already marked deleted is skipped, since Merge drops it anyway.
      if (!p.Deleted()) result.Add(TabInfo(p.Position(), p.Alignment(), p.Leader(), true));
    } else {
      if (!(items_[own] == parentTabs.items_[parent])) result.Add(items_[own]);
      ++own;
      ++parent;
    }
  }
  return result;
}

size_t TabFormattingInfo::Hash() const noexcept {
  size_t h = items_.size();
  // The hash is seeded with the count; it packs the position into the high 32 bits and alignment,
  // leader and the deleted flag below.
  for (const TabInfo& t : items_)
    HashCombine(h, (static_cast<uint64_t>(static_cast<uint32_t>(t.Position())) << 32) |
                       (static_cast<uint32_t>(t.Alignment()) << 16) | (static_cast<uint32_t>(t.Leader()) << 8) |
                       static_cast<uint32_t>(t.Deleted()));
  return h;
}

}  // namespace zeda
