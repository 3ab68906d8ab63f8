// Formatting records, caches, property objects, resolution, tabs and styles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "model/formatting/DocumentCache.h"
#include "model/core/Exceptions.h"
#include "model/formatting/FontSizes.h"
#include "model/formatting/PropertyObjects.h"
#include "model/styles/Styles.h"
#include "model/formatting/UnitConverter.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;

// Counts the updates that published something, to see whether a change was reported at all.
struct UpdateCounter {
  // The handler captures this for as long as the model raises the event, so the counter must
  // outlive every update made on that model.
  explicit UpdateCounter(DocumentModel& model) {
    model.onEndDocumentUpdate_.Add([this](const DocumentUpdateCompleteEventArgs& args) {
      // An update whose deferred change set is empty is not counted, so an unchanged count around
      // a call means that nothing was reported.
      if (args.deferredChanges->ChangeActions() != 0) ++published;
    });
  }
  // Number of updates since construction that carried at least one change action.
  int published = 0;
};

// Three text runs "aa" "bb" "cc" in one paragraph, formatting index 0 each.
struct ThreeRuns : Doc {
  ThreeRuns() {
    Set(u"aabbcc");
    // Splitting twice at offset 2 turns "aabbcc" into "aa" + "bbcc" and then into "aa" + "bb" +
    // "cc".
    pt->SplitTextRunCore(0, 0, 2);
    pt->SplitTextRunCore(0, 1, 2);
    // The splits are edits of their own, so the history is cleared afterwards; every
    // History().Count() check in the tests then counts only the records that the test itself made.
    model.History().Clear();
  }
};

// An empty document still has run 0 in paragraph 0, and with no own or style values every field
// comes from the model defaults and the Normal style.
TEST(FormattingResolution, RunInNormalOfEmptyDocumentGetsTheDefaults) {
  Doc doc;
  const CharacterFormattingInfo& character = doc.pt->GetMergedCharacterFormatting(0);
  EXPECT_EQ(character.GetFontName(), u"Calibri");
  EXPECT_EQ(character.GetDoubleFontSize(), 22);
  EXPECT_FALSE(character.GetFontBold());
  const ParagraphFormattingInfo& paragraph = doc.pt->GetMergedParagraphFormatting(0);
  EXPECT_EQ(paragraph.GetSpacingAfter(), 200);
  EXPECT_EQ(paragraph.GetLineSpacingType(), ParagraphLineSpacing::Multiple);
  EXPECT_EQ(paragraph.GetLineSpacing(), 1.15f);
  EXPECT_TRUE(paragraph.GetWidowOrphanControl());
  EXPECT_EQ(doc.pt->Paragraphs()[0]->GetParagraphStyle()->StyleName(), u"Normal");
  EXPECT_EQ(doc.model.CharacterStyles()[0]->StyleName(), u"Default Paragraph Font");
  EXPECT_TRUE(doc.model.CharacterStyles()[0]->Semihidden());
  // Index 1 is the root record that the formatting cache seeds, while index 0 is the empty record
  // that runs start with, so the defaults sit on the root record.
  EXPECT_EQ(doc.model.DefaultCharacterProperties().Index(), 1);
  EXPECT_EQ(doc.model.DefaultParagraphProperties().Index(), 1);
}

// Run 1 gets its own size 40 and the Emphasis style (italic, size 30), and Normal supplies size
// 26, Cambria and centring; run 0 has nothing of its own, so it shows Normal's values.
TEST(FormattingResolution, OrderIsOwnThenCharacterStyleThenParagraphStyleThenDefaults) {
  ThreeRuns doc;
  auto& characterStyles = doc.model.CharacterStyles();
  auto emphasis = std::make_unique<CharacterStyle>(&doc.model, u"Emphasis");
  emphasis->CharacterProperties().SetFontItalic(true);
  emphasis->CharacterProperties().SetDoubleFontSize(30);
  const int32_t emphasisIndex = characterStyles.Add(std::move(emphasis));
  ParagraphStyle* normal = doc.model.ParagraphStyles().GetDefaultItem();
  normal->CharacterProperties().SetDoubleFontSize(26);
  normal->CharacterProperties().SetFontName(u"Cambria");
  normal->ParagraphProperties().SetAlignment(ParagraphAlignment::Center);

  doc.pt->SetRunCharacterStyleIndex(1, emphasisIndex);
  doc.pt->GetRunCharacterProperties(1).SetDoubleFontSize(40);

  const CharacterFormattingInfo& plain = doc.pt->GetMergedCharacterFormatting(0);
  EXPECT_EQ(plain.GetDoubleFontSize(), 26);
  EXPECT_EQ(plain.GetFontName(), u"Cambria");
  EXPECT_FALSE(plain.GetFontItalic());
  const CharacterFormattingInfo& styled = doc.pt->GetMergedCharacterFormatting(1);
  EXPECT_EQ(styled.GetDoubleFontSize(), 40);  // own beats the character style's 30
  EXPECT_TRUE(styled.GetFontItalic());
  // The font name is set neither on run 1 nor in Emphasis, so it falls through to the paragraph
  // style's Cambria.
  EXPECT_EQ(styled.GetFontName(), u"Cambria");
  EXPECT_EQ(doc.pt->GetMergedParagraphFormatting(0).GetAlignment(), ParagraphAlignment::Center);

  // A style change reaches runs resolved before it.
  normal->CharacterProperties().SetFontBold(true);
  // Run 0 was resolved before the bold change, so this shows that the cached merged result does
  // not stay stale after a style edit.
  EXPECT_TRUE(doc.pt->GetMergedCharacterFormatting(0).GetFontBold());
  // The run's own getter goes through the same resolution without a prior call to
  // GetMergedCharacterFormatting for run 2.
  EXPECT_TRUE(doc.pt->Runs()[2]->GetFontBold());
  // Defaults come last in the order, so a fore colour that no higher level sets reaches run 2.
  doc.model.DefaultCharacterProperties().SetForeColor(0xFF112233u);
  EXPECT_EQ(doc.pt->GetMergedCharacterFormatting(2).GetForeColor(), 0xFF112233u);
}

