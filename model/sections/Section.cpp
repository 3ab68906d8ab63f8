#include "model/sections/Section.h"

#include <algorithm>

namespace zeda {

int32_t Section::Shift() const noexcept { return owner_ ? owner_->ShiftOf(index_) : 0; }
ParagraphIndex Section::FirstParagraphIndex() const noexcept { return firstParagraphIndex_ + Shift(); }
ParagraphIndex Section::LastParagraphIndex() const noexcept { return lastParagraphIndex_ + Shift(); }
void Section::SetFirstParagraphIndex(ParagraphIndex value) noexcept { firstParagraphIndex_ = value - Shift(); }
void Section::SetLastParagraphIndex(ParagraphIndex value) noexcept { lastParagraphIndex_ = value - Shift(); }

int32_t SectionCollection::ShiftOf(int32_t index) const noexcept {
  if (!unsettled_) return 0;
  int32_t sum = 0;
  for (size_t i = static_cast<size_t>(index) + 1; i > 0; i &= i - 1) sum += tree_[i];
  return sum;
}

void SectionCollection::ShiftFrom(int32_t index, int32_t delta) {
  if (index >= Count()) return;
  unsettled_ = true;
  for (size_t i = static_cast<size_t>(index) + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

void SectionCollection::Settle() {
  if (!unsettled_) return;
  // Shifts read while the tree is still whole, written afterwards.
  std::vector<int32_t> shifts(sections_.size());
  for (size_t i = 0; i < sections_.size(); ++i) shifts[i] = ShiftOf(static_cast<int32_t>(i));
  for (size_t i = 0; i < sections_.size(); ++i) {
    sections_[i]->firstParagraphIndex_ += shifts[i];
    sections_[i]->lastParagraphIndex_ += shifts[i];
  }
  std::fill(tree_.begin(), tree_.end(), 0);
  unsettled_ = false;
}

void SectionCollection::Adopt(int32_t index) {
  sections_[static_cast<size_t>(index)]->owner_ = this;
  sections_[static_cast<size_t>(index)]->index_ = index;
}

void SectionCollection::Add(std::unique_ptr<Section> section) {
  // Sections come one after another while a document loads, between paragraph insertions: the tree
  // grows by a node, whose value is the sum of the deltas it covers (the new section's own is 0), and
  // the section's stored values are taken back by the shift it starts with.
  const int32_t shift = ShiftOf(Count() - 1);
  sections_.push_back(std::move(section));
  Adopt(Count() - 1);
  if (tree_.empty()) tree_.push_back(0);
  const size_t node = sections_.size();
  const size_t covered = node & (~node + 1);
  tree_.push_back(unsettled_ ? shift - ShiftOf(static_cast<int32_t>(node - covered) - 1) : 0);
  Section& added = *sections_.back();
  added.firstParagraphIndex_ -= shift;
  added.lastParagraphIndex_ -= shift;
}

void SectionCollection::Insert(int32_t index, std::unique_ptr<Section> section) {
  if (index == Count()) return Add(std::move(section));
  Settle();
  sections_.insert(sections_.begin() + index, std::move(section));
  tree_.assign(sections_.size() + 1, 0);
  for (int32_t i = index; i < Count(); ++i) Adopt(i);
}

void SectionCollection::Clear() {
  for (auto& s : sections_) s->owner_ = nullptr;
  sections_.clear();
  tree_.clear();
  unsettled_ = false;
}

SectionIndex SectionCollection::LookupSectionIndexByParagraphIndex(ParagraphIndex paragraphIndex) const noexcept {
  auto it = std::upper_bound(sections_.begin(), sections_.end(), paragraphIndex,
                             [](ParagraphIndex p, const auto& s) { return p < s->FirstParagraphIndex(); });
  if (it == sections_.begin()) return -1;
  --it;
  if (paragraphIndex > (*it)->LastParagraphIndex()) return -1;
  return static_cast<SectionIndex>(it - sections_.begin());
}

void SectionCollection::ParagraphCountChanged(ParagraphIndex paragraphIndex, int32_t delta) {
  // The first section reaching the paragraph holds it or lies after it; those after it move whole.
  auto it = std::partition_point(sections_.begin(), sections_.end(), [&](const auto& s) {
    return s->LastParagraphIndex() < paragraphIndex;
  });
  if (it == sections_.end()) return;
  const auto k = static_cast<int32_t>(it - sections_.begin());
  Section& section = **it;
  if (section.FirstParagraphIndex() > paragraphIndex) return ShiftFrom(k, delta);
  section.SetLastParagraphIndex(section.LastParagraphIndex() + delta);
  ShiftFrom(k + 1, delta);
}

void SectionCollection::ParagraphInserted(ParagraphIndex paragraphIndex) { ParagraphCountChanged(paragraphIndex, 1); }
void SectionCollection::ParagraphRemoved(ParagraphIndex paragraphIndex) { ParagraphCountChanged(paragraphIndex, -1); }

}  // namespace zeda
