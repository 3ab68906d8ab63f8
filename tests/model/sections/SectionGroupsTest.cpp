/*
 * Tests the section property groups. Each section keeps one index per SectionGroup into the
 * model's caches of interned records. Handles such as GetSectionMargins(model, index) read from
 * and write to those records. Each setter validates its value, interns the resulting record, adds
 * one history entry and publishes an update whose change actions say what layout must be redone.
 * BeginUpdate and EndUpdate gather several setters into a single change. The tests cover the
 * defaults, rejected values, sets that change nothing, undo and redo, the actions each property
 * reports, paper kind validation, resetting groups and copying groups within a model and into
 * another model.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/core/Exceptions.h"
#include "model/sections/SectionGroups.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;
using Action = DocumentModelChangeAction;

// The bits that say what must be redone; the notification bits an update adds on its own
// (modified, content changed) are not the property's.
constexpr DocumentModelChangeActions RedoBits =
    Action::Redraw | Action::ResetPrimaryLayout | Action::ResetAllPrimaryLayout | Action::ResetSecondaryLayout |
    Action::ResetSelectionLayout | Action::ForceResize | Action::ResetRuler | Action::ForceResetHorizontalRuler |
    Action::ForceResetVerticalRuler;
// The four bits that most layout-affecting properties report; the cases add resize and ruler bits
// on top.
constexpr DocumentModelChangeActions Layout =
    Action::Redraw | Action::ResetPrimaryLayout | Action::ResetSecondaryLayout | Action::ResetSelectionLayout;

// What each published update asked for, and where its change started.
struct UpdateLog {
  // Subscribes to the end of every document update. The handler captures this and writes into the
  // log's two vectors.
  explicit UpdateLog(DocumentModel& model) {
    model.onEndDocumentUpdate_.Add([this](const DocumentUpdateCompleteEventArgs& args) {
      // Masking with RedoBits drops the modified and content-changed bits, so comparisons see only
      // the layout work a property asks for.
      actions.push_back(args.deferredChanges->ChangeActions() & RedoBits);
      starts.push_back(args.deferredChanges->ChangeStart().logPosition);
    });
  }
  // Kept in step with starts: entry i of each belongs to the i-th published update.
  std::vector<DocumentModelChangeActions> actions;
  std::vector<DocumentLogPosition> starts;
};

// "one\rtwo\rthree" in two sections: paragraphs 0-1 and 2.
struct TwoSections : Doc {
  // Replaces the default single section with one covering paragraphs 0 to 1 and one covering
  // paragraph 2. Clearing the history afterwards makes every count in a test start from zero.
  TwoSections() {
    Set(u"one\rtwo\rthree");
    model.Sections().Clear();
    model.Sections().Add(std::make_unique<Section>(&model, 0, 1));
    model.Sections().Add(std::make_unique<Section>(&model, 2, 2));
    model.History().Clear();
  }
};

// Checks every group record a fresh document starts with.
TEST(SectionGroups, NewDocumentHasTheDefaultRecords) {
  Doc d;
  ASSERT_EQ(d.model.Sections().Count(), 1);
  const Section& section = *d.model.Sections()[0];

  // Letter in portrait, at 1/1440 inch.
  const PageInfo& page = GetPageInfo(section);
  EXPECT_EQ(page.PaperKind(), PaperKind::Letter);
  EXPECT_FALSE(page.Landscape());
  EXPECT_EQ(page.Width(), 12240);
  EXPECT_EQ(page.Height(), 15840);

  // Converted from hundredths of a millimetre by truncation: rounding would give 1701 and 1134.
  const MarginsInfo& margins = GetMarginsInfo(section);
  EXPECT_EQ(margins.Left(), 1700);
  EXPECT_EQ(margins.Right(), 850);
  EXPECT_EQ(margins.Top(), 1133);
  EXPECT_EQ(margins.Bottom(), 1133);
  EXPECT_EQ(margins.HeaderOffset(), 708);
  EXPECT_EQ(margins.FooterOffset(), 708);
  EXPECT_EQ(margins.Gutter(), 0);
  EXPECT_EQ(margins.GutterAlignment(), SectionGutterAlignment::Left);

  const ColumnsInfo& columns = GetColumnsInfo(section);
  EXPECT_EQ(columns.ColumnCount(), 1);
  EXPECT_TRUE(columns.EqualWidthColumns());
  EXPECT_EQ(columns.Space(), 708);
  EXPECT_FALSE(columns.DrawVerticalSeparator());
  EXPECT_TRUE(columns.Columns().empty());

  const GeneralSectionInfo& general = GetGeneralSectionInfo(section);
  EXPECT_EQ(general.StartType(), SectionStartType::NextPage);
  EXPECT_FALSE(general.DifferentFirstPage());
  EXPECT_EQ(general.FirstPagePaperSource(), 0);
  EXPECT_EQ(general.OtherPagePaperSource(), 0);
  EXPECT_FALSE(general.OnlyAllowEditingOfFormFields());
  EXPECT_EQ(general.TextDirection(), TextDirection::LeftToRightTopToBottom);
  EXPECT_EQ(general.VerticalTextAlignment(), VerticalAlignment::Top);

  const PageNumberingInfo& pageNumbering = GetPageNumberingInfo(section);
  EXPECT_EQ(pageNumbering.NumberingFormat(), NumberingFormat::Decimal);
  EXPECT_EQ(pageNumbering.FirstPageNumber(), -1);
  EXPECT_TRUE(pageNumbering.ContinueNumbering());
  EXPECT_EQ(pageNumbering.ChapterSeparator(), u'\0');
  EXPECT_EQ(pageNumbering.ChapterHeaderStyle(), 0);

  const LineNumberingInfo& lineNumbering = GetLineNumberingInfo(section);
  EXPECT_EQ(lineNumbering.Step(), 0);
  EXPECT_EQ(lineNumbering.StartingLineNumber(), 1);
  EXPECT_EQ(lineNumbering.Distance(), 0);
  EXPECT_EQ(lineNumbering.NumberingRestartType(), LineNumberingRestart::NewPage);

  const FootNoteInfo& footNote = GetFootNoteInfo(section);
  EXPECT_EQ(footNote.Position(), FootNotePosition::BottomOfPage);
  EXPECT_EQ(footNote.NumberingFormat(), NumberingFormat::Decimal);
  EXPECT_EQ(footNote.NumberingRestartType(), LineNumberingRestart::Continuous);
  EXPECT_EQ(footNote.StartingNumber(), 1);
  EXPECT_TRUE(footNote.CustomMark().empty());

  // The endnote group starts on its own default item. Every other group starts at index 0, as the
  // loop in the validation test relies on.
  EXPECT_EQ(section.GetGroupIndex(SectionGroup::EndNote), FootNoteInfoCache::DefaultEndNoteItemIndex);
  const FootNoteInfo& endNote = GetEndNoteInfo(section);
  EXPECT_EQ(endNote.Position(), FootNotePosition::EndOfDocument);
  EXPECT_EQ(endNote.NumberingFormat(), NumberingFormat::LowerRoman);
  EXPECT_EQ(endNote.NumberingRestartType(), LineNumberingRestart::Continuous);
  EXPECT_EQ(endNote.StartingNumber(), 1);
  // The two defaults are distinct fixed items: interning an endnote default finds item 1.
  EXPECT_EQ(d.model.Cache().FootNoteInfoCache().GetItemIndex(FootNoteInfo::CreateDefaultEndNote()), 1);
}

// One rejected value: the setter to call, the message it must throw and the property it must name.
struct ValidationCase {
  const char* what;
  std::function<void(DocumentModel&)> set;
  std::string message;
  std::string propertyName;
};

// Every rejected value must throw InvalidPropertyValueException before anything is recorded. The
// message reads "'<value>' is not a valid value for '<property>'".
TEST(SectionGroups, OutOfRangeValuesRaiseTheValidationMessageAndChangeNothing) {
  const std::vector<ValidationCase> cases = {
      {"page width 0", [](DocumentModel& m) { GetSectionPage(m, 0).SetWidth(0); },
       "'0' is not a valid value for 'Width'", "Width"},
      {"page height -1", [](DocumentModel& m) { GetSectionPage(m, 0).SetHeight(-1); },
       "'-1' is not a valid value for 'Height'", "Height"},
      {"left -1", [](DocumentModel& m) { GetSectionMargins(m, 0).SetLeft(-1); },
       "'-1' is not a valid value for 'Left'", "Left"},
      {"right -1", [](DocumentModel& m) { GetSectionMargins(m, 0).SetRight(-1); },
       "'-1' is not a valid value for 'Right'", "Right"},
      {"gutter -1", [](DocumentModel& m) { GetSectionMargins(m, 0).SetGutter(-1); },
       "'-1' is not a valid value for 'Gutter'", "Gutter"},
      {"header offset -1", [](DocumentModel& m) { GetSectionMargins(m, 0).SetHeaderOffset(-1); },
       "'-1' is not a valid value for 'HeaderOffset'", "HeaderOffset"},
      {"footer offset -7", [](DocumentModel& m) { GetSectionMargins(m, 0).SetFooterOffset(-7); },
       "'-7' is not a valid value for 'FooterOffset'", "FooterOffset"},
      {"column space -1", [](DocumentModel& m) { GetSectionColumns(m, 0).SetSpace(-1); },
       "'-1' is not a valid value for 'Space'", "Space"},
      {"chapter style -1", [](DocumentModel& m) { GetSectionPageNumbering(m, 0).SetChapterHeaderStyle(-1); },
       "'-1' is not a valid value for 'ChapterHeaderStyle'", "ChapterHeaderStyle"},
      {"line distance -1", [](DocumentModel& m) { GetSectionLineNumbering(m, 0).SetDistance(-1); },
       "'-1' is not a valid value for 'Distance'", "Distance"},
      {"first line number -1", [](DocumentModel& m) { GetSectionLineNumbering(m, 0).SetStartingLineNumber(-1); },
       "'-1' is not a valid value for 'StartingLineNumber'", "StartingLineNumber"},
      {"line step -1", [](DocumentModel& m) { GetSectionLineNumbering(m, 0).SetStep(-1); },
       "'-1' is not a valid value for 'Step'", "Step"},
      {"endnote start -1", [](DocumentModel& m) { GetSectionEndNote(m, 0).SetStartingNumber(-1); },
       "'-1' is not a valid value for 'StartingNumber'", "StartingNumber"},
  };
  for (const ValidationCase& c : cases) {
    // A fresh document for each case, so the index check below starts from the defaults.
    Doc d;
    try {
      c.set(d.model);
      // Reached only when the setter did not throw.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const InvalidPropertyValueException& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
      EXPECT_EQ(e.PropertyName(), c.propertyName) << c.what;
    }
    // No history entry, and below, every group still at its default index: 1 for EndNote and 0 for
    // the rest.
    EXPECT_EQ(d.model.History().Count(), 0) << c.what;
    const Section& section = *d.model.Sections()[0];
    for (int32_t g = 0; g < SectionGroupCount; ++g)
      EXPECT_EQ(section.GetGroupIndex(static_cast<SectionGroup>(g)),
                static_cast<SectionGroup>(g) == SectionGroup::EndNote ? 1 : 0)
          << c.what;
  }
}

// Top and bottom may be negative, but left and right may not. Zero is a valid left margin, 1 the
// smallest width accepted, and 0 a valid footnote starting number.
TEST(SectionGroups, BoundaryValuesAreAccepted) {
  Doc d;
  // A handle on section 0's margins; its getters read the record it now points at.
  SectionMargins margins = GetSectionMargins(d.model, 0);
  margins.SetTop(-500);
  margins.SetBottom(-1);
  margins.SetLeft(0);
  EXPECT_EQ(margins.GetTop(), -500);
  EXPECT_EQ(margins.GetBottom(), -1);
  EXPECT_EQ(margins.GetLeft(), 0);
  GetSectionPage(d.model, 0).SetWidth(1);
  EXPECT_EQ(GetPageInfo(*d.model.Sections()[0]).Width(), 1);
  GetSectionFootNote(d.model, 0).SetStartingNumber(0);
  EXPECT_EQ(GetFootNoteInfo(*d.model.Sections()[0]).StartingNumber(), 0);
}

// Setting a property to the value it already has adds no history entry and publishes no update.
TEST(SectionGroups, SettingTheCurrentValueRecordsAndReportsNothing) {
  Doc d;
  UpdateLog log(d.model);
  GetSectionMargins(d.model, 0).SetLeft(1700);
  GetSectionPage(d.model, 0).SetPaperKind(PaperKind::Letter);
  // An empty column list equals the default record's empty Columns().
  GetSectionColumns(d.model, 0).SetColumns({});
  GetSectionPageNumbering(d.model, 0).SetContinueNumbering(true);
  // The endnote default already uses LowerRoman, so this is a no-op too.
  GetSectionEndNote(d.model, 0).SetNumberingFormat(NumberingFormat::LowerRoman);
  // A batch whose changes cancel out interns the same record again.
  SectionMargins margins = GetSectionMargins(d.model, 0);
  margins.BeginUpdate();
  margins.SetLeft(10);
  margins.SetLeft(1700);
  margins.EndUpdate();
  EXPECT_EQ(d.model.History().Count(), 0);
  EXPECT_TRUE(log.actions.empty());
  // The margins group still points at the default record at index 0.
  EXPECT_EQ(d.model.Sections()[0]->GetGroupIndex(SectionGroup::Margins), 0);
}

TEST(SectionGroups, ChangeIsUndoneAndRedoneWithItsActions) {
  TwoSections d;
  UpdateLog log(d.model);
  // Changes only the second section's left margin.
  GetSectionMargins(d.model, 1).SetLeft(2000);
  ASSERT_EQ(d.model.History().Count(), 1);
  EXPECT_EQ(GetMarginsInfo(*d.model.Sections()[1]).Left(), 2000);
  // The other section keeps its record, and the report starts at the changed section's text.
  EXPECT_EQ(GetMarginsInfo(*d.model.Sections()[0]).Left(), 1700);
  // Left-margin changes resize and reset the horizontal ruler, but not the vertical one.
  const auto horizontal = Layout | Action::ForceResize | Action::ForceResetHorizontalRuler;
  ASSERT_EQ(log.actions.size(), 1u);
  EXPECT_EQ(log.actions[0], horizontal);
  EXPECT_EQ(log.starts[0], 8);  // "one\rtwo\r"

  // Undo publishes its own update with the same actions and puts the section back on the original
  // record, index 0.
  d.model.Undo();
  EXPECT_EQ(GetMarginsInfo(*d.model.Sections()[1]).Left(), 1700);
  EXPECT_EQ(d.model.Sections()[1]->GetGroupIndex(SectionGroup::Margins), 0);
  ASSERT_EQ(log.actions.size(), 2u);
  EXPECT_EQ(log.actions[1], horizontal);
  d.model.Redo();
  EXPECT_EQ(GetMarginsInfo(*d.model.Sections()[1]).Left(), 2000);

  // Two sections given the same value share one record.
  GetSectionMargins(d.model, 0).SetLeft(2000);
  EXPECT_EQ(d.model.Sections()[0]->GetGroupIndex(SectionGroup::Margins),
            d.model.Sections()[1]->GetGroupIndex(SectionGroup::Margins));
}

// Three setters inside one batch become one history entry and one update.
TEST(SectionGroups, BatchUpdateRecordsOneChangeWithTheBatchActions) {
  Doc d;
  UpdateLog log(d.model);
  SectionMargins margins = GetSectionMargins(d.model, 0);
  margins.BeginUpdate();
  margins.SetLeft(100);
  margins.SetRight(200);
  margins.SetGutterAlignment(SectionGutterAlignment::Top);
  // Reads inside the batch see the pending record; the document does not yet.
  EXPECT_EQ(margins.GetLeft(), 100);
  EXPECT_EQ(GetMarginsInfo(*d.model.Sections()[0]).Left(), 1700);
  margins.EndUpdate();
  EXPECT_EQ(d.model.History().Count(), 1);
  ASSERT_EQ(log.actions.size(), 1u);
  // Left and Right alone would not reset the vertical ruler; the batch kind does.
  EXPECT_EQ(log.actions[0], Layout | Action::ForceResize | Action::ForceResetHorizontalRuler |
                                Action::ForceResetVerticalRuler);
  // A single undo restores all three margin fields.
  d.model.Undo();
  const MarginsInfo& undone = GetMarginsInfo(*d.model.Sections()[0]);
  EXPECT_EQ(undone.Left(), 1700);
  EXPECT_EQ(undone.Right(), 850);
  EXPECT_EQ(undone.GutterAlignment(), SectionGutterAlignment::Left);
}

// With FirstPageNumber unset (-1), turning ContinueNumbering off sets it to 1; any explicit value,
// 0 included, is kept.
TEST(SectionGroups, TurningContinueNumberingOffGivesAnUnsetFirstNumberOne) {
  struct Case {
    int32_t firstPageNumber;
    int32_t expected;
  };
  for (const Case c : {Case{-1, 1}, Case{5, 5}, Case{0, 0}}) {
    Doc d;
    SectionPageNumbering numbering = GetSectionPageNumbering(d.model, 0);
    numbering.SetFirstPageNumber(c.firstPageNumber);
    numbering.SetContinueNumbering(false);
    EXPECT_FALSE(numbering.GetContinueNumbering());
    EXPECT_EQ(numbering.GetFirstPageNumber(), c.expected) << c.firstPageNumber;
  }
  // Turning it on again keeps the number it was given.
  Doc d;
  // Starts from the default, where the first number is unset.
  SectionPageNumbering numbering = GetSectionPageNumbering(d.model, 0);
  numbering.SetContinueNumbering(false);
  numbering.SetContinueNumbering(true);
  // Turning numbering back on leaves the 1 that switching it off put there.
  EXPECT_EQ(numbering.GetFirstPageNumber(), 1);
}

// A property's setter paired with the masked change actions its single update must report.
struct ActionCase {
  const char* property;
  std::function<void(DocumentModel&)> set;
  DocumentModelChangeActions expected;
};

// Fixes the layout work each property asks for, so changing a property's actions fails here.
TEST(SectionGroups, EachPropertyReportsTheActionsItNeeds) {
  const auto resize = Action::ForceResize;
  const auto hRuler = Action::ForceResetHorizontalRuler;
  const auto vRuler = Action::ForceResetVerticalRuler;
  const auto flow = Action::Redraw | Action::ResetPrimaryLayout | Action::ResetSecondaryLayout;
  // Page and margin sizes resize the page. Height, orientation and vertical margins also reset the
  // vertical ruler. Column settings reset layout and the horizontal ruler without resizing.
  // General settings reflow the page. Form-field protection and paper sources need no layout at
  // all.
  const std::vector<ActionCase> cases = {
      {"Width", [](DocumentModel& m) { GetSectionPage(m, 0).SetWidth(10000); }, Layout | resize | hRuler},
      {"Height", [](DocumentModel& m) { GetSectionPage(m, 0).SetHeight(10000); }, Layout | resize | hRuler | vRuler},
      {"Landscape", [](DocumentModel& m) { GetSectionPage(m, 0).SetLandscape(true); },
       Layout | resize | hRuler | vRuler},
      {"PaperKind", [](DocumentModel& m) { GetSectionPage(m, 0).SetPaperKind(PaperKind::A4); },
       Layout | resize | hRuler | vRuler},
      {"Left", [](DocumentModel& m) { GetSectionMargins(m, 0).SetLeft(1); }, Layout | resize | hRuler},
      {"Right", [](DocumentModel& m) { GetSectionMargins(m, 0).SetRight(1); }, Layout | resize | hRuler},
      {"Gutter", [](DocumentModel& m) { GetSectionMargins(m, 0).SetGutter(1); }, Layout | resize | hRuler},
      {"GutterAlignment",
       [](DocumentModel& m) { GetSectionMargins(m, 0).SetGutterAlignment(SectionGutterAlignment::Right); },
       Layout | resize | hRuler},
      {"Top", [](DocumentModel& m) { GetSectionMargins(m, 0).SetTop(1); }, Layout | resize | hRuler | vRuler},
      {"Bottom", [](DocumentModel& m) { GetSectionMargins(m, 0).SetBottom(1); }, Layout | resize | hRuler | vRuler},
      {"HeaderOffset", [](DocumentModel& m) { GetSectionMargins(m, 0).SetHeaderOffset(1); },
       Layout | resize | hRuler | vRuler},
      {"FooterOffset", [](DocumentModel& m) { GetSectionMargins(m, 0).SetFooterOffset(1); },
       Layout | resize | hRuler | vRuler},
      {"EqualWidthColumns", [](DocumentModel& m) { GetSectionColumns(m, 0).SetEqualWidthColumns(false); },
       Layout | hRuler},
      {"Space", [](DocumentModel& m) { GetSectionColumns(m, 0).SetSpace(1); }, Layout | hRuler},
      {"ColumnCount", [](DocumentModel& m) { GetSectionColumns(m, 0).SetColumnCount(2); }, Layout | hRuler},
      {"DrawVerticalSeparator", [](DocumentModel& m) { GetSectionColumns(m, 0).SetDrawVerticalSeparator(true); },
       Layout | Action::ResetRuler},
      {"DifferentFirstPage", [](DocumentModel& m) { GetSectionGeneralSettings(m, 0).SetDifferentFirstPage(true); },
       flow},
      {"TextDirection",
       [](DocumentModel& m) {
         GetSectionGeneralSettings(m, 0).SetTextDirection(TextDirection::TopToBottomRightToLeft);
       },
       flow},
      {"StartType",
       [](DocumentModel& m) { GetSectionGeneralSettings(m, 0).SetStartType(SectionStartType::Continuous); }, flow},
      {"VerticalTextAlignment",
       [](DocumentModel& m) { GetSectionGeneralSettings(m, 0).SetVerticalTextAlignment(VerticalAlignment::Center); },
       Action::Redraw | Action::ResetSecondaryLayout},
      {"OnlyAllowEditingOfFormFields",
       [](DocumentModel& m) { GetSectionGeneralSettings(m, 0).SetOnlyAllowEditingOfFormFields(true); }, 0},
      {"FirstPagePaperSource", [](DocumentModel& m) { GetSectionGeneralSettings(m, 0).SetFirstPagePaperSource(2); },
       0},
      {"OtherPagePaperSource", [](DocumentModel& m) { GetSectionGeneralSettings(m, 0).SetOtherPagePaperSource(2); },
       0},
      {"FirstPageNumber", [](DocumentModel& m) { GetSectionPageNumbering(m, 0).SetFirstPageNumber(3); }, flow},
      {"NumberingFormat",
       [](DocumentModel& m) { GetSectionPageNumbering(m, 0).SetNumberingFormat(NumberingFormat::UpperRoman); },
       flow},
      {"LineNumbering Step", [](DocumentModel& m) { GetSectionLineNumbering(m, 0).SetStep(5); }, Layout},
      {"FootNote Position",
       [](DocumentModel& m) { GetSectionFootNote(m, 0).SetPosition(FootNotePosition::BelowText); }, Layout},
      {"EndNote CustomMark", [](DocumentModel& m) { GetSectionEndNote(m, 0).SetCustomMark(u"*"); }, Layout},
      {"Columns batch",
       [](DocumentModel& m) {
         // DrawVerticalSeparator alone reports Layout with ResetRuler, but inside a columns batch
         // the batch's own actions, Layout with the horizontal ruler, are reported instead.
         SectionColumns columns = GetSectionColumns(m, 0);
         columns.BeginUpdate();
         columns.SetDrawVerticalSeparator(true);
         columns.EndUpdate();
       },
       Layout | hRuler},
  };
  for (const ActionCase& c : cases) {
    // Each case gets a fresh two-paragraph document, so every setter changes a default value.
    Doc d;
    d.Set(u"a\rb");
    // Set may add history entries, so history is cleared to make the count below cover only the
    // setter.
    d.model.History().Clear();
    UpdateLog log(d.model);
    c.set(d.model);
    // Also the changes that need no layout are recorded for undo.
    EXPECT_EQ(d.model.History().Count(), 1) << c.property;
    ASSERT_EQ(log.actions.size(), 1u) << c.property;
    // Compared after masking with RedoBits inside the log.
    EXPECT_EQ(log.actions[0], c.expected) << c.property;
  }
}

// Footnote and endnote records live in the same FootNoteInfoCache, but each section keeps a
// separate index for each kind.
TEST(SectionGroups, FootnoteAndEndnoteOptionsShareTheCacheButNotTheRecord) {
  TwoSections d;
  // The same mark in both sections interns one record.
  GetSectionFootNote(d.model, 0).SetCustomMark(u"*");
  GetSectionFootNote(d.model, 1).SetCustomMark(u"*");
  const Section& first = *d.model.Sections()[0];
  const Section& second = *d.model.Sections()[1];
  EXPECT_EQ(first.GetGroupIndex(SectionGroup::FootNote), second.GetGroupIndex(SectionGroup::FootNote));
  // Setting the footnote mark leaves the endnote record's mark empty.
  EXPECT_EQ(GetEndNoteInfo(first).CustomMark(), u"");
  // Marks that differ only in the text are different records.
  GetSectionFootNote(d.model, 1).SetCustomMark(u"+");
  EXPECT_NE(first.GetGroupIndex(SectionGroup::FootNote), second.GetGroupIndex(SectionGroup::FootNote));

  // Reset goes back to the default of the note's own kind.
  SectionFootNote endNote = GetSectionEndNote(d.model, 0);
  endNote.SetStartingNumber(4);
  endNote.Reset();
  EXPECT_EQ(first.GetGroupIndex(SectionGroup::EndNote), FootNoteInfoCache::DefaultEndNoteItemIndex);
  SectionFootNote footNote = GetSectionFootNote(d.model, 0);
  footNote.Reset();
  EXPECT_EQ(first.GetGroupIndex(SectionGroup::FootNote), FootNoteInfoCache::DefaultFootNoteItemIndex);
}

TEST(SectionGroups, ValidatePaperKindNamesTheSizeAndFillsMissingSides) {
  Doc d;
  SectionPage page = GetSectionPage(d.model, 0);
  // 16838 by 11906 in landscape is within tolerance of A4 turned, 16839 by 11907.
  page.BeginUpdate();
  page.SetWidth(16838);
  page.SetHeight(11906);
  page.SetLandscape(true);
  page.EndUpdate();
  // The kind becomes A4, while the width stays the 16838 that was given.
  page.ValidatePaperKind();
  EXPECT_EQ(page.GetPaperKind(), PaperKind::A4);
  EXPECT_EQ(page.GetWidth(), 16838);

  // A record without a height takes it from its kind, turned for landscape.
  PageInfo info = PageInfo::CreateDefault();
  info.SetPaperKind(PaperKind::A5);
  info.SetLandscape(true);
  info.SetWidth(11907);
  info.SetHeight(0);
  info.ValidatePaperKind();
  // A5 in portrait is 8391 by 11907, so in landscape with a width of 11907 the missing height
  // becomes 8391.
  EXPECT_EQ(info.Height(), 8391);
  EXPECT_EQ(info.PaperKind(), PaperKind::A5);
}

TEST(SectionGroups, ResetSectionGroupsPutsEveryGroupOnItsDefault) {
  TwoSections d;
  GetSectionMargins(d.model, 1).SetLeft(5);
  GetSectionEndNote(d.model, 1).SetStartingNumber(3);
  const int32_t recorded = d.model.History().Count();
  // Puts every group of the second section back on its default, without a history entry of its
  // own.
  ResetSectionGroups(d.model, 1);
  const Section& section = *d.model.Sections()[1];
  EXPECT_EQ(section.GetGroupIndex(SectionGroup::Margins), 0);
  EXPECT_EQ(section.GetGroupIndex(SectionGroup::EndNote), 1);
  EXPECT_EQ(d.model.History().Count(), recorded);
  // Only sections 0 and 1 exist, so index 2 throws.
  EXPECT_THROW(GetSectionMargins(d.model, 2), ArgumentOutOfRangeException);
}

TEST(SectionGroups, CopySectionGroupsInternsTheRecordsInAnotherModel) {
  TwoSections source;
  GetSectionMargins(source.model, 1).SetLeft(42);
  GetSectionEndNote(source.model, 1).SetStartingNumber(7);
  const Section& from = *source.model.Sections()[1];

  // The target's cache already holds a record the source does not, so equal indices would be
  // wrong ones.
  Doc target;
  // Setting right to 5 and then back to 850 leaves an extra record in the target's margins cache.
  // The section itself returns to index 0, but the copied record can no longer get the index it
  // has in the source.
  GetSectionMargins(target.model, 0).SetRight(5);
  GetSectionMargins(target.model, 0).SetRight(850);
  Section& to = *target.model.Sections()[0];
  // Copies by value: each record is interned again in the target model's caches.
  CopySectionGroups(from, to);
  // The records are equal even though, for margins, the indices differ.
  EXPECT_EQ(GetMarginsInfo(to), GetMarginsInfo(from));
  EXPECT_EQ(GetEndNoteInfo(to), GetEndNoteInfo(from));
  EXPECT_EQ(GetFootNoteInfo(to), GetFootNoteInfo(from));
  EXPECT_NE(to.GetGroupIndex(SectionGroup::Margins), from.GetGroupIndex(SectionGroup::Margins));

  // Within one model the indices themselves are shared.
  Section& sibling = *source.model.Sections()[0];
  // Within one model, copying a group reuses the source section's index.
  CopySectionGroups(from, sibling);
  EXPECT_EQ(sibling.GetGroupIndex(SectionGroup::Margins), from.GetGroupIndex(SectionGroup::Margins));
}

}  // namespace
}  // namespace zeda
