#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;
using modeltest::Utf8;

// An anchor registered with the document for the lifetime of the test.
class Anchored {
 public:
  Anchored(Doc& d, DocumentLogPosition log)
      : d_(d), anchor_(DocumentModelPosition::FromLogPosition(d.pt, log)) {
    d_.model.AddStructureListener(&anchor_);
  }
  ~Anchored() { d_.model.RemoveStructureListener(&anchor_); }
  DocumentModelPositionAnchor& anchor() { return anchor_; }

  // The anchor's log position is `expected`, and its paragraph, run and run start are those the
  // piece table reports for that position.
  ::testing::AssertionResult At(DocumentLogPosition expected) const {
    const DocumentModelPosition& pos = anchor_.Position();
    if (pos.logPosition != expected)
      return ::testing::AssertionFailure() << "log position " << pos.logPosition << ", expected " << expected;
    DocumentModelPosition fresh = DocumentModelPosition::FromLogPosition(d_.pt, expected);
    if (!pos.SameAs(fresh))
      return ::testing::AssertionFailure() << "at " << expected << ": paragraph " << pos.paragraphIndex << " run "
                                           << pos.runIndex << " run start " << pos.runStartLogPosition
                                           << ", fresh paragraph " << fresh.paragraphIndex << " run "
                                           << fresh.runIndex << " run start " << fresh.runStartLogPosition;
    return ::testing::AssertionSuccess();
  }

 private:
  Doc& d_;
  DocumentModelPositionAnchor anchor_;
};

struct AnchorCase {
  const char* name;
  std::function<void(PieceTable&)> edit;
  DocumentLogPosition expected;
};

void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

class AnchorEdits : public ::testing::TestWithParam<AnchorCase> {};

// Document "abcdefgh\rijkl\r" with runs "ab" "cdef" "gh" and the anchor at 'e' (4), inside a run.
TEST_P(AnchorEdits, FollowsEditAndUndo) {
  const AnchorCase& c = GetParam();
  Doc d;
  d.Set(u"abgh\rijkl");
  d.pt->InsertText(2, u"cdef");
  ASSERT_EQ(d.Text(), u"abcdefgh\rijkl\r");
  Anchored a(d, 4);
  ASSERT_TRUE(a.At(4));
  c.edit(*d.pt);
  EXPECT_TRUE(a.At(c.expected));
  d.model.Undo();
  // Undo never leaves the anchor inconsistent with the text it points into.
  EXPECT_TRUE(a.At(a.anchor().Position().logPosition));
  EXPECT_EQ(d.Text(), u"abcdefgh\rijkl\r");
}

INSTANTIATE_TEST_SUITE_P(
    Model, AnchorEdits,
    ::testing::Values(AnchorCase{"InsertBefore", [](PieceTable& pt) { pt.InsertText(1, u"XY"); }, 6},
                      AnchorCase{"InsertAtRunStartBefore", [](PieceTable& pt) { pt.InsertText(2, u"XY"); }, 6},
                      AnchorCase{"InsertJustBefore", [](PieceTable& pt) { pt.InsertText(4, u"XYZ"); }, 7},
                      AnchorCase{"InsertJustAfter", [](PieceTable& pt) { pt.InsertText(5, u"XY"); }, 4},
                      AnchorCase{"InsertNextParagraph", [](PieceTable& pt) { pt.InsertText(10, u"XY"); }, 4},
                      AnchorCase{"ParagraphBefore", [](PieceTable& pt) { pt.InsertParagraph(2); }, 5},
                      AnchorCase{"ParagraphAtAnchor", [](PieceTable& pt) { pt.InsertParagraph(4); }, 5},
                      AnchorCase{"ParagraphAfter", [](PieceTable& pt) { pt.InsertParagraph(5); }, 4},
                      AnchorCase{"PlainTextBefore", [](PieceTable& pt) { pt.InsertPlainText(0, u"x\ry\r"); }, 8},
                      AnchorCase{"DeleteBefore", [](PieceTable& pt) { pt.DeleteContent(1, 2); }, 2},
                      AnchorCase{"DeleteEndingAtAnchor", [](PieceTable& pt) { pt.DeleteContent(2, 2); }, 2},
                      AnchorCase{"DeleteAroundAnchor", [](PieceTable& pt) { pt.DeleteContent(3, 3); }, 3},
                      AnchorCase{"DeleteStartingAtAnchor", [](PieceTable& pt) { pt.DeleteContent(4, 2); }, 4},
                      AnchorCase{"DeleteAfter", [](PieceTable& pt) { pt.DeleteContent(5, 5); }, 4},
                      AnchorCase{"DeleteAcrossParagraphsAround", [](PieceTable& pt) { pt.DeleteContent(2, 9); }, 2},
                      AnchorCase{"DeleteEverything", [](PieceTable& pt) { pt.DeleteContent(0, 100); }, 0}),
    [](const ::testing::TestParamInfo<AnchorCase>& info) { return std::string(info.param.name); });

