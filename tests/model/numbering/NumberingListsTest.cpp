#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/commands/DocumentModelCopyCommand.h"
#include "model/core/Exceptions.h"
#include "model/numbering/NumberingCommands.h"
#include "model/numbering/NumberingListCounters.h"
#include "model/numbering/NumberingListHelper.h"
#include "model/numbering/NumberingLists.h"
#include "model/styles/Styles.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;

// `count` paragraphs "p0".."pN" and the three ready-made lists: 0 simple, 1 bullet, 2 multilevel.
struct ListDoc : Doc {
  static constexpr int32_t Simple = 0, Bullet = 1, MultiLevel = 2;
  explicit ListDoc(int32_t count) {
    std::u16string text;
    for (int32_t i = 0; i < count; ++i) text += (i ? u"\r" : u"") + std::u16string(u"p") + char16_t(u'0' + i % 10);
    Set(text);
    DefaultNumberingListHelper::InsertNumberingLists(model);
  }
  // Puts paragraph i in `list` at levels[i] (-1: no list).
  void Assign(int32_t list, const std::vector<int32_t>& levels) {
    for (size_t i = 0; i < levels.size(); ++i)
      if (levels[i] >= 0) pt->AddNumberingListToParagraph(static_cast<ParagraphIndex>(i), list, levels[i]);
  }
  std::vector<std::u16string> Numbers() const {
    std::vector<std::u16string> out;
    for (ParagraphIndex p = 0; p < pt->GetParagraphCount(); ++p) out.push_back(pt->Paragraphs()[p]->GetNumberingListText());
    return out;
  }
  void ModifyAbstractLevel(int32_t abstractList, int32_t level, const std::function<void(ListLevelInfo&)>& change) {
    GetListLevelProperties(model, true, abstractList, level).Modify(change);
  }
};

using Texts = std::vector<std::u16string>;

TEST(NumberingLists, CountingThroughLevelsAndRestarts) {
  struct Case {
    const char* name;
    int32_t list;
    std::vector<int32_t> levels;
    std::function<void(ListDoc&)> setUp;
    Texts expected;
  } cases[] = {
      {"simple list", ListDoc::Simple, {0, 0, 0}, {}, {u"1.", u"2.", u"3."}},
      {"simple list shows only the level's own number", ListDoc::Simple, {0, 1, 0}, {}, {u"1.", u"1.", u"2."}},
      {"multilevel", ListDoc::MultiLevel, {0, 1, 1, 0, 1}, {}, {u"1.", u"1.1.", u"1.2.", u"2.", u"2.1."}},
      {"skipped levels start at their start", ListDoc::MultiLevel, {2, 0}, {}, {u"1.1.1.", u"2."}},
      {"paragraphs outside the list do not count", ListDoc::Simple, {0, -1, 0}, {}, {u"1.", u"", u"2."}},
      {"suppressed restart", ListDoc::MultiLevel, {0, 1, 1, 0, 1},
       [](ListDoc& d) { d.ModifyAbstractLevel(2, 1, [](ListLevelInfo& i) { i.SetSuppressRestart(true); }); },
       {u"1.", u"1.1.", u"1.2.", u"2.", u"2.3."}},
      {"relative restart level", ListDoc::MultiLevel, {0, 1, 2, 1, 2, 0, 2},
       [](ListDoc& d) { d.ModifyAbstractLevel(2, 2, [](ListLevelInfo& i) { i.SetRelativeRestartLevel(1); }); },
       {u"1.", u"1.1.", u"1.1.1.", u"1.2.", u"1.2.2.", u"2.", u"2.1.1."}},
      {"start 5 in upper letters", ListDoc::Simple, {0, 0},
       [](ListDoc& d) {
         d.ModifyAbstractLevel(0, 0, [](ListLevelInfo& i) {
           i.SetStart(25);
           i.SetFormat(NumberingFormat::UpperLetter);
         });
       },
       {u"Y.", u"Z."}},
      {"roman counter 0 gives nothing", ListDoc::Simple, {0},
       [](ListDoc& d) {
         d.ModifyAbstractLevel(0, 0, [](ListLevelInfo& i) {
           i.SetStart(0);
           i.SetFormat(NumberingFormat::UpperRoman);
         });
       },
       {u"."}},
      {"zero-padded", ListDoc::Simple, {0},
       [](ListDoc& d) {
         d.ModifyAbstractLevel(0, 0, [](ListLevelInfo& i) {
           i.SetStart(5);
           i.SetFormat(NumberingFormat::DecimalZero);
         });
       },
       {u"05."}},
      {"legal numbering: decimal but for a zero-padded level", ListDoc::MultiLevel, {0, 1, 2},
       [](ListDoc& d) {
         d.ModifyAbstractLevel(2, 0, [](ListLevelInfo& i) { i.SetFormat(NumberingFormat::UpperRoman); });
         d.ModifyAbstractLevel(2, 1, [](ListLevelInfo& i) { i.SetFormat(NumberingFormat::DecimalZero); });
         d.ModifyAbstractLevel(2, 2, [](ListLevelInfo& i) { i.SetConvertPreviousLevelNumberingToDecimal(true); });
       },
       {u"I.", u"I.01.", u"1.01.1."}},
      {"bullet level with a number template shows one character", ListDoc::Bullet, {0},
       [](ListDoc& d) { d.ModifyAbstractLevel(1, 0, [](ListLevelInfo& i) { i.SetDisplayFormatString(u"%0:s"); }); },
       {u"\u2022"}},
      {"broken template gives level 0's text", ListDoc::MultiLevel, {0, 1},
       [](ListDoc& d) { d.ModifyAbstractLevel(2, 1, [](ListLevelInfo& i) { i.SetDisplayFormatString(u"%0:s.%5:s"); }); },
       {u"1.", u"1"}},
      {"a format of None is no list", ListDoc::Simple, {0, 0},
       [](ListDoc& d) { d.ModifyAbstractLevel(0, 0, [](ListLevelInfo& i) { i.SetFormat(NumberingFormat::None); }); },
       {u"", u""}},
  };
  for (const Case& c : cases) {
    ListDoc d(static_cast<int32_t>(c.levels.size()));
    d.Assign(c.list, c.levels);
    if (c.setUp) c.setUp(d);
    EXPECT_EQ(d.Numbers(), c.expected) << c.name;
  }
}

