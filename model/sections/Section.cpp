#include "model/sections/Section.h"

#include <algorithm>

namespace zeda {

SectionIndex SectionCollection::LookupSectionIndexByParagraphIndex(ParagraphIndex paragraphIndex) const noexcept {
  auto it = std::upper_bound(sections_.begin(), sections_.end(), paragraphIndex,
                             [](ParagraphIndex p, const auto& s) { return p < s->FirstParagraphIndex(); });
  if (it == sections_.begin()) return -1;
  --it;
  if (paragraphIndex > (*it)->LastParagraphIndex()) return -1;
  return static_cast<SectionIndex>(it - sections_.begin());
}

void SectionCollection::ParagraphInserted(ParagraphIndex paragraphIndex) {
  for (auto& s : sections_) {
    if (s->FirstParagraphIndex() > paragraphIndex) s->SetFirstParagraphIndex(s->FirstParagraphIndex() + 1);
    if (s->LastParagraphIndex() >= paragraphIndex) s->SetLastParagraphIndex(s->LastParagraphIndex() + 1);
  }
}

void SectionCollection::ParagraphRemoved(ParagraphIndex paragraphIndex) {
  for (auto& s : sections_) {
    if (s->FirstParagraphIndex() > paragraphIndex) s->SetFirstParagraphIndex(s->FirstParagraphIndex() - 1);
    if (s->LastParagraphIndex() >= paragraphIndex) s->SetLastParagraphIndex(s->LastParagraphIndex() - 1);
  }
}

}  // namespace zeda
