// Replacing a range, the deletion options and forced-visible insertion.
#include <gtest/gtest.h>

#include "model/formatting/PropertyObjects.h"
#include "model/styles/Styles.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;
using modeltest::Utf8;

struct ReplaceCase {
  const char* name;
  std::u16string initial;
  DocumentLogPosition position;
  int32_t length;
  std::u16string text;
  std::u16string expected;  // buffer text, last mark included
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceTextRange : public ::testing::TestWithParam<ReplaceCase> {};

// The new text is never inside the range that is deleted after it, however far the range reaches,
// and one undo gives back the old text.
TEST_P(ReplaceTextRange, KeepsTheNewTextAndUndoesInOneStep) {
  const ReplaceCase& c = GetParam();
  Doc d;
  d.Set(c.initial);
  const std::u16string before = d.Text();
  const int32_t items = d.model.History().Count();
  d.pt->ReplaceText(c.position, c.length, c.text);
  EXPECT_EQ(Utf8(d.Text()), Utf8(c.expected));
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
  EXPECT_EQ(d.model.History().Count(), items + 1);
  d.model.Undo();
  EXPECT_EQ(Utf8(d.Text()), Utf8(before));
  d.model.Redo();
  EXPECT_EQ(Utf8(d.Text()), Utf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTextRange,
    ::testing::Values(ReplaceCase{"PastTheEndFromTheStart", u"abc", 0, 4, u"hello", u"hello\r"},
                      ReplaceCase{"FarPastTheEnd", u"abc", 1, 10, u"XY", u"aXY\r"},
                      ReplaceCase{"ExactlyToTheLastMark", u"abc", 1, 2, u"XY", u"aXY\r"},
                      ReplaceCase{"InsideOneParagraph", u"abcd", 1, 2, u"X", u"aXd\r"},
                      ReplaceCase{"AcrossParagraphsToTheEnd", u"ab\rcd", 1, 5, u"X", u"aX\r"},
                      ReplaceCase{"WholeDocumentWithParagraphs", u"ab\rcd", 0, 6, u"x\ry", u"x\ry\r"},
                      ReplaceCase{"EmptyTextDeletes", u"abc", 0, 9, u"", u"\r"},
                      ReplaceCase{"AtTheEndInserts", u"abc", 3, 0, u"!", u"abc!\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// Select all (the last mark included), then delete: the paragraph left takes the look of the first
// paragraph of the selection, as a join would give it; without the option it keeps its own.
TEST(DeleteContent, LastParagraphSelectedTakesTheFirstParagraphsLook) {
  for (bool lastSelected : {false, true}) {
    SCOPED_TRACE(lastSelected);
    Doc d;
    d.Set(u"ab\rcd");
    const int32_t heading = d.model.ParagraphStyles().IndexOf(d.model.ParagraphStyles().GetHeadingParagraphStyle(1));
    d.pt->SetParagraphStyleIndex(0, heading);
    d.pt->GetParagraphProperties(0).SetLeftIndent(720);
    const auto firstLook = d.pt->Paragraphs()[0]->GetFormattingState();
    const auto lastLook = d.pt->Paragraphs()[1]->GetFormattingState();
    d.pt->DeleteContent(0, 6, lastSelected);
    ASSERT_EQ(Utf8(d.Text()), "\\r");
    EXPECT_EQ(d.pt->Paragraphs()[0]->GetFormattingState() == firstLook, lastSelected);
    EXPECT_EQ(d.pt->Paragraphs()[0]->GetFormattingState() == lastLook, !lastSelected);
    EXPECT_EQ(modeltest::StaleFormatting(*d.pt), "");
    d.model.Undo();
    EXPECT_EQ(Utf8(d.Text()), "ab\\rcd\\r");
    EXPECT_TRUE(d.pt->Paragraphs()[1]->GetFormattingState() == lastLook);
  }
}

// Backspace at the start of an empty paragraph removes that paragraph: the one above keeps its own
// mark (and so the formatting of what is typed at its end). Delete joins as before.
TEST(DeleteContent, BackspaceIntoAnEmptyParagraphKeepsTheMarkAbove) {
  for (bool backspace : {false, true}) {
    SCOPED_TRACE(backspace);
    Doc d;
    d.Set(u"ab\r\rcd");
    d.pt->GetRunCharacterProperties(1).SetFontBold(true);  // the mark of "ab"
    TextRunBase* markAbove = d.pt->Runs()[1];
    DeleteContentOptions options;
    options.backspacePressed = backspace;
    d.pt->DeleteContent(2, 1, options);
    ASSERT_EQ(Utf8(d.Text()), "ab\\rcd\\r");
    EXPECT_EQ(d.pt->Runs()[1] == markAbove, backspace);
    EXPECT_EQ(d.pt->Runs()[1]->GetFontBold(), backspace);
    d.model.Undo();
    EXPECT_EQ(Utf8(d.Text()), "ab\\r\\rcd\\r");
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
  }
}

// Text forced visible never comes out hidden, whether the hiding comes from the neighbour's own
// properties or from the paragraph style; typing on keeps it visible, and undo removes it.
TEST(InsertText, ForceVisibleIntoHiddenText) {
  for (bool byStyle : {false, true}) {
    SCOPED_TRACE(byStyle);
    Doc d;
    d.Set(u"abc");
    if (byStyle) {
      auto hidden = std::make_unique<ParagraphStyle>(&d.model, u"Hidden body");
      hidden->CharacterProperties().SetHidden(true);
      d.pt->SetParagraphStyleIndex(0, d.model.ParagraphStyles().Add(std::move(hidden)));
    } else {
      d.pt->GetRunCharacterProperties(0).SetHidden(true);
    }
    ASSERT_TRUE(d.pt->Runs()[0]->GetHidden());
    d.pt->InsertText(3, u"xy", true);
    d.pt->InsertText(5, u"z", true);
    EXPECT_EQ(Utf8(d.Text()), "abcxyz\\r");
    RunIndex r = d.pt->Runs().Count() - 2;
    EXPECT_EQ(d.pt->GetRunText(r), u"xyz");
    EXPECT_FALSE(d.pt->Runs()[r]->GetHidden());
    d.pt->InsertText(0, u"h");  // not forced: takes the neighbour's hidden look
    EXPECT_TRUE(d.pt->Runs()[0]->GetHidden());
    d.model.Undo();
    d.model.Undo();
    EXPECT_EQ(Utf8(d.Text()), "abc\\r");
    d.model.Redo();
    EXPECT_FALSE(d.pt->Runs()[d.pt->Runs().Count() - 2]->GetHidden());
  }
}

}  // namespace
}  // namespace zeda
