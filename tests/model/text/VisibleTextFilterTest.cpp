/*
 * Checks the text filters on small modeltest documents: fields whose code-view flag decides
 * whether the code or the result shows, fields nested inside another field's result, hidden
 * character formatting weighed against the model's formatting-mark options, and a paragraph made
 * only of hidden runs. Every case builds its own document, and each filter is made over the piece
 * table and then asked about run indices and log positions. Filtered plain text ends each
 * paragraph with "\r\n".
 */
#include <gtest/gtest.h>

#include "model/formatting/PropertyObjects.h"
#include "model/text/VisibleTextFilter.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;

// "a{CODE}res›b" with the mark: runs a, {, CODE, }, res, ›, b, mark at positions 0, 1, 2, 6, 7,
// 10, 11, 12.
struct FieldDoc : Doc {
  Field* field;
  FieldDoc() {
    Set(u"ab");
    // CreateField returns an index into the piece table's Fields(), and the field goes in at
    // position 1, between "a" and "b".
    field = pt->Fields()[pt->CreateField(1, u"CODE", u"res")];
  }
};

TEST(VisibleTextFilter, FieldShowsItsCodeOrItsResult) {
  // One row per view. In the result view, position 3 falls inside CODE (2–5), so the visible
  // position moves forward to 7, where "res" starts. Going back from "b" at 11 lands on 9, the
  // last character of "res" (7–9). In the code view the same walk back lands on the code end at 6.
  struct Case {
    bool codeView;
    const char16_t* text;
    RunIndex nextAfterA, prevBeforeB;
    DocumentLogPosition visibleOfCode, nextFromA, prevFromB;
  } cases[] = {
      {false, u"aresb\r\n", 4, 4, 7, 7, 9},
      {true,
       u"a\x13"
       u"CODE\x15"
       u"b\r\n",
       1, 3, 2, 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codeView ? "code view" : "result view");
    FieldDoc d;
    d.field->SetIsCodeView(c.codeView);
    VisibleTextFilter filter(d.pt);
    // The end argument is one past the last position wanted, so 13 takes in the mark at 12.
    EXPECT_EQ(d.pt->GetFilteredPlainText(0, 13, &filter), c.text);
    // Run 5 is the result end ›. It is hidden in both views, while run 3, the code end, shows as
    // \x15 only in the code view.
    EXPECT_FALSE(filter.IsRunVisible(5)) << "the result end is never shown";
    EXPECT_EQ(filter.GetNextVisibleRunIndex(0), c.nextAfterA);
    EXPECT_EQ(filter.GetPrevVisibleRunIndex(6), c.prevBeforeB);
    // Position 3 lies in the field code and position 8 in the field result, so exactly one of them
    // is visible in each view.
    EXPECT_EQ(filter.IsPositionVisible(3), c.codeView);
    EXPECT_EQ(filter.IsPositionVisible(8), !c.codeView);
    EXPECT_EQ(filter.GetVisibleLogPosition(3), c.codeView ? 3 : c.visibleOfCode);
    EXPECT_EQ(filter.GetNextVisibleLogPosition(0), c.nextFromA);
    EXPECT_EQ(filter.GetPrevVisibleLogPosition(11), c.prevFromB);
    EXPECT_TRUE(filter.HasVisibleRunInParagraph(0));
  }
}

TEST(VisibleTextFilter, FieldInsideAnotherShowsOnlyWhereBothShow) {
  FieldDoc d;
  // The outer result "res" spans 7–9, so the inner field lands between "r" and "es".
  d.pt->CreateField(8, u"IN", u"x");  // inside the outer result "res"
  // The expected text shows that Fields()[0] is the inner field here: the outer field still shows
  // its result, with the inner code inside it.
  d.pt->Fields()[0]->SetIsCodeView(true);
  VisibleTextFilter filter(d.pt);
  EXPECT_EQ(d.pt->GetFilteredPlainText(0, d.pt->GetDocumentEndLogPosition() + 1, &filter),
            u"ar\x13IN\x15"
            u"esb\r\n");
  // The same filter object now gives different text, so it reads the code-view flags when asked
  // rather than when it was made. The outer code view hides its whole result, including the inner
  // field.
  d.field->SetIsCodeView(true);
  EXPECT_EQ(d.pt->GetFilteredPlainText(0, d.pt->GetDocumentEndLogPosition() + 1, &filter),
            u"a\x13"
            u"CODE\x15"
            u"b\r\n");
}

