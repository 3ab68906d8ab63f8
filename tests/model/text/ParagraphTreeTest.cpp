#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "model/core/Exceptions.h"
#include "model/text/ParagraphCollection.h"

namespace zeda {
namespace {

// What a paragraph must report: its index, run range and log position.
struct Geometry {
  ParagraphIndex index;
  RunIndex first;
  RunIndex last;
  DocumentLogPosition log;
  bool operator==(const Geometry&) const = default;
};

Geometry Of(const Paragraph* p) { return {p->GetIndex(), p->GetFirstRunIndex(), p->GetLastRunIndex(), p->GetLogPosition()}; }

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << "{index " << g.index << ", runs " << g.first << ".." << g.last << ", log " << g.log << "}";
}

// A plain vector model of a paragraph list: each paragraph's run count and length; absolute values
// are prefix sums.
class Reference {
 public:
  struct Item {
    const Paragraph* paragraph;
    int32_t runs;
    int32_t length;
  };
  std::vector<Item> items;

  Geometry Expected(size_t i) const {
    int32_t run = 0, log = 0;
    for (size_t k = 0; k < i; ++k) {
      run += items[k].runs;
      log += items[k].length;
    }
    return {static_cast<int32_t>(i), run, run + items[i].runs - 1, log};
  }
  void CheckAll(const ParagraphCollection& c) const {
    ASSERT_EQ(c.Count(), static_cast<int32_t>(items.size()));
    int32_t run = 0, log = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const Paragraph* p = c[static_cast<int32_t>(i)];
      ASSERT_EQ(p, items[i].paragraph) << "paragraph " << i;
      Geometry expected{static_cast<int32_t>(i), run, run + items[i].runs - 1, log};
      ASSERT_EQ(Of(p), expected) << "paragraph " << i;
      ASSERT_EQ(c.SearchByLogPosition(log), static_cast<int32_t>(i));
      ASSERT_EQ(c.SearchByLogPosition(log + items[i].length - 1), static_cast<int32_t>(i));
      run += items[i].runs;
      log += items[i].length;
    }
    if (!items.empty()) {
      EXPECT_EQ(c.SearchByLogPosition(log), ~c.Count());
    }
  }
};

// Inserts a paragraph at `index` the way a piece table does: placed at the geometry of the
// paragraph that was there, then everything after it shifted.
Paragraph* InsertLikePieceTable(ParagraphCollection& c, Reference& ref, int32_t index, int32_t runs, int32_t length) {
  auto paragraph = std::make_unique<Paragraph>(nullptr);
  paragraph->SetLength(length);
  Paragraph* raw = paragraph.get();
  Geometry at = index < static_cast<int32_t>(ref.items.size())
                    ? ref.Expected(static_cast<size_t>(index))
                    : (ref.items.empty() ? Geometry{0, 0, -1, 0}
                                         : [&] {
                                             Geometry last = ref.Expected(ref.items.size() - 1);
                                             return Geometry{index, last.last + 1, 0,
                                                             last.log + ref.items.back().length};
                                           }());
  c.Insert(index, std::move(paragraph), at.first, at.first + runs - 1, at.log);
  c.RecalcParagraphsPositions(index + 1, c.Count() - 1, runs, length);
  ref.items.insert(ref.items.begin() + index, {raw, runs, length});
  return raw;
}

// Appending, the way a document loads, leaves every leaf but the last full: 16 paragraphs a leaf,
// not 8 or 9, is what a paragraph's share of the tree costs.
TEST(ParagraphTree, AppendingFillsLeaves) {
  ParagraphCollection c;
  Reference ref;
  constexpr int32_t kParagraphs = 16 * 16 * 3 + 5;
  for (int32_t i = 0; i < kParagraphs; ++i) InsertLikePieceTable(c, ref, i, 1, 2);
  EXPECT_EQ(c.CheckIntegrity(), "");
  std::vector<int32_t> expected(16 * 3, 16);
  expected.push_back(5);
  EXPECT_EQ(c.LeafSizes(), expected);
  EXPECT_EQ(c.Depth(), 3);
  for (int32_t i = 0; i < kParagraphs; i += 97) EXPECT_EQ(Of(c[i]), ref.Expected(static_cast<size_t>(i)));
}