TEST(FormattingResolution, NeighbourReuseAndCachedLookupDoNotRecompute) {
  ThreeRuns doc;
  // The comma operator runs the lookup first, so the run has a cache index, and only then reads
  // that index.
  const int32_t first = (doc.pt->GetMergedCharacterFormatting(0), doc.pt->Runs()[0]->MergedCharacterFormattingCacheIndex());
  doc.pt->GetMergedCharacterFormatting(1);
  // Run 1 has the same property index and style as run 0, so its lookup reuses the neighbour's
  // merged index instead of interning a record.
  EXPECT_EQ(doc.pt->Runs()[1]->MergedCharacterFormattingCacheIndex(), first);
  // The count is taken before the repeated lookup; an identical address and an unchanged count
  // together show that the second call returns the cached record.
  const int32_t mergedCount = doc.model.Cache().MergedCharacterFormattingInfoCache().Count();
  const CharacterFormattingInfo* a = &doc.pt->GetMergedCharacterFormatting(1);
  EXPECT_EQ(a, &doc.pt->GetMergedCharacterFormatting(1));
  EXPECT_EQ(doc.model.Cache().MergedCharacterFormattingInfoCache().Count(), mergedCount);
}

TEST(CharacterProperties, BoldAppliedIndependentlySharesOneIndexAndUndoes) {
  ThreeRuns doc;
  // Each setter call is its own change with its own history item; equal records intern to a single
  // index, which is why runs 0 and 2 end up with the same index.
  doc.pt->GetRunCharacterProperties(0).SetFontBold(true);
  doc.pt->GetRunCharacterProperties(2).SetFontBold(true);
  const auto& runs = doc.pt->Runs();
  EXPECT_EQ(runs[0]->CharacterPropertiesIndex(), runs[2]->CharacterPropertiesIndex());
  // Index 0 is the empty record that every run starts with; bold needs a new record.
  EXPECT_NE(runs[0]->CharacterPropertiesIndex(), 0);
  EXPECT_EQ(runs[1]->CharacterPropertiesIndex(), 0);
  EXPECT_TRUE(doc.pt->GetMergedCharacterFormatting(2).GetFontBold());
  EXPECT_FALSE(doc.pt->GetMergedCharacterFormatting(1).GetFontBold());

  // One undo takes back only the later change, the one on run 2, while run 0 keeps its bold index.
  doc.model.Undo();
  EXPECT_EQ(runs[2]->CharacterPropertiesIndex(), 0);
  EXPECT_FALSE(doc.pt->GetMergedCharacterFormatting(2).GetFontBold());
  // Redo applies the same bold record to run 2 again.
  doc.model.Redo();
  EXPECT_TRUE(doc.pt->GetMergedCharacterFormatting(2).GetFontBold());
}

TEST(CharacterProperties, SettingTheCurrentValueRecordsAndReportsNothing) {
  ThreeRuns doc;
  UpdateCounter counter(doc.model);
  doc.pt->GetRunCharacterProperties(0).SetFontBold(true);
  // The first set makes exactly one history item and one published update.
  EXPECT_EQ(doc.model.History().Count(), 1);
  EXPECT_EQ(counter.published, 1);
  // Run 0 already uses bold true, so the repeated set is dropped before it reaches history or
  // updates.
  doc.pt->GetRunCharacterProperties(0).SetFontBold(true);
  EXPECT_EQ(doc.model.History().Count(), 1);
  EXPECT_EQ(counter.published, 1);
  // Same value but the use bit off: a real change (the run stops inheriting).
  doc.pt->GetRunCharacterProperties(1).SetFontBold(false);
  EXPECT_EQ(doc.model.History().Count(), 2);
}