TEST(NumberingLists, InstancesOfOneAbstractListCountTogetherUnlessOneRestarts) {
  ListDoc d(6);
  auto restarted = std::make_unique<NumberingList>(&d.model, 0);
  restarted->Level(0).SetOverrideStart(true);
  restarted->Level(0).SetNewStart(5);
  const int32_t plain = d.model.AddNumberingList(std::make_unique<NumberingList>(&d.model, 0));
  const int32_t five = d.model.AddNumberingList(std::move(restarted));
  for (auto [p, list] : std::vector<std::pair<int, int>>{{0, ListDoc::Simple}, {1, plain}, {2, five}, {3, five},
                                                         {4, ListDoc::Simple}, {5, plain}})
    d.pt->AddNumberingListToParagraph(p, list, 0);
  EXPECT_EQ(d.Numbers(), (Texts{u"1.", u"2.", u"5.", u"6.", u"7.", u"8."}));
}

TEST(NumberingLists, LevelIndentsJoinTheResolvedFormatting) {
  ListDoc d(3);
  d.Assign(ListDoc::Simple, {0, 1, -1});
  const ParagraphFormattingInfo& first = d.pt->GetMergedParagraphFormatting(0);
  EXPECT_EQ(first.GetLeftIndent(), 720);
  EXPECT_EQ(first.GetFirstLineIndentType(), ParagraphFirstLineIndent::Hanging);
  EXPECT_EQ(first.GetFirstLineIndent(), 360);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(1).GetLeftIndent(), 1440);
  d.pt->GetParagraphProperties(0).SetLeftIndent(100);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(0).GetLeftIndent(), 100) << "the paragraph's own indent ranks first";
  // A level change reaches every paragraph in the list.
  GetListLevelParagraphProperties(d.model, true, 0, 1).SetLeftIndent(2000);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(1).GetLeftIndent(), 2000);
  EXPECT_EQ(modeltest::StaleFormatting(*d.pt), "");
  d.model.Undo();
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(1).GetLeftIndent(), 1440);
  EXPECT_EQ(d.pt->Paragraphs()[1]->GetListLevelSeparator(), u"\t");
}