TEST(ParagraphTree, SeventeenthParagraphSplitsFullLeafEightNineWithoutMovingAnyone) {
  // Where the 17th paragraph goes decides which half gets nine; appended, it starts a leaf of its
  // own and the full one stays full, so that a loaded document's leaves are not half empty.
  struct Case {
    int32_t insertAt;
    std::vector<int32_t> leaves;
  };
  for (const Case& tc : {Case{0, {9, 8}}, Case{8, {9, 8}}, Case{9, {8, 9}}, Case{15, {8, 9}}, Case{16, {16, 1}}}) {
    SCOPED_TRACE(tc.insertAt);
    ParagraphCollection c;
    Reference ref;
    for (int32_t i = 0; i < 16; ++i) {
      InsertLikePieceTable(c, ref, i, 1 + i % 3, 2 + i % 5);
      ASSERT_EQ(c.CheckIntegrity(), "");
    }
    ASSERT_EQ(c.LeafSizes(), std::vector<int32_t>{16});
    std::vector<std::pair<const Paragraph*, Geometry>> before;
    for (int32_t i = 0; i < 16; ++i) before.emplace_back(c[i], Of(c[i]));

    Geometry at = tc.insertAt < 16 ? ref.Expected(static_cast<size_t>(tc.insertAt))
                                   : Geometry{16, before.back().second.last + 1, 0,
                                              before.back().second.log + ref.items.back().length};
    auto paragraph = std::make_unique<Paragraph>(nullptr);
    paragraph->SetLength(4);
    c.Insert(tc.insertAt, std::move(paragraph), at.first, at.first + 1, at.log);

    EXPECT_EQ(c.LeafSizes(), tc.leaves);
    EXPECT_EQ(c.Depth(), 2);
    // Insert itself moves nobody's run range or log position; only later indices grow by one.
    for (const auto& [p, g] : before) {
      Geometry expected = g;
      if (g.index >= tc.insertAt) ++expected.index;
      EXPECT_EQ(Of(p), expected);
    }
    EXPECT_EQ(Of(c[tc.insertAt]), (Geometry{tc.insertAt, at.first, at.first + 1, at.log}));
    c.RecalcParagraphsPositions(tc.insertAt + 1, c.Count() - 1, 2, 4);
    EXPECT_EQ(c.CheckIntegrity(), "");
    for (const auto& [p, g] : before) {
      Geometry expected = g;
      if (g.index >= tc.insertAt) expected = {g.index + 1, g.first + 2, g.last + 2, g.log + 4};
      EXPECT_EQ(Of(p), expected);
    }
  }
}

TEST(ParagraphTree, OutOfRangeAccessAndEmptyTree) {
  ParagraphCollection c;
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.CheckIntegrity(), "");
  EXPECT_EQ(c.SearchByLogPosition(-1), -1);
  EXPECT_THROW(c[0], ArgumentOutOfRangeException);
  EXPECT_THROW(c.Extract(0), ArgumentOutOfRangeException);
  EXPECT_THROW(c.Insert(1, std::make_unique<Paragraph>(nullptr), 0, 0, 0), ArgumentOutOfRangeException);
  Paragraph loose(nullptr);
  EXPECT_EQ(loose.GetLogPosition(), -1);
  EXPECT_THROW(loose.GetFirstRunIndex(), InternalException);
}