// Each case sets one property on run 1 of a fresh document and compares the published change
// actions with the mask expected for that property.
TEST(CharacterProperties, ChangeActionsFollowTheProperty) {
  struct Case {
    const char* name;
    std::function<void(CharacterProperties&)> set;
    DocumentModelChangeActions actions;
  };
  // The masks are compared whole, so any flag that is added or dropped fails the case.
  const std::vector<Case> cases = {
      {"font name", [](auto& p) { p.SetFontName(u"Arial"); }, 0x2003B},
      {"size", [](auto& p) { p.SetDoubleFontSize(30); }, 0x3B},
      {"fore colour", [](auto& p) { p.SetForeColor(0xFFFF0000u); }, 0x21},
      {"back colour", [](auto& p) { p.SetBackColor(0xFFFFFF00u); }, 0x29},
      {"hidden", [](auto& p) { p.SetHidden(true); }, 0x803B},
      {"no proof", [](auto& p) { p.SetNoProof(true); }, 0x903B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new ThreeRuns for each case keeps one case's history and handlers away from the next case.
    ThreeRuns doc;
    // seen holds the last published mask and stays 0 if nothing was published, which fails every
    // case here.
    DocumentModelChangeActions seen = 0;
    doc.model.onEndDocumentUpdate_.Add(
        [&](const DocumentUpdateCompleteEventArgs& args) { seen = args.deferredChanges->ChangeActions(); });
    // Run 1 has no own values, so each setter makes a real change.
    auto properties = doc.pt->GetRunCharacterProperties(1);
    c.set(properties);
    // The update adds its own content-changed report; the rest is the property's set.
    EXPECT_EQ(seen & ~static_cast<uint32_t>(DocumentModelChangeAction::RaiseContentChanged) &
                  ~static_cast<uint32_t>(DocumentModelChangeAction::RaiseModifiedChanged),
              c.actions);
  }
}

TEST(CharacterProperties, BatchMakesOneIndexChangeAndCancelDropsIt) {
  ThreeRuns doc;
  auto properties = doc.pt->GetRunCharacterProperties(0);
  // The record count is taken before the batch, so after EndUpdate it proves that three setters
  // produced one new record rather than three.
  const int32_t records = doc.model.Cache().CharacterFormattingCache().Count();
  properties.BeginUpdate();
  properties.SetFontBold(true);
  properties.SetFontItalic(true);
  properties.SetDoubleFontSize(28);
  EXPECT_TRUE(properties.GetFontItalic());  // the pending record answers inside the batch
  // The run keeps index 0 until EndUpdate, so nothing reaches the document or the cache during the
  // batch.
  EXPECT_EQ(doc.pt->Runs()[0]->CharacterPropertiesIndex(), 0);
  properties.EndUpdate();
  // One history item covers all three properties.
  EXPECT_EQ(doc.model.History().Count(), 1);
  EXPECT_EQ(doc.model.Cache().CharacterFormattingCache().Count(), records + 1);

  properties.BeginUpdate();
  properties.SetFontBold(false);
  // CancelUpdate drops the pending record, so the run keeps the bold record from the first batch
  // and no history item is added.
  properties.CancelUpdate();
  EXPECT_TRUE(properties.GetFontBold());
  EXPECT_EQ(doc.model.History().Count(), 1);
}

TEST(CharacterProperties, DisabledCapabilitySkipsSilently) {
  ThreeRuns doc;
  // With character formatting disabled, the setter returns without throwing, leaves the index at 0
  // and records nothing.
  doc.model.DocumentCapabilities().characterFormatting = DocumentCapability::Disabled;
  doc.pt->GetRunCharacterProperties(0).SetFontBold(true);
  EXPECT_EQ(doc.pt->Runs()[0]->CharacterPropertiesIndex(), 0);
  EXPECT_EQ(doc.model.History().Count(), 0);
}

// Each case makes one bad call on a fresh Doc; the exception must carry the argument's name, and
// run 0, paragraph 0, the history and the record count must stay as they were.
TEST(PropertyObjects, BadValuesRaiseArgumentErrorsAndChangeNothing) {
  struct Case {
    const char* argument;
    std::function<void(Doc&)> set;
  };
  // Values lie outside what each setter takes: 3277 is one past 3276, the largest double size
  // accepted by the font-size tests below; other cases pass enum values beyond the declared ones
  // or a NaN line spacing; styleIndex 5 names no style in a fresh document.
  const std::vector<Case> cases = {
      {"doubleFontSize", [](Doc& d) { d.pt->GetRunCharacterProperties(0).SetDoubleFontSize(-4); }},
      {"doubleFontSize", [](Doc& d) { d.pt->GetRunCharacterProperties(0).SetDoubleFontSize(3277); }},
      {"underlineType", [](Doc& d) { d.pt->GetRunCharacterProperties(0).SetFontUnderlineType(UnderlineType(18)); }},
      {"script", [](Doc& d) { d.pt->GetRunCharacterProperties(0).SetScript(CharacterFormattingScript(3)); }},
      {"leftIndent", [](Doc& d) { d.pt->GetParagraphProperties(0).SetLeftIndent(31681); }},
      {"firstLineIndent", [](Doc& d) { d.pt->GetParagraphProperties(0).SetFirstLineIndent(-40000); }},
      {"spacingAfter", [](Doc& d) { d.pt->GetParagraphProperties(0).SetSpacingAfter(-1); }},
      {"lineSpacing", [](Doc& d) { d.pt->GetParagraphProperties(0).SetLineSpacing(std::nanf("")); }},
      {"alignment", [](Doc& d) { d.pt->GetParagraphProperties(0).SetAlignment(ParagraphAlignment(4)); }},
      {"outlineLevel", [](Doc& d) { d.pt->GetParagraphProperties(0).SetOutlineLevel(16); }},
      {"style", [](Doc& d) {
         // This case builds a free-standing BorderInfo, so the style setter itself must reject the
         // value before any document is involved.
         BorderInfo border;
         border.SetStyle(BorderLineStyle(192));
       }},
      {"position", [](Doc& d) { d.pt->GetParagraphTabs(0).AddTab(TabInfo(40000)); }},
      {"leader", [](Doc& d) { d.pt->GetParagraphTabs(0).AddTab(TabInfo(720, TabAlignmentType::Left, TabLeaderType(7))); }},
      {"styleIndex", [](Doc& d) { d.pt->SetParagraphStyleIndex(0, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // A fresh document for each case keeps a call that changed something from leaking into the
    // next case.
    Doc doc;
    const int32_t records = doc.model.Cache().CharacterFormattingCache().Count();
    try {
      c.set(doc);
      // Reached only if the setter returned normally.
      ADD_FAILURE() << "no error";
    } catch (const ArgumentException& error) {
      // Only ArgumentException is caught; any other exception type escapes and fails the test.
      EXPECT_EQ(error.ArgumentName(), c.argument);
    }
    // These checks run after either outcome.
    EXPECT_EQ(doc.pt->Runs()[0]->CharacterPropertiesIndex(), 0);
    EXPECT_EQ(doc.pt->Paragraphs()[0]->ParagraphPropertiesIndex(), 0);
    EXPECT_EQ(doc.pt->Paragraphs()[0]->TabsIndex(), 0);
    EXPECT_EQ(doc.model.History().Count(), 0);
    EXPECT_EQ(doc.model.Cache().CharacterFormattingCache().Count(), records);
  }
}

TEST(FormattingRecords, EqualityIsExactAndIgnoresOnlyUnusedValues) {
  ParagraphFormattingInfo a = ParagraphFormattingInfo::CreateDefault(), b = a;
  // -0.0f == 0.0f is true, so this sets 1.15f, the value the default already holds, and a and b
  // must stay equal with equal hashes.
  b.SetLineSpacing(-0.0f == 0.0f ? 1.15f : 0);  // same bits
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.Hash(), b.Hash());
  // nextafter gives the float one step above 1.15f; records compare exactly, with no tolerance.
  b.SetLineSpacing(std::nextafter(1.15f, 2.0f));
  EXPECT_NE(a, b);
  // Single spacing does not use the value, a None indent type not the indent.
  a.SetLineSpacingType(ParagraphLineSpacing::Single);
  b.SetLineSpacingType(ParagraphLineSpacing::Single);
  a.SetFirstLineIndent(300);
  // Both the spacing difference set above and the indent 300 are unused now, so equality and hash
  // both ignore them.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.Hash(), b.Hash());
  // Hanging puts the indent in use, so 300 against b's default indent now differs.
  a.SetFirstLineIndentType(ParagraphFirstLineIndent::Hanging);
  b.SetFirstLineIndentType(ParagraphFirstLineIndent::Hanging);
  EXPECT_NE(a, b);
  // Zero and negative zero are different values.
  ParagraphFormattingInfo z = ParagraphFormattingInfo::CreateDefault(), nz = z;
  z.SetLineSpacing(0.0f);
  nz.SetLineSpacing(-0.0f);
  // As floats the two compare equal, so the record must be comparing the stored bits.
  EXPECT_NE(z, nz);

  CharacterFormattingInfo c = CharacterFormattingInfo::CreateDefault();
  // The default packed word is 22 shifted left by 16 with zeros below, so the double font size
  // sits in the upper half.
  EXPECT_EQ(c.PackedValues(), 22u << 16);
  c.SetFontUnderlineType(UnderlineType::DashSmallGap);
  c.SetScript(CharacterFormattingScript::Superscript);
  c.SetNoProof(true);
  EXPECT_EQ(c.GetFontUnderlineType(), UnderlineType::DashSmallGap);
  EXPECT_EQ(c.GetDoubleFontSize(), 22);
  // The three setters add fields only below bit 16, and the size 22 in the upper half is
  // untouched; each field has its own bits, so setting one does not disturb the others.
  EXPECT_EQ(c.PackedValues(), (22u << 16) | (1u << 15) | (2u << 7) | 17u);
}

TEST(FormattingCaches, InterningIsUniqueAndTheHashIndexAgreesWithTheScan) {
  DocumentCache cache;
  auto& records = cache.CharacterFormattingCache();
  // A fresh cache holds exactly two records, the empty one and the root.
  EXPECT_EQ(records.Count(), 2);
  EXPECT_EQ(records.GetOptions(0).value, CharacterFormattingOptions::EmptyMask);
  EXPECT_EQ(records.GetOptions(1).value, CharacterFormattingOptions::RootMask);
  std::vector<int32_t> hashed;
  // The size is 2 + i % 150 and bold is i % 2; 150 is even, so i and i + 150 give the same pair,
  // for example i = 3 and i = 153 both give size 5 with bold set.
  for (int i = 0; i < 300; ++i) {
    CharacterFormattingBase f = records.GetItem(0);
    f.SetDoubleFontSize(2 + i % 150);
    f.SetFontBold(i % 2);
    // GetItemIndex returns the index of an equal stored record or adds a new one; hashed keeps the
    // index that each pair got.
    hashed.push_back(records.GetItemIndex(f));
  }
  EXPECT_EQ(records.Count(), 2 + 150);  // the size decides the bold flag: 150 distinct records
  // After the switch to BackwardScan, lookups compare against the stored records rather than the
  // hash index, so every index must match the one found by hash.
  records.SetLookup(CacheLookup::BackwardScan);
  cache.CharacterFormattingInfoCache().SetLookup(CacheLookup::BackwardScan);
  for (int i = 0; i < 300; ++i) {
    CharacterFormattingBase f = records.GetItem(0);
    f.SetDoubleFontSize(2 + i % 150);
    f.SetFontBold(i % 2);
    EXPECT_EQ(records.GetItemIndex(f), hashed[static_cast<size_t>(i)]);
  }
  // A record equal to the root record is the root record.
  CharacterFormattingBase root = records.GetItem(1);
  EXPECT_EQ(records.GetItemIndex(root), 1);
  // The border cache's default record starts as Nil, while a plain BorderInfo starts as None, so
  // the two defaults differ.
  EXPECT_EQ(cache.BorderInfoCache().DefaultItem().Style(), BorderLineStyle::Nil);
  EXPECT_EQ(cache.BorderInfoCache().DefaultItem().Color(), 0xFF000000u);
  EXPECT_EQ(BorderInfo().Style(), BorderLineStyle::None);
  EXPECT_EQ(BorderLineStyleName(BorderLineStyle::Disabled), "Disabled");
  EXPECT_EQ(static_cast<int>(BorderLineStyle::Tribal6), 176);
}

TEST(TabStops, MergeWithADeletedTabAndNormalizeBack) {
  Doc doc;
  ParagraphStyle* normal = doc.model.ParagraphStyles().GetDefaultItem();
  TabFormattingInfo styleTabs;
  // Normal gets a left stop at 720 and a right stop with dots at 1440.
  styleTabs.Add(TabInfo(720));
  styleTabs.Add(TabInfo(1440, TabAlignmentType::Right, TabLeaderType::Dots));
  normal->Tabs().SetTabs(styleTabs);
  // The last argument true marks this stop as deleted, so it cancels the inherited stop at the
  // same position.
  doc.pt->GetParagraphTabs(0).AddTab(TabInfo(720, TabAlignmentType::Left, TabLeaderType::None, true));
  // GetParagraphTabStops merges the paragraph's own stops over the style's; the deleted 720
  // removes the style's 720, so only 1440 remains.
  const TabFormattingInfo tabs = doc.pt->GetParagraphTabStops(0);
  ASSERT_EQ(tabs.Count(), 1);
  EXPECT_EQ(tabs[0], TabInfo(1440, TabAlignmentType::Right, TabLeaderType::Dots));

  // Normalizing the wanted list against the parent gives own stops that merge back to it.
  TabFormattingInfo wanted;
  wanted.Add(TabInfo(1440, TabAlignmentType::Center));
  wanted.Add(TabInfo(2000));
  // Against a parent with 720 and 1440-right, the wanted 1440-center and 2000 need a deleted 720,
  // a changed 1440 and an added 2000.
  const TabFormattingInfo own = wanted.NormalizeTabs(styleTabs);
  EXPECT_EQ(own.Count(), 3);  // 720 deleted, 1440 changed, 2000 added
  // Merging the own stops back over the parent must give exactly the wanted list.
  EXPECT_EQ(TabFormattingInfo::Merge(own, styleTabs), wanted);
  // Without parent stops the own stops are kept, not dropped.
  EXPECT_EQ(wanted.NormalizeTabs(TabFormattingInfo()), wanted);
  // Adding at a taken position replaces.
  wanted.Add(TabInfo(2000, TabAlignmentType::Decimal));
  // The count stays 2, and the stop at 2000 is now Decimal.
  EXPECT_EQ(wanted.Count(), 2);
  EXPECT_EQ(wanted[1].Alignment(), TabAlignmentType::Decimal);
}

// A chain as deep as the model lets one be built: its tab stops resolve without recursion, and
// lookups by pointer and by name stay right through renames and their undo.
TEST(Styles, DeepChainsResolveAndLookupsFollowRenames) {
  Doc doc;
  auto& styles = doc.model.ParagraphStyles();
  constexpr int32_t kStyles = 50000;
  std::vector<ParagraphStyle*> chain;
  std::vector<int32_t> indices;
  for (int32_t i = 0; i < kStyles; ++i) {
    const std::string name = "S" + std::to_string(i);
    auto style = std::make_unique<ParagraphStyle>(&doc.model, std::u16string(name.begin(), name.end()));
    chain.push_back(style.get());
    indices.push_back(styles.Add(std::move(style)));
  }
  // Linked from the deep end up, each step checks a chain of one.
  for (int32_t i = 0; i + 1 < kStyles; ++i)
    chain[static_cast<size_t>(i)]->SetParentStyle(chain[static_cast<size_t>(i) + 1]);
  TabFormattingInfo rootTabs, leafTabs;
  rootTabs.Add(TabInfo(720));
  leafTabs.Add(TabInfo(1440));
  chain.back()->Tabs().SetTabs(rootTabs);
  chain.front()->Tabs().SetTabs(leafTabs);
  // GetTabs on the leaf merges its 1440 with the root's 720 after passing every level in between.
  const TabFormattingInfo tabs = chain.front()->GetTabs();
  ASSERT_EQ(tabs.Count(), 2);
  // Summing the positions checks both stops without depending on their order.
  EXPECT_EQ(tabs[0].Position() + tabs[1].Position(), 720 + 1440);

  EXPECT_EQ(styles.IndexOf(chain.back()), indices.back());
  const std::u16string name = chain[777]->StyleName();
  EXPECT_EQ(styles.GetStyleIndexByName(name), indices[777]);
  // The rename must update the name lookup: the new name is found and the old one is gone.
  chain[777]->SetStyleName(u"Renamed");
  EXPECT_EQ(styles.GetStyleIndexByName(u"Renamed"), indices[777]);
  EXPECT_EQ(styles.GetStyleIndexByName(name), -1);
  // A later style of the same name is not the one found.
  chain[900]->SetStyleName(u"Renamed");
  EXPECT_EQ(styles.GetStyleIndexByName(u"Renamed"), indices[777]);
  // The two undos take back the chain[900] rename and then the chain[777] rename, so the original
  // name maps to index 777 again and "Renamed" is no longer found.
  doc.model.Undo();
  doc.model.Undo();
  EXPECT_EQ(styles.GetStyleIndexByName(name), indices[777]);
  EXPECT_EQ(styles.GetStyleIndexByName(u"Renamed"), -1);
}

TEST(Styles, CircularParentIsRefusedAndTheChainKept) {
  Doc doc;
  auto& styles = doc.model.ParagraphStyles();
  ParagraphStyle* normal = styles.GetDefaultItem();
  auto child = std::make_unique<ParagraphStyle>(&doc.model, u"Child");
  // Normal is the parent of Child, and Child the parent of Grandchild.
  child->SetParentStyle(normal);
  ParagraphStyle* childRaw = child.get();
  styles.Add(std::move(child));
  auto grandchild = std::make_unique<ParagraphStyle>(&doc.model, u"Grandchild");
  grandchild->SetParentStyle(childRaw);
  ParagraphStyle* grandchildRaw = grandchild.get();
  styles.Add(std::move(grandchild));
  // The history count is taken here, so refused assignments can be shown to leave no record.
  const int32_t history = doc.model.History().Count();

  try {
    // Making Normal a child of its own grandchild would close a loop; the setter throws with the
    // parents left as they were.
    normal->SetParentStyle(grandchildRaw);
    ADD_FAILURE() << "no error";
  } catch (const EngineException& error) {
    EXPECT_STREQ(error.what(), "Error: invalid parent style assignment caused circular reference");
  }
  // A style set as its own parent is the shortest loop and is refused as well.
  EXPECT_THROW(childRaw->SetParentStyle(childRaw), EngineException);
  EXPECT_EQ(normal->Parent(), nullptr);
  EXPECT_EQ(grandchildRaw->Parent(), childRaw);
  EXPECT_EQ(childRaw->Parent(), normal);
  EXPECT_EQ(doc.model.History().Count(), history);

  // While loading the assignment is ignored.
  doc.model.BeginSetContent();
  ParagraphStyle* loadedNormal = doc.model.ParagraphStyles().GetDefaultItem();
  auto loaded = std::make_unique<ParagraphStyle>(&doc.model, u"Loaded");
  loaded->SetParentStyle(loadedNormal);
  ParagraphStyle* loadedRaw = loaded.get();
  doc.model.ParagraphStyles().Add(std::move(loaded));
  // Inside BeginSetContent the same loop neither throws nor takes effect, so Parent stays null.
  EXPECT_NO_THROW(loadedNormal->SetParentStyle(loadedRaw));
  EXPECT_EQ(loadedNormal->Parent(), nullptr);
  // EndSetContent closes the load opened by BeginSetContent, so the test leaves no load open.
  doc.model.EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
}

TEST(Styles, DeletingAParentMakesTheChildKeepWhatItInherited) {
  Doc doc;
  auto& styles = doc.model.ParagraphStyles();
  auto strong = std::make_unique<ParagraphStyle>(&doc.model, u"Strong");
  // Strong has Normal as parent, bold and left indent 360; Child below it sets only left indent
  // 720.
  strong->SetParentStyle(styles.GetDefaultItem());
  strong->CharacterProperties().SetFontBold(true);
  strong->ParagraphProperties().SetLeftIndent(360);
  ParagraphStyle* strongRaw = strong.get();
  styles.Add(std::move(strong));
  auto child = std::make_unique<ParagraphStyle>(&doc.model, u"Child");
  child->SetParentStyle(strongRaw);
  child->ParagraphProperties().SetLeftIndent(720);
  ParagraphStyle* childRaw = child.get();
  const int32_t childIndex = styles.Add(std::move(child));
  // Paragraph 0 uses Child, so its bold comes from Strong.
  doc.pt->SetParagraphStyleIndex(0, childIndex);
  EXPECT_TRUE(doc.pt->GetMergedCharacterFormatting(0).GetFontBold());

  // Deleting Strong makes Normal, Strong's parent, the parent of Child; Strong's bold is copied
  // into Child as an own value with the use bit set, while Child's own indent of 720 stays.
  styles.Delete(strongRaw);
  EXPECT_TRUE(strongRaw->Deleted());
  EXPECT_EQ(childRaw->Parent(), styles.GetDefaultItem());
  EXPECT_TRUE(childRaw->CharacterProperties().GetUseFontBold());
  EXPECT_EQ(childRaw->ParagraphProperties().GetLeftIndent(), 720);  // its own value stays
  // Resolution gives the same bold after the deletion as before it.
  EXPECT_TRUE(doc.pt->GetMergedCharacterFormatting(0).GetFontBold());
  // The three are Normal, Strong and Child; the deleted style keeps its slot.
  EXPECT_EQ(styles.Count(), 3);  // never removed

  // Undo restores Strong, the parent link and the inherited bold, with the use bit off again.
  doc.model.Undo();
  EXPECT_FALSE(strongRaw->Deleted());
  EXPECT_EQ(childRaw->Parent(), strongRaw);
  EXPECT_FALSE(childRaw->CharacterProperties().GetUseFontBold());

  // The default style cannot be deleted, and Delete on it leaves it as it is.
  EXPECT_FALSE(styles.CanDeleteStyle(styles.GetDefaultItem()));
  styles.Delete(styles.GetDefaultItem());
  EXPECT_FALSE(styles.GetDefaultItem()->Deleted());
  styles.Delete(strongRaw);
  // A deleted style rejects edits to its properties with EngineException.
  EXPECT_THROW(strongRaw->CharacterProperties().SetFontItalic(true), EngineException);
  // A deleted style also cannot be assigned to a paragraph; this raises ArgumentException.
  EXPECT_THROW(doc.pt->SetParagraphStyleIndex(0, styles.IndexOf(strongRaw)), ArgumentException);
  // Adding it again restores it.
  styles.Add(strongRaw);
  EXPECT_FALSE(strongRaw->Deleted());
}

TEST(Styles, BuiltInStylesAreMadeOnDemandWithTheirLooksAndLinks) {
  Doc doc;
  auto& paragraphStyles = doc.model.ParagraphStyles();
  // Heading 1 is created on the first request, and later requests return the same pointer.
  ParagraphStyle* heading1 = paragraphStyles.GetHeadingParagraphStyle(1);
  EXPECT_EQ(heading1, paragraphStyles.GetHeadingParagraphStyle(1));
  EXPECT_EQ(heading1->StyleName(), u"Heading 1");
  EXPECT_EQ(heading1->Parent(), paragraphStyles.GetDefaultItem());
  EXPECT_EQ(heading1->NextParagraphStyle(), paragraphStyles.GetDefaultItem());
  const MergedParagraphProperties p = heading1->GetMergedWithDefaultParagraphProperties();
  EXPECT_EQ(p.info.GetOutlineLevel(), 1);
  EXPECT_EQ(p.info.GetSpacingBefore(), 480);
  EXPECT_EQ(p.info.GetSpacingAfter(), 0);
  const MergedCharacterProperties c = heading1->GetMergedWithDefaultCharacterProperties();
  EXPECT_EQ(c.info.GetDoubleFontSize(), 28);
  EXPECT_TRUE(c.info.GetFontBold());
  EXPECT_EQ(c.info.GetForeColor(), 0xFF365F91u);
  // The heading does not set Calibri; it comes from the model defaults merged in by this getter.
  EXPECT_EQ(c.info.GetFontName(), u"Calibri");

  // Creating the heading also made a hidden linked character style that shares the heading's
  // character property index, and the link is found from either side.
  CharacterStyle* linked = doc.model.StyleLinkManager().GetLinkedCharacterStyle(heading1);
  ASSERT_NE(linked, nullptr);
  EXPECT_TRUE(linked->Hidden());
  EXPECT_EQ(linked->Parent(), doc.model.CharacterStyles().GetDefaultItem());
  EXPECT_EQ(linked->CharacterProperties().Index(), heading1->CharacterProperties().Index());
  EXPECT_EQ(doc.model.StyleLinkManager().GetLinkedParagraphStyle(linked), heading1);

  ParagraphStyle* heading9 = paragraphStyles.GetHeadingParagraphStyle(9);
  // These getters merge without the model defaults, so they check the heading's own chain values.
  EXPECT_EQ(heading9->GetMergedCharacterProperties().info.GetDoubleFontSize(), 20);
  EXPECT_TRUE(heading9->GetMergedCharacterProperties().info.GetFontItalic());
  EXPECT_EQ(heading9->GetMergedParagraphProperties().info.GetSpacingBefore(), 200);
  // Level 10 is outside the heading levels and throws.
  EXPECT_THROW(paragraphStyles.GetHeadingParagraphStyle(10), ArgumentOutOfRangeException);

  ParagraphStyle* toc3 = paragraphStyles.GetTocStyle(3);
  EXPECT_EQ(toc3->StyleName(), u"TOC 3");
  // The left indent 442 and spacing after 100 are TOC 3's own values.
  EXPECT_EQ(toc3->ParagraphProperties().GetLeftIndent(), 442);
  EXPECT_EQ(toc3->ParagraphProperties().GetSpacingAfter(), 100);

  CharacterStyle* hyperlink = doc.model.CharacterStyles().CreateHyperlinkStyle();
  EXPECT_EQ(hyperlink->CharacterProperties().GetForeColor(), 0xFF0000FFu);
  EXPECT_EQ(hyperlink->CharacterProperties().GetFontUnderlineType(), UnderlineType::Single);
  EXPECT_TRUE(doc.model.CharacterStyles().CreateLineNumberingStyle()->Semihidden());

  // By default the lookup is exact; with the second argument true the lowercase name finds Heading
  // 1.
  EXPECT_EQ(paragraphStyles.GetStyleIndexByName(u"heading 1"), -1);
  EXPECT_EQ(paragraphStyles.GetStyleIndexByName(u"heading 1", true), paragraphStyles.IndexOf(heading1));
  EXPECT_EQ(paragraphStyles.GetStyleById(heading1->Id()), heading1);

  // A second link for a linked style is not made; a deleted style cannot be linked.
  auto other = std::make_unique<CharacterStyle>(&doc.model, u"Other");
  CharacterStyle* otherRaw = other.get();
  doc.model.CharacterStyles().Add(std::move(other));
  // heading1 already has a link, so this call changes nothing and the first link stays.
  doc.model.StyleLinkManager().CreateLink(heading1, otherRaw);
  EXPECT_EQ(doc.model.StyleLinkManager().GetLinkedCharacterStyle(heading1), linked);
  doc.model.CharacterStyles().Delete(otherRaw);
  try {
    // otherRaw was deleted just before, so linking it throws.
    doc.model.StyleLinkManager().CreateLink(toc3, otherRaw);
    ADD_FAILURE() << "no error";
  } catch (const EngineException& error) {
    EXPECT_STREQ(error.what(), "Error: cannot link deleted style");
  }

  // Clearing the document brings back only the defaults.
  doc.model.ClearDocument();
  // Only Normal and Default Paragraph Font remain, and the record cache is back to its two seeded
  // records.
  EXPECT_EQ(doc.model.ParagraphStyles().Count(), 1);
  EXPECT_EQ(doc.model.CharacterStyles().Count(), 1);
  EXPECT_EQ(doc.model.Cache().CharacterFormattingCache().Count(), 2);
}

TEST(Styles, NameAndParentChangesAreUndoable) {
  Doc doc;
  ParagraphStyle* heading = doc.model.ParagraphStyles().GetHeadingParagraphStyle(2);
  // Clearing the history here leaves out the records made while Heading 2 was created.
  doc.model.History().Clear();
  heading->SetStyleName(u"Title");
  heading->SetStyleName(u"Title");
  // Setting the same name a second time records nothing.
  EXPECT_EQ(doc.model.History().Count(), 1);
  heading->SetParentStyle(nullptr);
  // Undos run in reverse order: the parent change first, then the rename.
  doc.model.Undo();
  EXPECT_EQ(heading->Parent(), doc.model.ParagraphStyles().GetDefaultItem());
  doc.model.Undo();
  EXPECT_EQ(heading->StyleName(), u"Heading 2");
}

TEST(FontSizes, GrowAndShrinkSteps) {
  struct Case {
    int32_t points2;  // double font size
    int32_t next;
    int32_t previous;
  };
  // Each case gives a double size and its expected next and previous steps; 2 (1 pt) is the bottom
  // and does not shrink, and at 3276 the next step returns 3276 itself.
  const Case cases[] = {
      {144, 160, 96},   // 72 pt: next 80, previous 48 (the next smaller entry)
      {150, 160, 144},  // 75 pt: 80 / 72
      {14, 16, 12},     // 7 pt: 8 / 6
      {160, 180, 144},  // 80 pt: 90 / 72
      {190, 200, 180},  // 95 pt: 100 / 90
      {21, 22, 20},     // 10.5 pt: 11 / 10
      {2, 4, 2},        // 1 pt cannot shrink further
      {3276, 3276, 3260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points2);
    EXPECT_EQ(PredefinedFontSizeCollection::CalculateNextDoubleFontSize(c.points2), c.next);
    EXPECT_EQ(PredefinedFontSizeCollection::CalculatePreviousDoubleFontSize(c.points2), c.previous);
  }
  // ValidateFontSize takes points and returns a double size, so 10.3 pt becomes 20.6 and rounds to
  // 21; points out of range clamp to 2 and 3276.
  EXPECT_EQ(PredefinedFontSizeCollection::ValidateFontSize(10.3f), 21);
  EXPECT_EQ(PredefinedFontSizeCollection::ValidateFontSize(-5.0f), 2);
  EXPECT_EQ(PredefinedFontSizeCollection::ValidateFontSize(5000.0f), 3276);
  // A double size of zero clamps up to the smallest value, 2.
  EXPECT_EQ(PredefinedFontSizeCollection::ValidateDoubleFontSize(0), 2);
}

TEST(UnitConverter, RoundTripsWithinHalfAUnit) {
  using C = DocumentModelUnitTwipsConverter;
  // roundTrip converts twips to the unit and back, and twipsPerUnit is how many twips one step of
  // that unit covers.
  struct Unit {
    const char* name;
    std::function<int32_t(int32_t)> roundTrip;
    double twipsPerUnit;  // the largest error allowed is half of this
  };
  // For example, a point is 20 twips, so the integer round trip may be off by up to 10 twips; at
  // 133 dpi a pixel is 1440/133, about 10.8 twips.
  const std::vector<Unit> units = {
      {"points", [](int32_t t) { return C::PointsToTwips(C::TwipsToPoints(t)); }, 20},
      {"points (float)", [](int32_t t) { return C::PointsToTwipsF(C::TwipsToPointsF(t)); }, 1},
      {"pixels at 96 dpi", [](int32_t t) { return C::PixelsToTwips(C::TwipsToPixels(t, 96), 96); }, 15},
      {"pixels at 133 dpi", [](int32_t t) { return C::PixelsToTwips(C::TwipsToPixels(t, 133), 133); }, 1440.0 / 133},
      {"hundredths of an inch", [](int32_t t) { return C::HundredthsOfInchToTwips(C::TwipsToHundredthsOfInch(t)); }, 14.4},
      {"hundredths of a mm", [](int32_t t) { return C::HundredthsOfMillimeterToTwips(C::TwipsToHundredthsOfMillimeter(t)); }, 1},
      {"hundredths of a mm (float)",
       [](int32_t t) { return C::HundredthsOfMillimeterToTwipsF(C::TwipsToHundredthsOfMillimeterF(t)); }, 1},
      {"millimetres", [](int32_t t) { return C::MillimetersToTwips(C::TwipsToMillimeters(t)); }, 1},
      {"centimetres", [](int32_t t) { return C::CentimetersToTwips(C::TwipsToCentimeters(t)); }, 1},
      {"inches", [](int32_t t) { return C::InchesToTwips(C::TwipsToInches(t)); }, 1},
      {"picas", [](int32_t t) { return C::PicasToTwips(C::TwipsToPicas(t)); }, 1},
      {"layout documents", [](int32_t t) { return C::DocumentsToTwips(C::TwipsToDocuments(t)); }, 4.8},
      {"EMU", [](int32_t t) { return C::EmuToTwips(C::TwipsToEmu(t)); }, 1},
  };
  // The values include zero, ±1, small odd values, values next to an inch, large values of both
  // signs and the int32 extremes where saturation applies.
  const int32_t values[] = {0,      1,       -1,      7,       -7,     719,    720,
                            -720,   1441,    -14399,  123457,  -98765, std::numeric_limits<int32_t>::max(),
                            std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() - 1,
                            std::numeric_limits<int32_t>::min() + 1};
  for (const Unit& unit : units) {
    for (int32_t twips : values) {
      SCOPED_TRACE(std::string(unit.name) + " " + std::to_string(twips));
      const int32_t back = unit.roundTrip(twips);
      // Floats carry 24 bits: far from zero their own precision is the unit.
      const double allowed = std::max(unit.twipsPerUnit / 2, std::abs(static_cast<double>(twips)) * 1e-6);
      // For example, at the int32 maximum, about 2.147e9, the allowance grows to about 2147 twips,
      // far above the 10 twips allowed for points.
      EXPECT_LE(std::abs(static_cast<double>(back) - twips), allowed);
      // Rounding is symmetric around zero (saturation at the ends of the range is not).
      if (std::abs(static_cast<int64_t>(back)) < std::numeric_limits<int32_t>::max() &&
          twips != std::numeric_limits<int32_t>::min())
        EXPECT_EQ(unit.roundTrip(-twips), -back);
    }
  }
  EXPECT_EQ(C::TwipsToPoints(30), 2);   // 1.5 pt rounds away from zero
  EXPECT_EQ(C::TwipsToPoints(-30), -2);
  // 1440 twips is one inch, which gives 914400 EMU, 300 layout documents and 2540 hundredths of a
  // millimetre.
  EXPECT_EQ(C::TwipsToEmu(1440), 914400);
  EXPECT_EQ(C::TwipsToDocuments(1440), 300);
  EXPECT_EQ(C::TwipsToHundredthsOfMillimeter(1440), 2540);
  // 2^40 points overflow int32 twips, so the result is capped at the int32 maximum.
  EXPECT_EQ(C::PointsToTwips(int64_t{1} << 40), std::numeric_limits<int32_t>::max());  // saturates
  // 90 steps of 65536 map to 5400000, which is 60000 model units per step, and the reverse call
  // restores the same value.
  EXPECT_EQ(C::FDToModelAngle(65536 * 90), 5400000);
  EXPECT_EQ(C::ModelAngleToFD(5400000), 65536 * 90);
  // A dpi of zero is rejected with ArgumentOutOfRangeException.
  EXPECT_THROW(C::TwipsToPixels(10, 0), ArgumentOutOfRangeException);
  // The factory returns a converter for the chosen layout unit: 1440 twips is 96 pixels at 96 dpi
  // and 300 documents, and the twip converter passes values through unchanged.
  auto toPixels = C::CreateConverterToLayoutUnits(DocumentLayoutUnit::Pixel, 96);
  EXPECT_EQ(toPixels->ToLayoutUnits(1440), 96);
  EXPECT_EQ(C::CreateConverterToLayoutUnits(DocumentLayoutUnit::Document, 96)->ToLayoutUnits(1440), 300);
  EXPECT_EQ(C::CreateConverterToLayoutUnits(DocumentLayoutUnit::Twip, 96)->ToModelUnits(77), 77);
}

}  // namespace
}  // namespace zeda
