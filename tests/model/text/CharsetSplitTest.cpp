// Text runs split where their font lacks characters that another font has.
#include <gtest/gtest.h>

#include "model/formatting/PropertyObjects.h"
#include "platform/FontCoverage.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;

// Fixed answers: every font has Latin; "Greek Sans" also has Greek; "Wide" has the supplementary
// planes; nothing has Armenian.
class FakeCoverage final : public platform::IFontCoverage {
 public:
  bool Covers(std::u16string_view font, char32_t ch) override {
    if (ch < 0x250) return true;
    if (ch >= 0x370 && ch < 0x400) return font == u"Greek Sans";
    if (ch >= 0x10000) return font == u"Wide";
    return false;
  }
  std::u16string FindSubstitute(std::u16string_view, char32_t ch) override {
    ++substituteQueries;
    if (ch >= 0x370 && ch < 0x400) return u"Greek Sans";
    if (ch >= 0x10000) return u"Wide";
    return u"";
  }
  int substituteQueries = 0;
};

struct Split : Doc {
  std::shared_ptr<FakeCoverage> coverage = std::make_shared<FakeCoverage>();
  Split() { model.SetFontCoverage(coverage); }
  // Each text run as "text@font".
  std::vector<std::u16string> Runs() {
    std::vector<std::u16string> out;
    for (RunIndex r = 0; r < pt->Runs().Count(); ++r)
      if (pt->Runs()[r]->Kind() == RunKind::Text)
        out.push_back(pt->GetRunText(r) + u"@" + pt->GetMergedCharacterFormatting(r).GetFontName());
    return out;
  }
};

using V = std::vector<std::u16string>;

TEST(SplitByCharset, TypedTextGetsFontsThatHaveItsCharactersAndUndoesWithIt) {
  Split d;
  d.pt->InsertText(0, u"ab\u03B1\u03B2\u00E9c\U0001F600\u0531d");
  // é is Latin again; the Armenian letter has no font and stays with the one before it.
  EXPECT_EQ(d.Runs(), (V{u"ab@Calibri", u"\u03B1\u03B2@Greek Sans", u"\u00E9c@Calibri",
                         u"\U0001F600\u0531@Wide", u"d@Calibri"}));
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
  EXPECT_EQ(d.model.History().Count(), 1);
  d.model.Undo();
  EXPECT_EQ(d.Runs(), V{});
  d.model.Redo();
  EXPECT_EQ(d.Runs().size(), 5u);
  d.model.Undo();
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

TEST(SplitByCharset, NothingToDoWithoutSubstitutionOrWithoutANeed) {
  Split d;
  d.model.BehaviorOptions().useFontSubstitution = false;
  d.pt->InsertText(0, u"a\u03B1");
  EXPECT_EQ(d.Runs(), (V{u"a\u03B1@Calibri"}));
  Split plain;
  plain.pt->InsertText(0, u"plain \u00E9t\u00E9 \u0531");
  EXPECT_EQ(plain.Runs(), (V{u"plain \u00E9t\u00E9 \u0531@Calibri"}));
}

TEST(SplitByCharset, ChangingTheFontSplitsAgain) {
  Split d;
  d.pt->InsertText(0, u"x\u03B1y");
  ASSERT_EQ(d.Runs().size(), 3u);
  d.pt->SetFont(0, 3, u"Greek Sans");  // now the Greek needs no other font; joined back
  EXPECT_EQ(d.Runs(), (V{u"x\u03B1y@Greek Sans"}));
  d.model.Undo();
  EXPECT_EQ(d.Runs().size(), 3u);
}

// Loading splits every run once at the end, without history; a document that refuses character
// formatting still gets fonts that show its text.
TEST(SplitByCharset, OnceWhenLoadingEnds) {
  Split d;
  d.model.DocumentCapabilities().characterFormatting = DocumentCapability::Disabled;
  d.model.BeginSetContent();
  InputPosition position{d.pt, 0, 0, 0, 0};
  d.pt->InsertTextCore(position, u"\u03B1 and \u03B2");
  d.pt->InsertParagraphCore(position);
  d.pt->InsertTextCore(position, u"plain");
  EXPECT_EQ(d.coverage->substituteQueries, 0);
  d.model.EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
  EXPECT_EQ(d.Runs(), (V{u"\u03B1@Greek Sans", u" and @Calibri", u"\u03B2@Greek Sans", u"plain@Calibri"}));
  EXPECT_FALSE(d.model.History().CanUndo());
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

TEST(SystemFontCoverage, AnswersFromTheInstalledFonts) {
  auto coverage = platform::CreateSystemFontCoverage();
  // Whatever the family resolves to covers ASCII; the no-break space and the soft hyphen count as
  // covered even where the font's table leaves them out, so they never get a font of their own.
  EXPECT_TRUE(coverage->Covers(u"Calibri", U'a'));
  EXPECT_TRUE(coverage->Covers(u"Calibri", 0xA0));
  EXPECT_TRUE(coverage->Covers(u"Calibri", 0xAD));
  EXPECT_EQ(coverage->FirstUncovered(u"Calibri", u"a\u00A0b\u00AD"), 4u);
  const std::u16string dejavu = coverage->FindSubstitute(u"DejaVu Sans", 0x0416);
  if (dejavu.empty()) GTEST_SKIP() << "no font with Cyrillic installed";
  EXPECT_TRUE(coverage->Covers(dejavu, 0x0416));
  // Armenian is in DejaVu Sans but not in the metric-compatible office fonts.
  if (!coverage->Covers(u"Carlito", 0x0531)) {
    const std::u16string substitute = coverage->FindSubstitute(u"Carlito", 0x0531);
    if (!substitute.empty()) {
      EXPECT_TRUE(coverage->Covers(substitute, 0x0531));
    }
  }
  // A character no font has gives no substitute (a private-use code point).
  EXPECT_EQ(coverage->FindSubstitute(u"Carlito", 0x10FFFD), u"");
}

}  // namespace
}  // namespace zeda
