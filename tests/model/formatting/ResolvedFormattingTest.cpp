// The cached resolved formatting of runs and paragraphs follows every change of what it is resolved
// from, and undo gives back the exact formatting of joined runs and merged paragraphs.
#include <gtest/gtest.h>

#include <functional>

#include "model/formatting/PropertyObjects.h"
#include "model/formatting/TabFormatting.h"
#include "model/styles/Styles.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;
using modeltest::StaleFormatting;
using modeltest::Utf8;

// Reads every run's and paragraph's formatting, so that each holds a cached value to go stale.
void ResolveAll(PieceTable& pt) {
  for (RunIndex r = 0; r < pt.Runs().Count(); ++r) pt.GetMergedCharacterFormatting(r);
  for (ParagraphIndex p = 0; p < pt.Paragraphs().Count(); ++p) pt.GetMergedParagraphFormatting(p);
}

struct StaleCase {
  const char* name;
  std::function<void(Doc&)> edit;
};

void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

class CachedFormatting : public ::testing::TestWithParam<StaleCase> {};

// "ab" in Normal, "cd" in Heading 1 with hidden characters: after each edit, and after its undo and
// redo, no run or paragraph keeps a resolution that differs from a fresh one.
TEST_P(CachedFormatting, NeverStaleAfterEditUndoRedo) {
  Doc d;
  d.Set(u"ab\rcd\ref");
  ParagraphStyle* heading = d.model.ParagraphStyles().GetHeadingParagraphStyle(1);
  heading->CharacterProperties().SetHidden(true);
  d.pt->SetParagraphStyleIndex(1, d.model.ParagraphStyles().IndexOf(heading));
  d.model.History().Clear();
  ResolveAll(*d.pt);
  ASSERT_EQ(StaleFormatting(*d.pt), "");
  GetParam().edit(d);
  EXPECT_EQ(StaleFormatting(*d.pt), "");
  ResolveAll(*d.pt);
  d.model.Undo();
  EXPECT_EQ(StaleFormatting(*d.pt), "");
  ResolveAll(*d.pt);
  d.model.Redo();
  EXPECT_EQ(StaleFormatting(*d.pt), "");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, CachedFormatting,
    ::testing::Values(
        StaleCase{"MergeIntoNormalByDeletingTheMark", [](Doc& d) { d.pt->DeleteContent(2, 1); }},
        StaleCase{"MergeIntoHeadingByDeletingTheMark", [](Doc& d) { d.pt->DeleteContent(5, 1); }},
        StaleCase{"DeletingAcrossParagraphs", [](Doc& d) { d.pt->DeleteContent(1, 5); }},
        StaleCase{"SplittingTheHeading", [](Doc& d) { d.pt->InsertParagraph(4); }},
        StaleCase{"ParagraphStyleChange", [](Doc& d) { d.pt->SetParagraphStyleIndex(1, 0); }},
        StaleCase{"ParagraphStyleOverAWordAndAParagraph",
                  [](Doc& d) { d.pt->ApplyParagraphStyle(0, 4, 0); }},
        StaleCase{"ReplacingToTheEnd", [](Doc& d) { d.pt->ReplaceText(1, 20, u"X\rY"); }},
        StaleCase{"JoiningMarksWithTheSecondStyle",
                  [](Doc& d) {
                    d.model.EditingOptions().mergeUseFirstParagraphStyle = false;
                    d.pt->DeleteContent(2, 1);
                  }},
        StaleCase{"CopyFromAnotherDocument",
                  [](Doc& d) {
                    Doc source;
                    source.Set(u"xy\rzw");
                    source.pt->SetParagraphStyleIndex(
                        0, source.model.ParagraphStyles().IndexOf(source.model.ParagraphStyles().GetHeadingParagraphStyle(2)));
                    d.pt->InsertDocumentModelContent(source.model, 4);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The example of the report: "cd" in Heading 1, read, then its mark's predecessor goes: "cd" now lies
// in Normal and must not stay bold 14 pt or hidden.
TEST(CachedFormatting, RunsMovedIntoAnotherParagraphLoseTheOldStylesLook) {
  Doc d;
  d.Set(u"ab\rcd");
  ParagraphStyle* heading = d.model.ParagraphStyles().GetHeadingParagraphStyle(1);
  heading->CharacterProperties().SetHidden(true);
  d.pt->SetParagraphStyleIndex(1, d.model.ParagraphStyles().IndexOf(heading));
  ASSERT_TRUE(d.pt->GetMergedCharacterFormatting(2).GetFontBold());
  ASSERT_EQ(d.pt->GetMergedCharacterFormatting(2).GetDoubleFontSize(), 28);
  d.pt->DeleteContent(2, 1);
  ASSERT_EQ(Utf8(d.Text()), "abcd\\r");
  const RunIndex cd = d.pt->Runs().Count() - 2;
  EXPECT_FALSE(d.pt->GetMergedCharacterFormatting(cd).GetFontBold());
  EXPECT_EQ(d.pt->GetMergedCharacterFormatting(cd).GetDoubleFontSize(), 22);
  EXPECT_FALSE(d.pt->Runs()[cd]->GetHidden());
}

// Undoing a join gives the second run its own formatting back, whatever the first one had.
TEST(JoinTextRuns, UndoRestoresTheSecondRunsFormatting) {
  Doc d;
  d.Set(u"aabb");
  d.pt->SplitTextRunCore(0, 0, 2);
  d.pt->GetRunCharacterProperties(1).SetFontBold(true);
  auto italic = std::make_unique<CharacterStyle>(&d.model, u"Slanted");
  italic->CharacterProperties().SetFontItalic(true);
  d.pt->SetRunCharacterStyleIndex(1, d.model.CharacterStyles().Add(std::move(italic)));
  const int32_t properties = d.pt->Runs()[1]->CharacterPropertiesIndex();
  const int32_t style = d.pt->Runs()[1]->CharacterStyleIndex();
  ResolveAll(*d.pt);
  d.pt->JoinTextRuns(0, 0);
  ASSERT_EQ(d.pt->Runs().Count(), 2);
  d.model.Undo();
  ASSERT_EQ(d.pt->Runs().Count(), 3);
  EXPECT_EQ(d.pt->Runs()[1]->CharacterPropertiesIndex(), properties);
  EXPECT_EQ(d.pt->Runs()[1]->CharacterStyleIndex(), style);
  EXPECT_TRUE(d.pt->Runs()[1]->GetFontBold());
  EXPECT_TRUE(d.pt->Runs()[1]->GetFontItalic());
  EXPECT_FALSE(d.pt->Runs()[0]->GetFontBold());
  EXPECT_EQ(StaleFormatting(*d.pt), "");
}

// Undoing a paragraph merge gives the first paragraph back every paragraph-level index, tabs and
// list membership included.
TEST(MergeParagraphs, UndoRestoresEveryParagraphLevelIndex) {
  for (bool useFirst : {true, false}) {
    SCOPED_TRACE(useFirst);
    Doc d;
    d.Set(u"ab\rcd");
    d.model.EditingOptions().mergeUseFirstParagraphStyle = useFirst;
    TabFormattingInfo tabs;
    tabs.Add(TabInfo(1440, TabAlignmentType::Left, TabLeaderType::Dots));
    d.pt->GetParagraphTabs(0).SetTabs(tabs);
    d.pt->GetParagraphProperties(0).SetRightIndent(300);
    d.pt->Paragraphs()[0]->SetOwnNumberingListIndex(3);
    d.pt->Paragraphs()[0]->SetListLevelIndex(2);
    const auto before0 = d.pt->Paragraphs()[0]->GetFormattingState();
    const auto before1 = d.pt->Paragraphs()[1]->GetFormattingState();
    d.pt->DeleteContent(2, 1);
    EXPECT_TRUE(d.pt->Paragraphs()[0]->GetFormattingState() == (useFirst ? before0 : before1));
    d.model.Undo();
    EXPECT_TRUE(d.pt->Paragraphs()[0]->GetFormattingState() == before0);
    EXPECT_TRUE(d.pt->Paragraphs()[1]->GetFormattingState() == before1);
    EXPECT_EQ(d.pt->GetParagraphTabStops(0).Count(), 1);
  }
}

}  // namespace
}  // namespace zeda
