/*
 * Runs each edit case from its initial text, optionally splits the runs by typing first, and then
 * applies the edit. It checks the buffer text, the integrity report, the number of new history
 * items and the first section's last paragraph index. It then undoes and redoes twice, comparing
 * the text and the Structure snapshot taken before and after. The standalone tests cover the CR LF
 * plain text, arguments that are rejected without change, nested updates that record one history
 * item, and a seeded random series of splits and deletions over 3000 paragraphs that is undone and
 * redone step by step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "model/core/Exceptions.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;
using modeltest::Structure;
using modeltest::Utf8;

// One parameter row: the edit is applied to a document built from initial, and the whole buffer
// must then equal expected.
struct EditCase {
  const char* name;
  std::u16string initial;  // paragraphs separated by CR, without the last mark
  std::function<void(PieceTable&)> edit;
  std::u16string expected;  // buffer text, last mark included
  // The number of history items the edit must add; 0 marks an edit that changes nothing, and the
  // undo/redo rounds are skipped for it.
  int32_t historyItems = 1;
  bool fragment = false;  // split the runs by typing before the edit
};

// Runs split by typing, so deletions have to cross run boundaries as well as paragraphs.
void Fragment(PieceTable& pt) {
  // Each insertion shifts the text after it, so the marks land at the positions they name in the
  // text already changed: "one two three" becomes "o_ne _two_ three", and DeleteAcrossRuns then
  // removes positions 2 to 10 to leave "o_three".
  for (DocumentLogPosition at : {1, 5, 9}) pt.InsertText(at, u"_");
}

// gtest prints a parameter through this, so a failure shows the case name rather than the struct's
// bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class Editing : public ::testing::TestWithParam<EditCase> {};

// Every edit yields the right text with a sound structure, records exactly one history item, and
// undo/redo moves between the exact texts and structures before and after.
TEST_P(Editing, TextStructureUndoRedo) {
  const EditCase& c = GetParam();
  Doc d;
  d.Set(c.initial);
  // Fragmenting comes before the snapshots and the history count, so undo must return to the
  // fragmented text and the typing's own history items are not counted against the edit.
  if (c.fragment) Fragment(*d.pt);
  ASSERT_EQ(d.pt->CheckIntegrity(), "");
  const std::u16string textBefore = d.Text();
  const std::string structureBefore = Structure(*d.pt);
  const int32_t itemsBefore = d.model.History().Count();

  c.edit(*d.pt);
  EXPECT_EQ(Utf8(d.Text()), Utf8(c.expected));
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
  // Only the edit's own history items are counted: itemsBefore already includes those from Set and
  // Fragment.
  EXPECT_EQ(d.model.History().Count(), itemsBefore + c.historyItems);
  // The document has one section, so its last paragraph index must follow every paragraph that is
  // added or removed.
  EXPECT_EQ(d.model.Sections()[0]->LastParagraphIndex(), d.pt->GetParagraphCount() - 1);
  const std::string structureAfter = Structure(*d.pt);

  // A second round shows that redo leaves the history able to undo the same item again.
  for (int round = 0; round < 2; ++round) {
    // With no item recorded, Undo would reach back to the Set transaction, so the rounds are
    // skipped.
    if (c.historyItems == 0) break;
    d.model.Undo();
    EXPECT_EQ(Utf8(d.Text()), Utf8(textBefore));
    EXPECT_EQ(Structure(*d.pt), structureBefore);
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
    EXPECT_EQ(d.model.Sections()[0]->LastParagraphIndex(), d.pt->GetParagraphCount() - 1);
    d.model.Redo();
    EXPECT_EQ(Utf8(d.Text()), Utf8(c.expected));
    EXPECT_EQ(Structure(*d.pt), structureAfter);
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Model, Editing,
    ::testing::Values(
        EditCase{"InsertTextInsideRun", u"hello\rworld", [](PieceTable& pt) { pt.InsertText(2, u"XY"); },
                 u"heXYllo\rworld\r"},
        EditCase{"InsertTextAtParagraphStart", u"hello\rworld", [](PieceTable& pt) { pt.InsertText(6, u"XY"); },
                 u"hello\rXYworld\r"},
        EditCase{"InsertTextAtDocumentEnd", u"hello\rworld", [](PieceTable& pt) { pt.InsertText(11, u"!"); },
                 u"hello\rworld!\r"},
        EditCase{"InsertTextIntoEmptyDocument", u"", [](PieceTable& pt) { pt.InsertText(0, u"abc"); }, u"abc\r"},
        EditCase{"InsertParagraphInsideRun", u"hello\rworld", [](PieceTable& pt) { pt.InsertParagraph(3); },
                 u"hel\rlo\rworld\r"},
        EditCase{"InsertParagraphAtStart", u"hello", [](PieceTable& pt) { pt.InsertParagraph(0); }, u"\rhello\r"},
        EditCase{"InsertParagraphAtMark", u"hello\rworld", [](PieceTable& pt) { pt.InsertParagraph(5); },
                 u"hello\r\rworld\r"},
        EditCase{"InsertParagraphAtDocumentEnd", u"hello", [](PieceTable& pt) { pt.InsertParagraph(5); },
                 u"hello\r\r"},
        EditCase{"InsertPlainTextWithMixedBreaks", u"hello\rworld",
                 [](PieceTable& pt) { pt.InsertPlainText(5, u"a\r\nb\nc\n\rd\r\re"); },
                 u"helloa\rb\rc\rd\r\re\rworld\r"},
        EditCase{"DeleteInsideParagraph", u"hello\rworld", [](PieceTable& pt) { pt.DeleteContent(1, 3); },
                 u"ho\rworld\r"},
        EditCase{"DeleteAcrossRuns", u"one two three",
                 [](PieceTable& pt) { pt.DeleteContent(2, 9); }, u"o_three\r", 1, true},
        EditCase{"DeleteAcrossThreeParagraphs", u"one\rtwo\rthree", [](PieceTable& pt) { pt.DeleteContent(2, 8); },
                 u"onree\r"},
        EditCase{"DeleteAcrossThreeFragmentedParagraphs", u"one\rtwo\rthree",
                 [](PieceTable& pt) { pt.DeleteContent(3, 10); }, u"o_nree\r", 1, true},
        EditCase{"DeleteOnlyAMark", u"one\rtwo\rthree", [](PieceTable& pt) { pt.DeleteContent(3, 1); },
                 u"onetwo\rthree\r"},
        EditCase{"DeleteWholeMiddleParagraph", u"one\rtwo\rthree", [](PieceTable& pt) { pt.DeleteContent(4, 4); },
                 u"one\rthree\r"},
        EditCase{"DeleteWholeFirstParagraphs", u"one\rtwo\rthree", [](PieceTable& pt) { pt.DeleteContent(0, 8); },
                 u"three\r"},
        EditCase{"DeleteThroughLastMarkKeepsIt", u"one\rtwo\rthree",
                 [](PieceTable& pt) { pt.DeleteContent(8, 100); }, u"one\rtwo\r\r"},
        EditCase{"DeleteEverythingLeavesOneParagraph", u"one\rtwo\rthree",
                 [](PieceTable& pt) {
                   // The length is the end position plus one, so the range reaches the last mark;
                   // true is the flag that the DeleteContent tests pass as lastSelected.
                   pt.DeleteContent(0, pt.GetDocumentEndLogPosition() + 1, true);
                   EXPECT_TRUE(pt.GetIsEmpty());
                 },
                 u"\r"},
        EditCase{"DeleteFromMarkOfPreviousThroughLastMark", u"one\rtwo",
                 [](PieceTable& pt) { pt.DeleteContent(3, 5); }, u"one\r"},
        EditCase{"DeleteOnlyLastMarkIsNoChange", u"one", [](PieceTable& pt) { pt.DeleteContent(3, 1); }, u"one\r",
                 0}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// (1, 4) gives "b\rc", the characters at positions 1 to 3, so the second argument is an end
// position and not a length; only the plain form turns each mark into CR LF.
TEST(EditingPlainText, MarksBecomeCrLf) {
  Doc d;
  d.Set(u"ab\rcd");
  EXPECT_EQ(d.Plain(), u"ab\r\ncd\r\n");
  EXPECT_EQ(d.pt->GetPlainText(1, 4), u"b\r\nc");
  EXPECT_EQ(d.pt->GetText(1, 4), u"b\rc");
}

// In "abc" the last mark sits at 3, so inserting at 4 is past the end; text holding a CR is
// refused by InsertText, since paragraphs come from InsertParagraph or InsertPlainText.
TEST(EditingErrors, BadPositionsAndTextAreRejectedWithoutChange) {
  Doc d;
  d.Set(u"abc");
  const int32_t items = d.model.History().Count();
  EXPECT_THROW(d.pt->InsertText(-1, u"x"), ArgumentOutOfRangeException);
  EXPECT_THROW(d.pt->InsertText(4, u"x"), ArgumentOutOfRangeException);
  EXPECT_THROW(d.pt->InsertText(1, u"x\ry"), ArgumentException);
  EXPECT_THROW(d.pt->InsertParagraph(5), ArgumentOutOfRangeException);
  EXPECT_THROW(d.pt->DeleteContent(-1, 2), ArgumentOutOfRangeException);
  EXPECT_THROW(d.pt->DeleteContent(4, 1), ArgumentOutOfRangeException);
  EXPECT_EQ(d.Text(), u"abc\r");
  EXPECT_EQ(d.model.History().Count(), items);
  // A throw inside an edit must not leave an update open, or every later edit would fold into it.
  EXPECT_FALSE(d.model.IsUpdateLocked());
}

// Several edits inside one outer update are one history transaction, undone and redone together.
TEST(EditingHistory, OneTransactionPerOuterUpdate) {
  Doc d;
  d.Set(u"abc");
  const int32_t items = d.model.History().Count();
  // "abc" becomes "aXbc", then "aX\rbc", and the inner delete of position 0 gives "X\rbc"; the
  // nested Begin/End pair adds no item of its own.
  d.model.BeginUpdate();
  d.pt->InsertText(1, u"X");
  d.pt->InsertParagraph(2);
  d.model.BeginUpdate();
  d.pt->DeleteContent(0, 1);
  d.model.EndUpdate();
  d.model.EndUpdate();
  EXPECT_EQ(d.Text(), u"X\rbc\r");
  EXPECT_EQ(d.model.History().Count(), items + 1);
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"abc\r");
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
  d.model.Redo();
  EXPECT_EQ(d.Text(), u"X\rbc\r");
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

}  // namespace
}  // namespace zeda

namespace zeda {
namespace {

// Splits, merges and whole-paragraph removals in a document deep enough that they cross paragraph
// tree nodes at every level, then everything undone and redone.
TEST(EditingLargeDocument, DeletionsAcrossTreeNodesUndoAndRedo) {
  modeltest::Doc d;
  std::u16string lines;
  // Each line is "p", one letter and a mark; the final mark gives a 3001st, empty paragraph.
  for (int i = 0; i < 3000; ++i) lines += u"p" + std::u16string(1, u'a' + i % 26) + u"\r";
  d.Set(lines);
  ASSERT_EQ(d.pt->GetParagraphCount(), 3001);
  // A depth of at least 3 makes splits and merges cross tree nodes above the leaves.
  ASSERT_GE(d.pt->Paragraphs().Depth(), 3);
  // The fixed seed repeats the same positions and lengths on every run, so a failing step number
  // can be reproduced.
  std::mt19937 rng(5);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  std::vector<std::u16string> texts{d.Text()};
  for (int step = 0; step < 150; ++step) {
    DocumentLogPosition end = d.pt->GetDocumentEndLogPosition();
    DocumentLogPosition at = uniform(0, end);
    // Every third step splits a paragraph; the others delete up to 400 positions, which can reach
    // past the end and are cut at the last mark.
    if (step % 3 == 0)
      d.pt->InsertParagraph(at);
    else
      d.pt->DeleteContent(at, uniform(1, 400));
    ASSERT_EQ(d.pt->CheckIntegrity(), "") << "step " << step;
    // A text is stored only when it changed, since an edit that changes nothing records no history
    // item, and each stored text must match exactly one undo.
    if (d.Text() != texts.back()) texts.push_back(d.Text());
  }
  // Undo walks from the newest stored text back to texts[0], the text as first built.
  for (size_t i = texts.size() - 1; i > 0; --i) {
    d.model.Undo();
    ASSERT_EQ(d.Text(), texts[i - 1]);
  }
  ASSERT_EQ(d.pt->CheckIntegrity(), "");
  // After every step is undone, the section again ends at the 3001st paragraph.
  EXPECT_EQ(d.model.Sections()[0]->LastParagraphIndex(), 3000);
  for (size_t i = 1; i < texts.size(); ++i) {
    d.model.Redo();
    ASSERT_EQ(d.Text(), texts[i]);
  }
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

}  // namespace
}  // namespace zeda
