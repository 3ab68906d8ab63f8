/*
 * Tests the section commands. Each command is built from the model and a CommandContext holding a
 * piece table, a selection start and length, and caret page information. GetUIState reports
 * whether the command is enabled or checked for that context, and Execute applies the change as an
 * undoable step. The tests cover section breaks, page orientation, columns, paper kind, line
 * numbering, opening and moving between headers and footers, and the first-page and odd/even
 * switches.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "model/sections/SectionCommands.h"
#include "model/sections/SectionGroups.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;

// "one" | "two" | "three" as three sections.
struct ThreeSections : Doc {
  // With the separators, "one" takes positions 0 to 2 and "two" starts at 4. So position 5 lies in
  // the second section, and a selection from 1 of length 4 reaches into it.
  ThreeSections() { SetSections({u"one", u"two", u"three"}); }
  // Each context works on the main text, with default caret page information.
  CommandContext At(DocumentLogPosition start, int32_t length = 0) { return CommandContext{pt, start, length, {}}; }
};

// One table row for each break command, paired with the start type the new section should get.
TEST(SectionCommands, SectionBreaksStartTheNewSectionAsTheirKindSays) {
  using Make = std::function<std::unique_ptr<ModelCommand>(DocumentModel&, CommandContext)>;
  struct Case {
    SectionStartType startType;
    Make make;
  } cases[] = {
      {SectionStartType::NextPage,
       [](DocumentModel& m, CommandContext c) { return std::make_unique<InsertSectionBreakNextPageCommand>(m, c); }},
      {SectionStartType::OddPage,
       [](DocumentModel& m, CommandContext c) { return std::make_unique<InsertSectionBreakOddPageCommand>(m, c); }},
      {SectionStartType::EvenPage,
       [](DocumentModel& m, CommandContext c) { return std::make_unique<InsertSectionBreakEvenPageCommand>(m, c); }},
      {SectionStartType::Continuous,
       [](DocumentModel& m, CommandContext c) { return std::make_unique<InsertSectionBreakContinuousCommand>(m, c); }},
  };
  for (const Case& c : cases) {
    // Each break kind runs on a fresh document, so the checks on undo and section count do not
    // carry over between cases.
    Doc d;
    d.Set(u"abcd");
    // The break goes at the selection's end.
    EXPECT_TRUE(c.make(d.model, CommandContext{d.pt, 1, 2, {}})->Execute());
    EXPECT_EQ(d.Text(), u"abc\x1D" u"d\r");
    ASSERT_EQ(d.model.Sections().Count(), 2);
    EXPECT_EQ(GetGeneralSectionInfo(*d.model.Sections()[1]).StartType(), c.startType);
    // The section in front of the break keeps the default NextPage start type.
    EXPECT_EQ(GetGeneralSectionInfo(*d.model.Sections()[0]).StartType(), SectionStartType::NextPage);
    d.model.Undo();
    EXPECT_EQ(d.model.Sections().Count(), 1) << "one undo takes the break and its start type";
    EXPECT_EQ(d.Text(), u"abcd\r");

    // Not in a header.
    const int32_t header = d.model.Sections()[0]->Headers().Add(HeaderFooterType::Odd);
    PieceTable* story = d.model.Headers()[static_cast<size_t>(header)]->GetPieceTable();
    // The context's piece table is the header story, not the main text.
    auto inHeader = c.make(d.model, CommandContext{story, 0, 0, {}});
    EXPECT_FALSE(inHeader->GetUIState().enabled);
    EXPECT_FALSE(inHeader->Execute());

    // Nor in a table.
    d.pt->InsertTable(0, 1, 1);
    auto inTable = c.make(d.model, CommandContext{d.pt, 0, 0, {}});
    EXPECT_FALSE(inTable->GetUIState().enabled);
    // Position 2 lies outside the one-cell table, so the break is allowed there again.
    EXPECT_TRUE(c.make(d.model, CommandContext{d.pt, 2, 0, {}})->GetUIState().enabled);
  }
}

TEST(SectionCommands, OrientationColumnsPaperAndLineNumbering) {
  ThreeSections d;
  // The selection from "one" into "two" reaches the first two sections.
  SetLandscapePageOrientationCommand landscape(d.model, d.At(1, 4));
  EXPECT_FALSE(landscape.GetUIState().checked);
  landscape.Execute();
  for (SectionIndex s : {0, 1}) {
    const PageInfo& page = GetPageInfo(*d.model.Sections()[s]);
    EXPECT_TRUE(page.Landscape());
    // Landscape swaps Letter's sides, from 12240 by 15840 to 15840 by 12240.
    EXPECT_EQ(page.Width(), 15840);
    EXPECT_EQ(page.Height(), 12240);
    EXPECT_EQ(GetMarginsInfo(*d.model.Sections()[s]).Left(), 1700) << "margins stay";
  }
  EXPECT_FALSE(GetPageInfo(*d.model.Sections()[2]).Landscape());
  EXPECT_TRUE(landscape.GetUIState().checked);
  // Portrait reads as unchecked while the selected sections are landscape.
  EXPECT_FALSE(SetPortraitPageOrientationCommand(d.model, d.At(1, 4)).GetUIState().checked);

  // A caret at 5 reaches only the second section.
  SetSectionTwoColumnsCommand two(d.model, d.At(5));
  two.Execute();
  const ColumnsInfo& columns = GetColumnsInfo(*d.model.Sections()[1]);
  EXPECT_EQ(columns.ColumnCount(), 2);
  EXPECT_TRUE(columns.EqualWidthColumns());
  EXPECT_TRUE(two.GetUIState().checked);
  EXPECT_FALSE(SetSectionThreeColumnsCommand(d.model, d.At(5)).GetUIState().checked);
  // Repeating a setting that is already in place must add no history entry.
  const auto undoable = d.model.History().Count();
  SetSectionTwoColumnsCommand(d.model, d.At(5)).Execute();
  EXPECT_EQ(d.model.History().Count(), undoable) << "already two columns: nothing recorded";

  // The new kind's size is applied in the section's current orientation, so A4 comes out as 16839
  // by 11907.
  ChangeSectionPaperKindCommand a4(d.model, d.At(5), PaperKind::A4);
  a4.Execute();
  const PageInfo& page = GetPageInfo(*d.model.Sections()[1]);
  EXPECT_EQ(page.PaperKind(), PaperKind::A4);
  EXPECT_EQ(page.Width(), 16839) << "the sheet in the section's (landscape) orientation";
  EXPECT_EQ(page.Height(), 11907);
  EXPECT_TRUE(a4.GetUIState().checked);

  // Both commands are built before either runs, and their checked states are read after each
  // Execute, so GetUIState reflects the model as it is when called.
  SetSectionLineNumberingNoneCommand none(d.model, d.At(0));
  SetSectionLineNumberingContinuousCommand continuous(d.model, d.At(0));
  continuous.Execute();
  EXPECT_EQ(GetLineNumberingInfo(*d.model.Sections()[0]).Step(), 1);
  EXPECT_EQ(GetLineNumberingInfo(*d.model.Sections()[0]).NumberingRestartType(), LineNumberingRestart::Continuous);
  EXPECT_TRUE(continuous.GetUIState().checked);
  none.Execute();
  // A step of 0 is what turning line numbering off leaves.
  EXPECT_EQ(GetLineNumberingInfo(*d.model.Sections()[0]).Step(), 0);
  EXPECT_EQ(GetLineNumberingInfo(*d.model.Sections()[0]).NumberingRestartType(), LineNumberingRestartOff);
  EXPECT_TRUE(none.GetUIState().checked);
  EXPECT_FALSE(continuous.GetUIState().checked);
}

// The second section has no header of its own, so editing one creates an Odd header that all three
// sections then share.
TEST(SectionCommands, EditingAHeaderGivesItToTheSectionsSharingTheMissingOne) {
  ThreeSections d;
  EditPageHeaderCommand edit(d.model, d.At(5));
  edit.Execute();
  // An index of -1 means the section has no header of that type.
  const int32_t header = d.model.Sections()[1]->GetInnerHeaderIndex(HeaderFooterType::Odd);
  ASSERT_GE(header, 0);
  for (SectionIndex s : {0, 2})
    EXPECT_EQ(d.model.Sections()[s]->GetInnerHeaderIndex(HeaderFooterType::Odd), header) << s;
  PieceTable* story = d.model.Headers()[static_cast<size_t>(header)]->GetPieceTable();
  EXPECT_EQ(d.model.ActivePieceTable(), story);
  EXPECT_EQ(d.model.ActiveSectionIndex(), 1);

  // Editing it again opens the same one.
  EditPageHeaderCommand again(d.model, d.At(5));
  again.Execute();
  EXPECT_EQ(again.ActivatedPieceTable(), story);
  EXPECT_EQ(d.model.Headers().size(), 1u);

  // Unlinking from the previous section gives the second and third sections a copy.
  const CommandContext inHeader{story, 0, 0, {}};
  ToggleHeaderFooterLinkToPreviousCommand toggle(d.model, inHeader);
  EXPECT_TRUE(toggle.GetUIState().enabled);
  // Checked means the header is linked to the previous section's.
  EXPECT_TRUE(toggle.GetUIState().checked);
  // Unlinking gives the second section its own copy, and the third section, which followed the
  // second, shares that copy.
  toggle.Execute();
  const int32_t own = d.model.Sections()[1]->GetInnerHeaderIndex(HeaderFooterType::Odd);
  EXPECT_NE(own, header);
  EXPECT_EQ(d.model.Sections()[2]->GetInnerHeaderIndex(HeaderFooterType::Odd), own);
  EXPECT_EQ(d.model.ActivePieceTable(), d.model.Headers()[static_cast<size_t>(own)]->GetPieceTable())
      << "the section's own header is being edited now";

  // To the footer of the page, which is made; then back to the main text.
  GoToPageFooterCommand footer(d.model, CommandContext{d.model.ActivePieceTable(), 0, 0, {}});
  EXPECT_TRUE(footer.GetUIState().enabled);
  footer.Execute();
  EXPECT_TRUE(d.model.ActivePieceTable()->GetIsFooter());
  // Going to the footer is disabled when the caret is already in a footer.
  EXPECT_FALSE(GoToPageFooterCommand(d.model, CommandContext{d.model.ActivePieceTable(), 0, 0, {}}).GetUIState().enabled);
  // Moving to the next section's header or footer keeps the footer side, so the active story is
  // the third section's footer.
  GoToNextPageHeaderFooterCommand next(d.model, CommandContext{d.model.ActivePieceTable(), 0, 0, {}});
  next.Execute();
  EXPECT_EQ(d.model.ActiveSectionIndex(), 2);
  EXPECT_TRUE(d.model.ActivePieceTable()->GetIsFooter());
  ClosePageHeaderFooterCommand close(d.model, CommandContext{d.model.ActivePieceTable(), 0, 0, {}});
  // Closing returns editing to the main text.
  close.Execute();
  EXPECT_EQ(d.model.ActivePieceTable(), d.pt);
  // Closing is disabled from the main text.
  EXPECT_FALSE(ClosePageHeaderFooterCommand(d.model, d.At(0)).GetUIState().enabled);
}

TEST(SectionCommands, FirstPageAndOddAndEvenSwitches) {
  Doc d;
  d.Set(u"text");
  // Turns on a different first page for the only section.
  ToggleDifferentFirstPageCommand firstPage(d.model, CommandContext{d.pt, 0, 0, {}});
  firstPage.Execute();
  EXPECT_TRUE(firstPage.GetUIState().checked);
  // The caret on the section's first page now edits the first-page header.
  EditPageHeaderCommand edit(d.model, CommandContext{d.pt, 0, 0, CaretPageInfo{0, true, false}});
  edit.Execute();
  EXPECT_GE(d.model.Sections()[0]->GetInnerHeaderIndex(HeaderFooterType::First), 0);
  EXPECT_EQ(d.model.Sections()[0]->GetInnerHeaderIndex(HeaderFooterType::Odd), -1);

  ToggleDifferentOddAndEvenPagesCommand oddEven(d.model, CommandContext{d.pt, 0, 0, {}});
  oddEven.Execute();
  // Odd and even pages are a document property, not a section setting.
  EXPECT_TRUE(d.model.DocumentProperties().differentOddAndEvenPages);
  EXPECT_TRUE(oddEven.GetUIState().checked);
  // Undo turns the document property back off.
  d.model.Undo();
  EXPECT_FALSE(d.model.DocumentProperties().differentOddAndEvenPages);
}

}  // namespace
}  // namespace zeda
