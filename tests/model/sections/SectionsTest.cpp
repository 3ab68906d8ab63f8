#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "model/sections/Section.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using Ranges = std::vector<std::pair<ParagraphIndex, ParagraphIndex>>;

// The bookkeeping by definition, on plain ranges: a section after the paragraph moves, the one
// holding it grows or shrinks.
void ReferenceChange(Ranges& ranges, ParagraphIndex p, int32_t delta) {
  for (auto& [first, last] : ranges) {
    if (first > p) first += delta;
    if (last >= p) last += delta;
  }
}

Ranges RangesOf(const SectionCollection& sections) {
  Ranges out;
  for (int32_t i = 0; i < sections.Count(); ++i)
    out.emplace_back(sections[i]->FirstParagraphIndex(), sections[i]->LastParagraphIndex());
  return out;
}

// Insertions and removals at random paragraphs, with sections appended, inserted and changed in
// between while shifts are pending; after each step every section must read as the reference says.
TEST(Sections, ParagraphBookkeepingMatchesTheDefinition) {
  std::mt19937 rng(5);
  SectionCollection sections;
  Ranges expected;
  ParagraphIndex paragraphs = 0;
  auto append = [&](int32_t length) {
    sections.Add(std::make_unique<Section>(nullptr, paragraphs, paragraphs + length - 1));
    expected.emplace_back(paragraphs, paragraphs + length - 1);
    paragraphs += length;
  };
  for (int i = 0; i < 40; ++i) append(1 + static_cast<int32_t>(rng() % 3));
  for (int step = 0; step < 3'000; ++step) {
    const int kind = static_cast<int>(rng() % 20);
    const ParagraphIndex p = static_cast<ParagraphIndex>(rng() % static_cast<uint32_t>(paragraphs));
    if (kind == 0) {
      append(2);
    } else if (kind == 1) {
      // A section split off the front of the one holding the paragraph.
      const SectionIndex s = sections.LookupSectionIndexByParagraphIndex(p);
      ASSERT_GE(s, 0);
      if (expected[static_cast<size_t>(s)].first < p) {
        sections.Insert(s, std::make_unique<Section>(nullptr, expected[static_cast<size_t>(s)].first, p - 1));
        sections[s + 1]->SetFirstParagraphIndex(p);
        expected.insert(expected.begin() + s, {expected[static_cast<size_t>(s)].first, p - 1});
        expected[static_cast<size_t>(s) + 1].first = p;
      }
    } else if (kind < 12 || paragraphs <= static_cast<ParagraphIndex>(expected.size())) {
      sections.ParagraphInserted(p);
      ReferenceChange(expected, p, 1);
      ++paragraphs;
    } else {
      // Only from a section that keeps a paragraph.
      const SectionIndex s = sections.LookupSectionIndexByParagraphIndex(p);
      if (expected[static_cast<size_t>(s)].first == expected[static_cast<size_t>(s)].second) continue;
      sections.ParagraphRemoved(p);
      ReferenceChange(expected, p, -1);
      --paragraphs;
    }
    ASSERT_EQ(RangesOf(sections), expected) << "step " << step;
    SectionIndex holder = -1;
    for (size_t s = 0; s < expected.size(); ++s)
      if (expected[s].first <= p && p <= expected[s].second) holder = static_cast<SectionIndex>(s);
    ASSERT_EQ(sections.LookupSectionIndexByParagraphIndex(p), holder);
  }
  // Through the document: a paragraph typed into the first of two sections moves the second.
  modeltest::Doc d;
  d.Set(u"one\rtwo\rthree");
  SectionCollection& mine = d.model.Sections();
  mine.Clear();
  mine.Add(std::make_unique<Section>(&d.model, 0, 1));
  mine.Add(std::make_unique<Section>(&d.model, 2, 2));
  d.pt->InsertParagraph(1);
  EXPECT_EQ(RangesOf(mine), (Ranges{{0, 2}, {3, 3}}));
  EXPECT_EQ(mine.LookupSectionIndexByParagraphIndex(3), 1);
  d.model.Undo();
  EXPECT_EQ(RangesOf(mine), (Ranges{{0, 1}, {2, 2}}));
}

}  // namespace
}  // namespace zeda