TEST(NumberingLists, TheNumberTakesTheMarksLookButNotItsUnderline) {
  ListDoc d(2);
  d.Assign(ListDoc::Simple, {0, -1});
  d.Assign(ListDoc::Bullet, {-1, 0});
  for (RunIndex mark : {1, 3}) {
    CharacterProperties properties = d.pt->GetRunCharacterProperties(mark);
    properties.BeginUpdate();
    properties.SetFontBold(true);
    properties.SetFontUnderlineType(UnderlineType::Single);
    properties.SetDoubleFontSize(40);
    properties.EndUpdate();
  }
  const CharacterFormattingInfo number = d.pt->Paragraphs()[0]->GetNumerationCharacterProperties();
  EXPECT_TRUE(number.GetFontBold());
  EXPECT_EQ(number.GetDoubleFontSize(), 40);
  EXPECT_EQ(number.GetFontUnderlineType(), UnderlineType::None);
  const CharacterFormattingInfo bullet = d.pt->Paragraphs()[1]->GetNumerationCharacterProperties();
  EXPECT_FALSE(bullet.GetFontBold()) << "a bullet is never bold from its mark";
  EXPECT_EQ(bullet.GetFontName(), u"Symbol") << "the level's own font";
  EXPECT_EQ(bullet.GetDoubleFontSize(), 40);
}

TEST(NumberingLists, RemovingNumberingFromAStyledParagraphKeepsItsIndent) {
  ListDoc d(2);
  ParagraphStyle* style = d.model.ParagraphStyles().GetHeadingParagraphStyle(1);
  style->SetNumberingListIndex(ListDoc::MultiLevel);
  style->SetListLevelIndex(1);
  d.pt->SetParagraphStyleIndex(0, d.model.ParagraphStyles().IndexOf(style));
  ASSERT_TRUE(d.pt->Paragraphs()[0]->IsInList());
  EXPECT_EQ(d.pt->Paragraphs()[0]->GetNumberingListText(), u"1.1.");
  const int32_t indent = d.pt->GetMergedParagraphFormatting(0).GetLeftIndent();
  d.pt->RemoveNumberingFromParagraph(0);
  EXPECT_EQ(d.pt->Paragraphs()[0]->GetOwnNumberingListIndex(), NumberingListIndexNoNumberingList);
  EXPECT_FALSE(d.pt->Paragraphs()[0]->IsInList());
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(0).GetLeftIndent(), indent);
  d.model.Undo();
  EXPECT_EQ(d.pt->Paragraphs()[0]->GetNumberingListText(), u"1.1.");
}

TEST(NumberingLists, BadArgumentsAreRefusedWithTheMessage) {
  ListDoc d(1);
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const EngineException& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { d.ModifyAbstractLevel(0, 0, [](ListLevelInfo& i) { i.SetStart(-1); }); }),
            "'-1' is not a valid value for 'Start'");
  EXPECT_EQ(message([&] { d.ModifyAbstractLevel(0, 0, [](ListLevelInfo& i) { i.SetRelativeRestartLevel(-2); }); }),
            "'-2' is not a valid value for 'RestartLevel'");
  EXPECT_EQ(message([&] { NumberingList(&d.model, 7); }), "'7' is not a valid value for 'abstractNumberingListIndex'");
  EXPECT_EQ(message([&] { d.pt->RemoveNumberingFromParagraph(0); }), "'Paragraph 0' is not a valid value for 'paragraph'");
  EXPECT_EQ(GetListLevelInfo(d.model, d.model.AbstractNumberingLists()[0]->Level(0)).Start(), 1) << "nothing changed";
}

