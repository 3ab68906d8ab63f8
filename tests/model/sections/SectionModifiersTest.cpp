/*
 * Tests the section property modifiers (orientation, page setup, columns and line numbering),
 * ApplySectionFormatting over a range of log positions, and SectionProperties write-back. The
 * ThreeSections fixture builds a document with three sections and clears the history, so every
 * test counts only the changes it records itself. Modify hands one section and its index straight
 * to a modifier, while ApplySectionFormatting finds the sections of a range itself. Most tests
 * check the resulting values and also the history count or an undo, because a modifier that
 * changes nothing must record nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/Exceptions.h"
#include "model/sections/SectionGroups.h"
#include "model/sections/SectionModifiers.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;

// "one\rtwo\rthree\rfour" in three sections: paragraph 0 (positions 0-3), paragraphs 1-2
// (4-13) and paragraph 3 (14-18).
struct ThreeSections : Doc {
  ThreeSections() {
    Set(u"one\rtwo\rthree\rfour");
    // Clearing first leaves the collection holding exactly the three sections added below,
    // whatever Set built.
    model.Sections().Clear();
    model.Sections().Add(std::make_unique<Section>(&model, 0, 0));
    model.Sections().Add(std::make_unique<Section>(&model, 1, 2));
    model.Sections().Add(std::make_unique<Section>(&model, 3, 3));
    // The history is cleared after setup, so the fixture's own edits are never counted and a
    // refused call can expect a count of 0.
    model.History().Clear();
  }
  Section& At(SectionIndex index) { return *model.Sections()[index]; }
  // Bypasses ApplySectionFormatting and its range lookup: the modifier runs on the one section at
  // index.
  void Modify(SectionIndex index, const SectionPropertyModifierBase& modifier) {
    modifier.ModifySection(At(index), index);
  }
};

// The order is left, right, top, bottom, which every expected margin vector in this file follows.
std::vector<int32_t> Margins(const Section& section) {
  const MarginsInfo& m = GetMarginsInfo(section);
  return {m.Left(), m.Right(), m.Top(), m.Bottom()};
}

// BeginUpdate and EndUpdate bracket the four setters, so the margins are set together in one
// update.
void SetMargins(DocumentModel& model, SectionIndex index, int32_t left, int32_t right, int32_t top, int32_t bottom) {
  SectionMargins margins = GetSectionMargins(model, index);
  margins.BeginUpdate();
  margins.SetLeft(left);
  margins.SetRight(right);
  margins.SetTop(top);
  margins.SetBottom(bottom);
  margins.EndUpdate();
}

// The orientation modifier swaps the sheet from 12240 by 15840 to 15840 by 12240 but leaves the
// default margins 1700, 850, 1133 and 1133 where they were.
TEST(SectionModifiers, OrientationTurnsTheSheetButNotTheMargins) {
  ThreeSections d;
  d.Modify(0, SectionPageOrientationLandscapeModifier(true));
  const PageInfo& page = GetPageInfo(d.At(0));
  EXPECT_TRUE(page.Landscape());
  EXPECT_EQ(page.Width(), 15840);
  EXPECT_EQ(page.Height(), 12240);
  EXPECT_EQ(Margins(d.At(0)), (std::vector<int32_t>{1700, 850, 1133, 1133}));
  EXPECT_EQ(d.model.History().Count(), 1);
  // The value read back is the section's current state, not the false the modifier was built with.
  EXPECT_TRUE(SectionPageOrientationLandscapeModifier(false).GetSectionPropertyValue(d.At(0)));

  // Already landscape: nothing, not even a swap.
  d.Modify(0, SectionPageOrientationLandscapeModifier(true));
  EXPECT_EQ(d.model.History().Count(), 1);
  EXPECT_EQ(GetPageInfo(d.At(0)).Width(), 15840);

  d.Modify(0, SectionPageOrientationLandscapeModifier(false));
  EXPECT_FALSE(GetPageInfo(d.At(0)).Landscape());
  EXPECT_EQ(GetPageInfo(d.At(0)).Width(), 12240);
}

// Page setup turns the margins along with the sheet, so a round trip through landscape and back
// restores 100, 200, 300 and 400.
TEST(SectionModifiers, PageSetupTurnsTheMarginsWithThePage) {
  ThreeSections d;
  SetMargins(d.model, 0, 100, 200, 300, 400);
  PageSetupInfo landscape;
  landscape.landscape = true;
  d.Modify(0, SectionPageSetupModifier(landscape));
  EXPECT_EQ(GetPageInfo(d.At(0)).Width(), 15840);
  EXPECT_EQ(GetPageInfo(d.At(0)).Height(), 12240);
  // Left takes the old top, right the old bottom, top the old right, bottom the old left.
  EXPECT_EQ(Margins(d.At(0)), (std::vector<int32_t>{300, 400, 200, 100}));

  PageSetupInfo portrait;
  portrait.landscape = false;
  d.Modify(0, SectionPageSetupModifier(portrait));
  EXPECT_EQ(Margins(d.At(0)), (std::vector<int32_t>{100, 200, 300, 400}));
  EXPECT_EQ(GetPageInfo(d.At(0)).Width(), 12240);

  // A negative top margin (text that does not give way to the header) turns into a left margin of
  // its width rather than refusing the turn.
  SetMargins(d.model, 1, 100, 200, -300, 400);
  d.Modify(1, SectionPageSetupModifier(landscape));
  EXPECT_EQ(Margins(d.At(1)), (std::vector<int32_t>{300, 400, 200, 100}));
  EXPECT_TRUE(GetPageInfo(d.At(1)).Landscape());

  // The given size and margins apply after the turn, so they are taken as given.
  PageSetupInfo sized;
  sized.landscape = true;
  sized.paperKind = PaperKind::A4;
  sized.paperWidth = 16839;
  sized.leftMargin = 1000;
  sized.differentFirstPage = true;
  sized.sectionStartType = SectionStartType::OddPage;
  d.Modify(0, SectionPageSetupModifier(sized));
  const PageInfo& page = GetPageInfo(d.At(0));
  EXPECT_EQ(page.PaperKind(), PaperKind::A4);
  EXPECT_EQ(page.Width(), 16839);
  EXPECT_EQ(page.Height(), 12240);
  EXPECT_EQ(Margins(d.At(0)), (std::vector<int32_t>{1000, 400, 200, 100}));
  EXPECT_TRUE(GetGeneralSectionInfo(d.At(0)).DifferentFirstPage());
  EXPECT_EQ(GetGeneralSectionInfo(d.At(0)).StartType(), SectionStartType::OddPage);
  // The other sections are untouched.
  EXPECT_EQ(d.At(2).GetGroupIndex(SectionGroup::Page), 0);
  EXPECT_EQ(d.At(2).GetGroupIndex(SectionGroup::Margins), 0);
}

// differentOddAndEvenPages lives in the document properties, not in a section, yet the section
// modifier sets it as one history item that undo and redo reverse.
TEST(SectionModifiers, PageSetupSwitchesOddAndEvenPagesUndoably) {
  ThreeSections d;
  PageSetupInfo value;
  value.differentOddAndEvenPages = true;
  ApplySectionFormatting(d.model, 0, 1, SectionPageSetupModifier(value));
  EXPECT_TRUE(d.model.DocumentProperties().differentOddAndEvenPages);
  EXPECT_EQ(d.model.History().Count(), 1);
  d.model.Undo();
  EXPECT_FALSE(d.model.DocumentProperties().differentOddAndEvenPages);
  d.model.Redo();
  EXPECT_TRUE(d.model.DocumentProperties().differentOddAndEvenPages);
}

// Section 1's left margin of 999 disagrees with the 1700 of the others, so the merged value leaves
// leftMargin empty. The right margin of 850, which all three sections share, is kept.
TEST(SectionModifiers, PageSetupValueOfSeveralSectionsKeepsWhatTheyAgreeOn) {
  ThreeSections d;
  GetSectionMargins(d.model, 1).SetLeft(999);
  const SectionPageSetupModifier modifier{PageSetupInfo{}};
  const PageSetupInfo merged = modifier.GetMergedSectionPropertyValue(d.model.Sections(), 0, 2);
  EXPECT_FALSE(merged.leftMargin.has_value());
  EXPECT_EQ(merged.rightMargin, 850);
  EXPECT_EQ(merged.paperKind, PaperKind::Letter);
  EXPECT_EQ(merged.landscape, false);
  EXPECT_EQ(merged.differentOddAndEvenPages, false);
}

// One column-setup case: a label, the dialog value to apply, and the expected count, equal-width
// flag, spacing and explicit column list.
struct ColumnsCase {
  const char* what;
  ColumnsInfoUI value;
  int32_t count;
  bool equal;
  int32_t space;
  std::vector<ColumnInfo> columns;
};

// Here (9000 - 708) / 2 = 8292 / 2 = 4146. In the fourth case the missing spacing of the first
// column falls back to 708, and the missing width of the second takes the even share of 4146, not
// what is left of 9000.
TEST(SectionModifiers, ColumnsSetup) {
  // Text width 9000 with the default spacing 708: two even columns are (9000 - 708) / 2 wide.
  const std::vector<ColumnsCase> cases = {
      {"three equal columns with a given spacing", {9000, true, 3, {{std::nullopt, 500}}}, 3, true, 500, {}},
      {"equal, spacing kept", {9000, true, 2, {}}, 2, true, 708, {}},
      {"two unequal columns spread evenly", {9000, false, 2, {}}, 2, false, 708, {{4146, 708}, {4146, 708}}},
      {"a given width wins over the even share",
       {9000, false, 2, {{3000, std::nullopt}, {std::nullopt, 100}}},
       2,
       false,
       708,
       {{3000, 708}, {4146, 100}}},
      {"a count of 0 is no count", {9000, std::nullopt, 0, {}}, 1, true, 708, {}},
  };
  // Each case starts from a fresh document, so no case sees another's columns.
  for (const ColumnsCase& c : cases) {
    ThreeSections d;
    d.Modify(1, SectionColumnsSetupModifier(c.value));
    const ColumnsInfo& columns = GetColumnsInfo(d.At(1));
    EXPECT_EQ(columns.ColumnCount(), c.count) << c.what;
    EXPECT_EQ(columns.EqualWidthColumns(), c.equal) << c.what;
    EXPECT_EQ(columns.Space(), c.space) << c.what;
    EXPECT_EQ(columns.Columns(), c.columns) << c.what;
    // LE rather than EQ lets a case that leaves the section as it was record nothing.
    EXPECT_LE(d.model.History().Count(), 1) << c.what;
  }
}

// First sets two explicit unequal columns. Restating only the unequal flag, with no count and no
// columns, must keep them and record no change.
TEST(SectionModifiers, ColumnsSetupKeepsUnequalColumnsWhenOnlyTheFlagIsRestated) {
  ThreeSections d;
  d.Modify(0, SectionColumnsSetupModifier(ColumnsInfoUI{9000, false, 2, {{2000, 300}, {5000, 0}}}));
  ASSERT_EQ(GetColumnsInfo(d.At(0)).Columns(), (std::vector<ColumnInfo>{{2000, 300}, {5000, 0}}));
  const int32_t recorded = d.model.History().Count();
  d.Modify(0, SectionColumnsSetupModifier(ColumnsInfoUI{9000, false, std::nullopt, {}}));
  EXPECT_EQ(d.model.History().Count(), recorded);
  // Giving the count spreads them evenly again.
  d.Modify(0, SectionColumnsSetupModifier(ColumnsInfoUI{9000, false, 2, {}}));
  EXPECT_EQ(GetColumnsInfo(d.At(0)).Columns(), (std::vector<ColumnInfo>{{4146, 708}, {4146, 708}}));

  // The value a dialog starts from.
  const ColumnsInfoUI shown = SectionColumnsSetupModifier(ColumnsInfoUI{}).GetSectionPropertyValue(d.At(0));
  EXPECT_EQ(shown.textWidth, 12240 - 1700 - 850);
  EXPECT_EQ(shown.columnCount, 2);
  EXPECT_EQ(shown.equalColumnWidth, false);
  ASSERT_EQ(shown.columns.size(), 2u);
  EXPECT_EQ(shown.columns[0].width, 4146);
}

// Continuous turns numbering on with step 1. The Off value sets step 0 and stores the restart type
// checked below, and reading back gives LineNumberingRestartOff whenever that state is found. Each
// of the two modifies adds one history item.
TEST(SectionModifiers, LineNumberingMenuSwitchesNumberingOffAndOn) {
  ThreeSections d;
  d.Modify(0, SectionLineNumberingStepAndRestartModifier(LineNumberingRestart::Continuous));
  EXPECT_EQ(GetLineNumberingInfo(d.At(0)).Step(), 1);
  EXPECT_EQ(GetLineNumberingInfo(d.At(0)).NumberingRestartType(), LineNumberingRestart::Continuous);
  const SectionLineNumberingStepAndRestartModifier off(LineNumberingRestartOff);
  EXPECT_EQ(off.GetSectionPropertyValue(d.At(0)), LineNumberingRestart::Continuous);

  d.Modify(0, off);
  EXPECT_EQ(GetLineNumberingInfo(d.At(0)).Step(), 0);
  EXPECT_EQ(static_cast<int>(GetLineNumberingInfo(d.At(0)).NumberingRestartType()), 255);
  EXPECT_EQ(off.GetSectionPropertyValue(d.At(0)), LineNumberingRestartOff);
  // A new document numbers no lines: the menu shows "none" though the restart kind is NewPage.
  EXPECT_EQ(off.GetSectionPropertyValue(d.At(1)), LineNumberingRestartOff);
  EXPECT_EQ(d.model.History().Count(), 2);
}

// The whole line numbering record is replaced in one history item. A negative distance throws
// InvalidPropertyValueException and leaves the history at one item.
TEST(SectionModifiers, LineNumberingModifierReplacesTheRecordInOneChange) {
  ThreeSections d;
  LineNumberingInfo value = LineNumberingInfo::CreateDefault();
  value.SetStep(5);
  value.SetDistance(360);
  value.SetStartingLineNumber(10);
  value.SetNumberingRestartType(LineNumberingRestart::NewSection);
  d.Modify(2, SectionLineNumberingModifier(value));
  EXPECT_EQ(GetLineNumberingInfo(d.At(2)), value);
  EXPECT_EQ(d.model.History().Count(), 1);
  value.SetDistance(-1);
  EXPECT_THROW(d.Modify(2, SectionLineNumberingModifier(value)), InvalidPropertyValueException);
  EXPECT_EQ(d.model.History().Count(), 1);
}

// Text "one\rtwo\rthree\rfour" has section 0 at positions 0-3, section 1 at 4-13 and section 2 at
// 14-18. For example, 5 + 9 covers 5..13 and so only section 1, while 5 + 10 reaches 14 and takes
// in section 2. A start of 500, past the end, still lands in the last section.
TEST(SectionModifiers, ApplySectionFormattingCoversTheSectionsOfTheRange) {
  struct Case {
    DocumentLogPosition start;
    int32_t length;
    std::vector<bool> landscape;
  };
  const std::vector<Case> cases = {
      {0, 1, {true, false, false}},
      {3, 1, {true, false, false}},    // the first section's paragraph mark
      {3, 2, {true, true, false}},     // one character into the second section
      {5, 9, {false, true, false}},    // up to the second section's last mark
      {5, 10, {false, true, true}},
      {10, 1000, {false, true, true}}, // past the end stops at the last section
      {500, 1, {false, false, true}},
  };
  for (const Case& c : cases) {
    ThreeSections d;
    ApplySectionFormatting(d.model, c.start, c.length, SectionPageOrientationLandscapeModifier(true));
    std::vector<bool> landscape;
    for (SectionIndex s = 0; s < 3; ++s) landscape.push_back(GetPageInfo(d.At(s)).Landscape());
    EXPECT_EQ(landscape, c.landscape) << c.start << "+" << c.length;
    // One undo takes back every section.
    EXPECT_EQ(d.model.History().Count(), 1);
    d.model.Undo();
    for (SectionIndex s = 0; s < 3; ++s) EXPECT_FALSE(GetPageInfo(d.At(s)).Landscape());
  }
}

// Each bad argument throws InvalidPropertyValueException with a message naming the value and the
// parameter, and nothing is recorded.
TEST(SectionModifiers, ApplySectionFormattingRefusesABadRange) {
  struct Case {
    DocumentLogPosition start;
    int32_t length;
    std::string message;
  };
  for (const Case& c : {Case{-1, 1, "'-1' is not a valid value for 'logPositionStart'"},
                        Case{0, 0, "'0' is not a valid value for 'length'"},
                        Case{2, -3, "'-3' is not a valid value for 'length'"}}) {
    ThreeSections d;
    try {
      ApplySectionFormatting(d.model, c.start, c.length, SectionPageOrientationLandscapeModifier(true));
      ADD_FAILURE() << c.message;
    } catch (const InvalidPropertyValueException& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(d.model.History().Count(), 0);
  }
}

// SectionProperties reads section 1 into a snapshot. Its setters change only the snapshot until
// CopyToSection writes it back, and the write-back raises a single end-of-update event and is
// taken back by a single Undo.
TEST(SectionModifiers, SectionPropertiesWriteBackInOneUpdate) {
  ThreeSections d;
  SectionProperties properties(d.At(1));
  EXPECT_EQ(properties.PageWidth(), 12240);
  EXPECT_EQ(properties.LeftMargin(), 1700);
  properties.SetPageWidth(11907);
  properties.SetLeftMargin(1440);
  properties.SetColumnCount(2);
  int updates = 0;
  // The handler is added after the setters, so only the updates made by CopyToSection are counted.
  d.model.onEndDocumentUpdate_.Add([&](const DocumentUpdateCompleteEventArgs&) { ++updates; });
  properties.CopyToSection();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(GetPageInfo(d.At(1)).Width(), 11907);
  EXPECT_EQ(GetMarginsInfo(d.At(1)).Left(), 1440);
  EXPECT_EQ(GetColumnsInfo(d.At(1)).ColumnCount(), 2);
  // Only section 1 is written; section 0 keeps its width.
  EXPECT_EQ(GetPageInfo(d.At(0)).Width(), 12240);
  d.model.Undo();
  EXPECT_EQ(GetPageInfo(d.At(1)).Width(), 12240);
  EXPECT_EQ(GetMarginsInfo(d.At(1)).Left(), 1700);
}

}  // namespace
}  // namespace zeda