// Thousands of edits of the kinds a piece table makes (insert, remove, split, merge, grow) against a
// plain vector; the tree has to reach depth 4 and then shrink back to nothing.
TEST(ParagraphTree, RandomEditsMatchVectorModel) {
  std::mt19937 rng(20240611);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  ParagraphCollection c;
  Reference ref;
  int32_t maxDepth = 0;
  // Phases: grow, churn, shrink to empty, grow again.
  struct Phase {
    int32_t ops;
    int32_t insertPercent;
  };
  int32_t op = 0;
  for (Phase phase : {Phase{5000, 80}, Phase{3000, 50}, Phase{9000, 20}, Phase{600, 90}}) {
    for (int32_t k = 0; k < phase.ops; ++k, ++op) {
      int32_t n = c.Count();
      int32_t choice = uniform(0, 99);
      if (n == 0 || choice < phase.insertPercent) {
        // Appending mostly at the end mirrors loading; elsewhere mirrors typing.
        int32_t index = uniform(0, 3) == 0 ? n : uniform(0, n);
        InsertLikePieceTable(c, ref, index, uniform(1, 4), uniform(1, 40));
      } else if (choice < phase.insertPercent + (100 - phase.insertPercent) / 2) {
        int32_t index = uniform(0, n - 1);
        auto removed = c.Extract(index);
        ASSERT_EQ(removed.get(), ref.items[static_cast<size_t>(index)].paragraph);
        ASSERT_FALSE(removed->IsInTree());
        c.RecalcParagraphsPositions(index, c.Count() - 1, -ref.items[static_cast<size_t>(index)].runs,
                                    -ref.items[static_cast<size_t>(index)].length);
        ref.items.erase(ref.items.begin() + index);
      } else if (choice % 3 == 0 && n >= 2) {
        // Merge paragraph i+1 into i: nobody else moves.
        int32_t i = uniform(0, n - 2);
        Paragraph* p = c[i];
        auto& a = ref.items[static_cast<size_t>(i)];
        const auto& b = ref.items[static_cast<size_t>(i) + 1];
        p->SetLength(p->Length() + b.length);
        c.ShiftParagraph(p, 0, b.runs, 0);
        a.runs += b.runs;
        a.length += b.length;
        c.Extract(i + 1);
        ref.items.erase(ref.items.begin() + i + 1);
      } else if (choice % 3 == 1) {
        // Split paragraph i: the new first half takes its first runs, the old paragraph the rest.
        int32_t i = uniform(0, n - 1);
        auto& old = ref.items[static_cast<size_t>(i)];
        if (old.runs < 2 || old.length < 2) continue;
        int32_t runs = uniform(1, old.runs - 1);
        int32_t length = uniform(1, old.length - 1);
        Geometry g = ref.Expected(static_cast<size_t>(i));
        Paragraph* oldParagraph = c[i];
        auto first = std::make_unique<Paragraph>(nullptr);
        first->SetLength(length);
        Paragraph* raw = first.get();
        c.Insert(i, std::move(first), g.first, g.first + runs - 1, g.log);
        oldParagraph->SetLength(oldParagraph->Length() - length);
        c.ShiftParagraph(oldParagraph, runs, 0, length);
        old.runs -= runs;
        old.length -= length;
        ref.items.insert(ref.items.begin() + i, {raw, runs, length});
      } else {
        // A run inserted into paragraph i.
        int32_t i = uniform(0, n - 1);
        int32_t length = uniform(1, 9);
        Paragraph* p = c[i];
        p->SetLength(p->Length() + length);
        c.ShiftParagraph(p, 0, 1, 0);
        c.RecalcParagraphsPositions(i + 1, c.Count() - 1, 1, length);
        ref.items[static_cast<size_t>(i)].runs += 1;
        ref.items[static_cast<size_t>(i)].length += length;
      }
      maxDepth = std::max(maxDepth, c.Depth());
      if (op % 40 == 0 || c.Count() < 40) {
        ASSERT_EQ(c.CheckIntegrity(), "") << "after op " << op;
        ASSERT_NO_FATAL_FAILURE(ref.CheckAll(c)) << "after op " << op;
      }
    }
    ASSERT_EQ(c.CheckIntegrity(), "");
    ASSERT_NO_FATAL_FAILURE(ref.CheckAll(c));
  }
  EXPECT_GT(maxDepth, 3);
}

}  // namespace
}  // namespace zeda