// After a change in the middle, counting goes back only to the copy taken before the paragraph.
TEST(NumberingLists, ACountAfterAChangeResumesNearTheChange) {
  ListDoc d(5000);
  d.Assign(ListDoc::MultiLevel, std::vector<int32_t>(5000, 0));
  NumberingListCalculatorCache& cache = d.pt->NumberingCache();
  EXPECT_EQ(d.pt->Paragraphs()[4999]->GetNumberingListText(), u"5000.");
  const int64_t before = cache.AdvancedParagraphs();
  d.pt->AddNumberingListToParagraph(4000, ListDoc::MultiLevel, 1);
  EXPECT_EQ(d.pt->Paragraphs()[4000]->GetNumberingListText(), u"4000.1.");
  EXPECT_EQ(d.pt->Paragraphs()[4999]->GetNumberingListText(), u"4999.");
  EXPECT_LE(cache.AdvancedParagraphs() - before, 1000 + 512);
  d.model.Undo();
  EXPECT_EQ(d.pt->Paragraphs()[4999]->GetNumberingListText(), u"5000.");
  // Enter at the start of the first item makes a new item before it: every number moves up one.
  d.pt->InsertParagraph(0);
  EXPECT_EQ(d.pt->Paragraphs()[5000]->GetNumberingListText(), u"5001.");
  d.pt->DeleteContent(0, 1);
  EXPECT_EQ(d.pt->Paragraphs()[4999]->GetNumberingListText(), u"5000.");
}

// Wherever a change falls and whichever paragraph is asked next, a count resumed from a copy gives
// what counting from the start gives.
TEST(NumberingLists, ResumedCountsAgreeWithARecount) {
  constexpr int32_t kCount = 1300;  // past two copies
  ListDoc d(kCount);
  std::mt19937 rng(7);
  auto restarting = std::make_unique<NumberingList>(&d.model, ListDoc::MultiLevel);
  restarting->Level(1).SetOverrideStart(true);
  restarting->Level(1).SetNewStart(4);
  const int32_t lists[] = {ListDoc::Simple, ListDoc::MultiLevel, ListDoc::MultiLevel,
                           d.model.AddNumberingList(std::move(restarting))};
  auto randomList = [&] { return lists[rng() % 4]; };
  auto randomLevel = [&] { return static_cast<int32_t>(rng() % 3); };
  for (ParagraphIndex p = 0; p < kCount; ++p)
    if (rng() % 4) d.pt->AddNumberingListToParagraph(p, randomList(), randomLevel());
  for (int step = 0; step < 300; ++step) {
    const auto count = static_cast<uint32_t>(d.pt->GetParagraphCount());
    const auto p = static_cast<ParagraphIndex>(rng() % count);
    const DocumentLogPosition start = d.pt->Paragraphs()[p]->GetLogPosition();
    switch (rng() % 6) {
      case 0: d.pt->AddNumberingListToParagraph(p, randomList(), randomLevel()); break;
      case 1:
        if (d.pt->Paragraphs()[p]->IsInList()) d.pt->RemoveNumberingFromParagraph(p);
        break;
      case 2: d.pt->InsertParagraph(start); break;
      case 3: d.pt->DeleteContent(start, 3); break;  // joins with the next paragraph
      case 4:
        d.ModifyAbstractLevel(ListDoc::MultiLevel, randomLevel(), [&](ListLevelInfo& i) { i.SetStart(randomLevel()); });
        break;
      case 5: d.model.Undo(); break;
    }
    const std::vector<std::u16string> expected = modeltest::RecountedNumbers(*d.pt);
    for (int asked = 0; asked < 3; ++asked) {
      const auto q = static_cast<ParagraphIndex>(rng() % static_cast<uint32_t>(d.pt->GetParagraphCount()));
      ASSERT_EQ(modeltest::Utf8(d.pt->Paragraphs()[q]->GetNumberingListText()),
                modeltest::Utf8(expected[static_cast<size_t>(q)]))
          << "step " << step << ", paragraph " << q;
    }
  }
}

TEST(NumberingLists, ListsAreAddedUndoably) {
  ListDoc d(1);
  const size_t lists = d.model.NumberingLists().size();
  const int32_t abstractIndex = d.model.AddAbstractNumberingListUsingHistory(
      DefaultNumberingListHelper::CreateDefaultBulletAbstractNumberingList(d.model));
  const int32_t index = d.model.AddNumberingListUsingHistory(std::make_unique<NumberingList>(&d.model, abstractIndex));
  d.pt->AddNumberingListToParagraph(0, index, 0);
  EXPECT_EQ(d.pt->Paragraphs()[0]->GetNumberingListText(), u"\u00B7");
  EXPECT_EQ(NumberingListHelper::GetListType(d.model, *d.model.AbstractNumberingLists()[static_cast<size_t>(abstractIndex)]),
            NumberingType::Bullet);
  d.model.Undo();
  d.model.Undo();
  d.model.Undo();
  EXPECT_EQ(d.model.NumberingLists().size(), lists);
  EXPECT_FALSE(d.pt->Paragraphs()[0]->IsInList());
  d.model.Redo();
  d.model.Redo();
  d.model.Redo();
  EXPECT_EQ(d.pt->Paragraphs()[0]->GetNumberingListText(), u"\u00B7");
}