// An insertion exactly at the anchor moves it, unless the inserting history item's notification id
// is one the anchor was told to keep still for.
TEST(Anchor, InsertionAtAnchorMovesUnlessItsIdIsKept) {
  Doc d;
  d.Set(u"abcdef\rgh");
  Anchored moving(d, 3);
  Anchored keeping(d, 3);
  Anchored paragraphKeeping(d, 7);
  Anchored paragraphMoving(d, 7);
  // Ids come from one generator starting at 1; the next item to take one gets the value after this.
  int32_t next = d.model.History().GetNotificationId() + 1;
  keeping.anchor().NotChangeNotificationIds().push_back(next);
  d.pt->InsertText(3, u"XY");
  EXPECT_TRUE(moving.At(5));
  EXPECT_TRUE(keeping.At(3));
  EXPECT_EQ(d.Text(), u"abcXYdef\rgh\r");

  next = d.model.History().GetNotificationId() + 1;
  paragraphKeeping.anchor().NotChangeNotificationIds().push_back(next);
  d.pt->InsertParagraph(9);
  EXPECT_TRUE(paragraphMoving.At(10));
  // Kept before the new mark: the anchor stays in the first half, on its mark.
  EXPECT_TRUE(paragraphKeeping.At(9));
  EXPECT_EQ(paragraphKeeping.anchor().Position().paragraphIndex, 1);

  // Redo reuses the ids, so the kept anchor stays kept.
  d.model.Undo();
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"abcdef\rgh\r");
  d.model.Redo();
  EXPECT_TRUE(moving.At(5));
  EXPECT_TRUE(keeping.At(3));
}

// Many anchors against a reference computed from log positions alone, under random typing, new
// paragraphs, pasted lines, deletions spanning paragraphs, and undo/redo.
TEST(Anchor, RandomEditsMatchLogPositionReference) {
  std::mt19937 rng(97);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  Doc d;
  d.Set(u"The quick brown fox\rjumps over\rthe lazy dog");
  std::u16string text = d.Text();
  std::vector<std::unique_ptr<Anchored>> anchors;
  std::vector<DocumentLogPosition> expected;

  // A history step as seen from log positions: inserted text or a removed range.
  struct Step {
    bool insert;
    DocumentLogPosition start;
    std::u16string text;  // inserted or removed buffer text
  };
  std::vector<Step> done;
  size_t redoable = 0;  // steps past done.size() that can be redone, kept at the tail of `undone`
  std::vector<Step> undone;

  auto applyInsert = [&](DocumentLogPosition at, int32_t length) {
    for (auto& e : expected)
      if (e >= at) e += length;
  };
  auto applyRemove = [&](DocumentLogPosition start, DocumentLogPosition end) {
    for (auto& e : expected) {
      if (e >= end) e -= end - start;
      else if (e >= start) e = start;
    }
  };
  auto check = [&](int step) {
    ASSERT_EQ(Utf8(d.Text()), Utf8(text)) << "step " << step;
    ASSERT_EQ(d.pt->CheckIntegrity(), "") << "step " << step;
    for (size_t i = 0; i < anchors.size(); ++i) ASSERT_TRUE(anchors[i]->At(expected[i])) << "anchor " << i << " step " << step;
  };

  for (int step = 0; step < 1500; ++step) {
    DocumentLogPosition end = d.pt->GetDocumentEndLogPosition();
    if (anchors.size() < 40 && uniform(0, 3) == 0) {
      DocumentLogPosition at = uniform(0, end);
      anchors.push_back(std::make_unique<Anchored>(d, at));
      expected.push_back(at);
    }
    int32_t kind = uniform(0, 99);
    int32_t itemsBefore = d.model.History().CurrentIndex();
    if (kind < 6 && !done.empty()) {
      Step s = done.back();
      done.pop_back();
      d.model.Undo();
      if (s.insert) {
        applyRemove(s.start, s.start + static_cast<int32_t>(s.text.size()));
        text.erase(static_cast<size_t>(s.start), s.text.size());
      } else {
        applyInsert(s.start, static_cast<int32_t>(s.text.size()));
        text.insert(static_cast<size_t>(s.start), s.text);
      }
      undone.push_back(s);
      ++redoable;
    } else if (kind < 10 && redoable > 0) {
      Step s = undone.back();
      undone.pop_back();
      --redoable;
      d.model.Redo();
      if (s.insert) {
        applyInsert(s.start, static_cast<int32_t>(s.text.size()));
        text.insert(static_cast<size_t>(s.start), s.text);
      } else {
        applyRemove(s.start, s.start + static_cast<int32_t>(s.text.size()));
        text.erase(static_cast<size_t>(s.start), s.text.size());
      }
      done.push_back(s);
    } else if (kind < 75) {
      DocumentLogPosition at = uniform(0, end);
      std::u16string inserted;
      if (kind < 40) {
        inserted = std::u16string(static_cast<size_t>(uniform(1, 6)), static_cast<char16_t>(u'a' + step % 26));
        d.pt->InsertText(at, inserted);
      } else if (kind < 55) {
        inserted = u"\r";
        d.pt->InsertParagraph(at);
      } else {
        d.pt->InsertPlainText(at, u"12\r\n345\r6");
        inserted = u"12\r345\r6";
      }
      applyInsert(at, static_cast<int32_t>(inserted.size()));
      text.insert(static_cast<size_t>(at), inserted);
      done.push_back({true, at, inserted});
      undone.clear();
      redoable = 0;
    } else {
      DocumentLogPosition start = uniform(0, end);
      int32_t length = uniform(1, 15);
      // The last paragraph mark is never deleted.
      DocumentLogPosition stop = std::min(start + length, end);
      d.pt->DeleteContent(start, length);
      if (stop > start) {
        applyRemove(start, stop);
        done.push_back({false, start, text.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start))});
        text.erase(static_cast<size_t>(start), static_cast<size_t>(stop - start));
        undone.clear();
        redoable = 0;
      } else {
        ASSERT_EQ(d.model.History().CurrentIndex(), itemsBefore) << "an empty deletion recorded history";
      }
    }
    ASSERT_NO_FATAL_FAILURE(check(step));
  }
  EXPECT_GT(d.pt->GetParagraphCount(), 10);
}

}  // namespace
}  // namespace zeda