TEST(VisibleTextFilter, HiddenTextFollowsTheOptionsAndTheFilterKind) {
  struct Case {
    const char* name;
    FormattingMarkVisibility option;
    bool showAll;
    int filterKind;  // 0 visible text, 1 visible only, 2 empty
    const char16_t* text;
  } cases[] = {
      {"auto, show-all off", FormattingMarkVisibility::Auto, false, 0, u"ac\r\n"},
      {"auto, show-all on", FormattingMarkVisibility::Auto, true, 0, u"abc\r\n"},
      {"visible", FormattingMarkVisibility::Visible, false, 0, u"abc\r\n"},
      {"hidden, show-all on", FormattingMarkVisibility::Hidden, true, 0, u"ac\r\n"},
      {"visible-only filter ignores the options", FormattingMarkVisibility::Visible, true, 1, u"ac\r\n"},
      {"empty filter shows everything", FormattingMarkVisibility::Hidden, false, 2, u"abc\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d;
    d.Set(u"abc");
    // The two splits turn "abc" into runs "a", "b" and "c", so that only "b" (run 1) can be
    // hidden.
    d.pt->SplitTextRun(0, 0, 1);
    d.pt->SplitTextRun(0, 1, 1);
    d.pt->GetRunCharacterProperties(1).SetHidden(true);
    // Auto follows showHiddenText, Visible shows hidden text whatever that flag says, and Hidden
    // hides it even when show-all is on.
    d.model.FormattingMarkVisibilityOptions().hiddenText = c.option;
    d.model.FormattingMarkVisibilityOptions().showHiddenText = c.showAll;
    VisibleTextFilter visible(d.pt);
    VisibleOnlyTextFilter visibleOnly(d.pt);
    EmptyTextFilter empty(d.pt);
    VisibleTextFilterBase* filters[] = {&visible, &visibleOnly, &empty};
    // Index 0 is VisibleTextFilter, 1 is VisibleOnlyTextFilter and 2 is EmptyTextFilter.
    EXPECT_EQ(d.pt->GetFilteredPlainText(0, 4, filters[c.filterKind]), c.text);
    // Positions 1–2 give the full text without the leading "a" and the two-character paragraph
    // end: "ac\r\n" (4) becomes "c" (1), and "abc\r\n" (5) becomes "bc" (2).
    EXPECT_EQ(d.pt->GetFilteredPlainText(1, 3, filters[c.filterKind]).size(),
              std::u16string(c.text).size() - 3);
  }
}

TEST(VisibleTextFilter, ParagraphOfHiddenTextHasNoVisibleRun) {
  Doc d;
  d.Set(u"ab\rc");
  // Run 0 is "ab" and run 1 is the first paragraph's mark, so hiding both hides that whole
  // paragraph. "c" is run 2 and the last mark is run 3.
  d.pt->GetRunCharacterProperties(0).SetHidden(true);
  d.pt->GetRunCharacterProperties(1).SetHidden(true);
  VisibleTextFilter filter(d.pt);
  EXPECT_FALSE(filter.HasVisibleRunInParagraph(0));
  EXPECT_TRUE(filter.HasVisibleRunInParagraph(1));
  EXPECT_EQ(filter.FindVisibleRunForward(0), 2);
  // Searching for a visible paragraph run goes on to the second paragraph's mark, run 3, rather
  // than stopping at "c".
  EXPECT_EQ(filter.FindVisibleParagraphRunForward(0), 3);
  // Nothing before "c" is visible, so there is no previous visible run.
  EXPECT_EQ(filter.GetPrevVisibleRunIndex(2), -1);
  // With no filter argument the piece table uses its own filter, which hides the first paragraph
  // as well.
  EXPECT_EQ(d.pt->GetFilteredPlainText(0, 5), u"c\r\n") << "the piece table's own filter";
}

}  // namespace
}  // namespace zeda