TEST(NumberingLists, TheListTypesOfTheTemplates) {
  ListDoc d(1);
  const auto& lists = d.model.AbstractNumberingLists();
  EXPECT_EQ(NumberingListHelper::GetListType(d.model, *lists[0]), NumberingType::Simple);
  EXPECT_EQ(NumberingListHelper::GetListType(d.model, *lists[1]), NumberingType::Bullet);
  EXPECT_EQ(NumberingListHelper::GetListType(d.model, *lists[2]), NumberingType::MultiLevel);
  EXPECT_EQ(NumberingListHelper::GetAbstractListIndexByType(d.model, NumberingType::MultiLevel), 2);
  DocumentModel empty;
  EXPECT_THROW(NumberingListHelper::GetAbstractListIndexByType(empty, NumberingType::Bullet), EngineException);
}

TEST(NumberingLists, CopiedParagraphsBringTheirListsIntoAnotherDocument) {
  ListDoc source(4);
  source.Assign(ListDoc::MultiLevel, {0, 1, 1, -1});
  Doc target;
  target.Set(u"x");
  DocumentModelCopyOptions options;
  options.selectionRanges = {{0, 9}};  // "p0", "p1", "p2" with their marks
  target.pt->InsertDocumentModelContent(source.model, 0, options);
  Texts numbers;
  for (ParagraphIndex p = 0; p < target.pt->GetParagraphCount(); ++p)
    numbers.push_back(target.pt->Paragraphs()[p]->GetNumberingListText());
  EXPECT_EQ(numbers, (Texts{u"1.", u"1.1.", u"1.2.", u""}));
  EXPECT_EQ(target.model.NumberingLists().size(), 1u) << "one list copied once";
  // A second paste finds the list copied before and goes on counting in it.
  options.selectionRanges = {{0, 3}};
  target.pt->InsertDocumentModelContent(source.model, target.pt->GetDocumentEndLogPosition(), options);
  EXPECT_EQ(target.model.NumberingLists().size(), 1u);
  EXPECT_EQ(target.pt->Paragraphs()[3]->GetNumberingListText(), u"2.");
  target.model.Undo();
  target.model.Undo();
  EXPECT_TRUE(target.model.NumberingLists().empty());
}

TEST(NumberingLists, ChangingAListsKindAndLeavingAListForAStyle) {
  ListDoc d(2);
  d.Assign(ListDoc::Simple, {0, 0});
  struct Case {
    NumberingType type;
    Texts numbers;
    bool hybrid;
  } cases[] = {{NumberingType::Bullet, {u"\u2022", u"\u2022"}, true},
               {NumberingType::Simple, {u"1.", u"2."}, true},
               {NumberingType::MultiLevel, {u"1.", u"2."}, false}};
  for (const Case& c : cases) {
    NumberingListHelper::SetListType(d.model, 0, c.type);
    EXPECT_EQ(NumberingListHelper::GetListType(d.model, *d.model.AbstractNumberingLists()[0]), c.type);
    EXPECT_EQ(d.Numbers(), c.numbers) << static_cast<int>(c.type);
    EXPECT_EQ(NumberingListHelper::IsHybridList(d.model, *d.model.AbstractNumberingLists()[0]), c.hybrid);
  }
  d.model.DocumentCapabilities().numberingMultiLevel = DocumentCapability::Disabled;
  EXPECT_FALSE(d.pt->ShouldExportNumbering(0));
  EXPECT_TRUE(ListDoc(1).pt->ShouldExportNumbering(0) == false) << "no list, nothing to write";

  const int32_t heading = d.model.ParagraphStyles().IndexOf(d.model.ParagraphStyles().GetHeadingParagraphStyle(1));
  d.pt->DeleteNumerationFromParagraphAndChangeParagraphStyle(0, heading);
  EXPECT_FALSE(d.pt->Paragraphs()[0]->IsInList());
  EXPECT_EQ(d.pt->Paragraphs()[0]->ParagraphStyleIndex(), heading);
  EXPECT_EQ(d.pt->Paragraphs()[0]->GetOwnNumberingListIndex(), NumberingListIndexListIndexNotSetting);
  d.model.Undo();
  EXPECT_TRUE(d.pt->Paragraphs()[0]->IsInList());
}

TEST(NumberingCommands, ToggleInsertContinueRestartAndLevels) {
  Doc d;
  d.Set(u"a\rb\rc\rd\re");
  auto at = [&](DocumentLogPosition start, int32_t length) { return CommandContext{d.pt, start, length, {}}; };
  auto numbers = [&] {
    Texts out;
    for (ParagraphIndex p = 0; p < d.pt->GetParagraphCount(); ++p)
      out.push_back(d.pt->Paragraphs()[p]->GetNumberingListText());
    return out;
  };
  ToggleSimpleNumberingListCommand toggle(d.model, at(0, 3));  // "a" and "b"
  EXPECT_FALSE(toggle.GetUIState().checked);
  toggle.Execute();
  EXPECT_EQ(numbers(), (Texts{u"1.", u"2.", u"", u"", u""}));
  EXPECT_TRUE(toggle.GetUIState().checked);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(0).GetLeftIndent(), 720) << "the indent comes from the level";

  // "d" and "e" after a gap start a list of their own; "c" joins the list just above it.
  InsertSimpleListCommand(d.model, at(6, 3)).Execute();
  EXPECT_EQ(numbers(), (Texts{u"1.", u"2.", u"", u"1.", u"2."}));
  InsertSimpleListCommand insertC(d.model, at(4, 0));
  insertC.Execute();
  EXPECT_TRUE(insertC.Continued());
  EXPECT_EQ(numbers(), (Texts{u"1.", u"2.", u"3.", u"1.", u"2."}));

  ContinueNumberingCommand continuing(d.model, at(6, 0));
  EXPECT_TRUE(continuing.GetUIState().enabled);
  continuing.Execute();
  EXPECT_EQ(numbers(), (Texts{u"1.", u"2.", u"3.", u"4.", u"5."}));
  RestartNumberingCommand(d.model, at(4, 0)).Execute();
  EXPECT_EQ(numbers(), (Texts{u"1.", u"2.", u"1.", u"2.", u"3."}));

  IncrementListLevelCommand(d.model, at(2, 0)).Execute();
  EXPECT_EQ(d.pt->Paragraphs()[1]->GetListLevelIndex(), 1);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(1).GetLeftIndent(), 1440);
  DecrementListLevelCommand(d.model, at(2, 0)).Execute();
  EXPECT_EQ(d.pt->Paragraphs()[1]->GetListLevelIndex(), 0);

  // Toggling again takes the numbering away, keeping where the text stands.
  ToggleSimpleNumberingListCommand off(d.model, at(0, 9));
  EXPECT_TRUE(off.GetUIState().checked);
  off.Execute();
  EXPECT_EQ(numbers(), (Texts{u"", u"", u"", u"", u""}));
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(0).GetLeftIndent(), 720);
  d.model.Undo();
  EXPECT_EQ(numbers(), (Texts{u"1.", u"2.", u"1.", u"2.", u"3."})) << "one undo per command";

  ToggleBulletedListCommand bullets(d.model, at(0, 0));
  bullets.Execute();
  EXPECT_EQ(d.pt->Paragraphs()[0]->GetNumberingListText(), u"\u00B7");

  // A multilevel list puts each paragraph at the first level whose number stands where its text does.
  Doc m;
  m.Set(u"x\ry");
  m.pt->GetParagraphProperties(1).SetLeftIndent(1440);
  ToggleMultiLevelListCommand(m.model, CommandContext{m.pt, 0, 3, {}}).Execute();
  EXPECT_EQ(m.pt->Paragraphs()[0]->GetNumberingListText(), u"1.");
  EXPECT_EQ(m.pt->Paragraphs()[1]->GetListLevelIndex(), 4);
  EXPECT_EQ(m.pt->Paragraphs()[1]->GetNumberingListText(), u"1.1.1.1.1.");
}

}  // namespace
}  // namespace zeda
