// Interval queries, the layout unit of the model, and the values readers bring into range.
#include <gtest/gtest.h>

#include <limits>

#include "model/core/Exceptions.h"
#include "model/formatting/ReaderValues.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;

// Keeps the order the query returns, so each comparison checks order as well as membership.
std::vector<std::u16string> Names(const std::vector<Bookmark*>& bookmarks) {
  std::vector<std::u16string> names;
  for (const Bookmark* b : bookmarks) names.push_back(b->Name());
  return names;
}

TEST(PieceTableQueries, BookmarksTouchingAndInsideAnInterval) {
  Doc d;
  d.Set(u"0123456789abcdef");
  // Each bookmark covers its start through start plus length, both ends included, as the trailing
  // comments show.
  d.pt->CreateBookmark(2, 3, u"early");   // [2, 5]
  d.pt->CreateBookmark(6, 0, u"point");   // [6, 6]
  d.pt->CreateBookmark(5, 8, u"long");    // [5, 13]
  d.pt->CreateBookmark(14, 1, u"late");   // [14, 15]
  using V = std::vector<std::u16string>;
  // The interval [5, 6] touches "early" at its last position and "long" and "point" at their
  // first; results come sorted by start, 2, 5, 6.
  EXPECT_EQ(Names(d.pt->GetBookmarks(5, 1)), (V{u"early", u"long", u"point"}));
  // Only a bookmark lying wholly inside [5, 6] counts, so "long", ending at 13, drops out.
  EXPECT_EQ(Names(d.pt->GetEntireBookmarks(5, 1)), (V{u"point"}));
  // [2, 14] holds "long" up to 13, but "late" runs to 15 and is left out.
  EXPECT_EQ(Names(d.pt->GetEntireBookmarks(2, 12)), (V{u"early", u"long", u"point"}));
  // Nothing reaches position 16, the final paragraph mark, since "late" ends at 15.
  EXPECT_EQ(Names(d.pt->GetBookmarks(16, 0)), (V{}));
  EXPECT_EQ(Names(d.pt->GetEntireBookmarks(0, 100)).size(), 4u);
  EXPECT_THROW(d.pt->GetBookmarks(-1, 2), ArgumentOutOfRangeException);
}

TEST(PieceTableQueries, FieldsInsideAnIntervalAndTocFields) {
  Doc d;
  d.Set(u"ab cd");
  // From the end backwards, so each goes where the text says.
  d.pt->CreateField(5, u"PAGE", u"1");
  d.pt->CreateField(3, u" toc \\o \"1-3\"", u"contents");
  d.pt->CreateField(0, u"TOCX", u"x");
  ASSERT_EQ(d.pt->Fields().Count(), 3);
  // Nested fields precede their parents; here the three lie side by side.
  const auto all = d.pt->GetFieldsInsideInterval(0, d.pt->Runs().Count() - 1);
  EXPECT_EQ(all.size(), 3u);
  // Fields are indexed in document order, so the field at the end of the text is the third.
  const Field* page = d.pt->Fields()[2];
  const auto onlyPage = d.pt->GetFieldsInsideInterval(page->GetFirstRunIndex(), page->GetLastRunIndex());
  ASSERT_EQ(onlyPage.size(), 1u);
  EXPECT_EQ(d.pt->GetFieldCodeText(*onlyPage[0]), u"PAGE");
  // Starting the run range one run past the field's first run excludes it, so a field counts only
  // when all its runs are in range.
  EXPECT_TRUE(d.pt->GetFieldsInsideInterval(page->GetFirstRunIndex() + 1, page->GetLastRunIndex()).empty());
  const DocumentLogPosition pageStart = d.pt->GetRunLogPosition(page->GetFirstRunIndex());
  EXPECT_EQ(d.pt->GetEntireFieldsFromInterval(pageStart, 9).size(), 1u);  // {PAGE}1> is 8 long
  EXPECT_TRUE(d.pt->GetEntireFieldsFromInterval(pageStart, 7).empty());
  // The code " toc \o ..." counts despite its leading space and lower case, while "TOCX" does not.
  const auto tocs = d.pt->GetTocFields();
  ASSERT_EQ(tocs.size(), 1u);
  EXPECT_EQ(d.pt->GetFieldCodeText(*tocs[0]), u" toc \\o \"1-3\"");
}

TEST(PieceTableQueries, RunInfoEndsStopAfterTheLastMark) {
  Doc d;
  d.Set(u"abc\rde");
  RunInfo info;
  d.pt->CalculateRunInfoStart(1, info);
  d.pt->CalculateRunInfoEnd(100, info);
  EXPECT_EQ(info.start.logPosition, 1);
  // An end asked for far past the text stops one past the last paragraph mark.
  EXPECT_EQ(info.end.logPosition, d.pt->GetDocumentEndLogPosition() + 1);
  EXPECT_THROW(d.pt->CalculateRunInfoStart(-1, info), ArgumentOutOfRangeException);
}

// The converters of the layout units, and the model switching between them.
TEST(LayoutUnits, ConvertersAndSwitching) {
  struct Case {
    DocumentLayoutUnit unit;
    float dpi;
    // `back` is `layout` converted back to twips; it differs from `twips` where a conversion loses
    // precision.
    int32_t twips, layout, back;
  };
  // Document units run 300 to the inch: 23 twips give 23 * 300 / 1440 = 4.79, cut to 4, and 4
  // units give 19.2, cut to 19.
  for (const Case& c : {Case{DocumentLayoutUnit::Document, 96, 1440, 300, 1440},
                        Case{DocumentLayoutUnit::Document, 96, 23, 4, 19},     // truncated both ways
                        Case{DocumentLayoutUnit::Document, 96, -23, -4, -19},  // toward zero
                        Case{DocumentLayoutUnit::Pixel, 96, 1440, 96, 1440},
                        Case{DocumentLayoutUnit::Pixel, 96, 1, 1, 15},         // a fraction rounds up
                        Case{DocumentLayoutUnit::Pixel, 96, 15, 1, 15},
                        Case{DocumentLayoutUnit::Pixel, 144, 11, 2, 20},
                        Case{DocumentLayoutUnit::Twip, 96, 77, 77, 77}}) {
    auto converter = DocumentModelUnitTwipsConverter::CreateConverterToLayoutUnits(c.unit, c.dpi);
    EXPECT_EQ(converter->ToLayoutUnits(c.twips), c.layout) << static_cast<int>(c.unit) << " " << c.twips;
    EXPECT_EQ(converter->ToModelUnits(c.layout), c.back) << static_cast<int>(c.unit) << " " << c.layout;
  }
  Doc d;
  int changes = 0;
  // Counts layout unit change notifications, to show which calls rebuild the converter.
  d.model.onLayoutUnitChanged_.Add([&] { ++changes; });
  EXPECT_EQ(d.model.LayoutUnit(), DocumentLayoutUnit::Document);
  EXPECT_EQ(d.model.LayoutUnitConverter().ToLayoutUnits(1440), 300);
  d.model.SetScreenDpi(120);  // not in pixels: nothing to rebuild
  EXPECT_EQ(changes, 0);
  // Switching to pixels uses the dpi set earlier, so 1440 twips become 120; this is the first
  // notification.
  d.model.SetLayoutUnit(DocumentLayoutUnit::Pixel);
  EXPECT_EQ(d.model.LayoutUnitConverter().ToLayoutUnits(1440), 120);
  d.model.SetScreenDpi(96);
  EXPECT_EQ(d.model.LayoutUnitConverter().ToLayoutUnits(1440), 96);
  // The document unit converter keeps 300 to the inch whatever the screen dpi.
  EXPECT_EQ(d.model.ToDocumentLayoutUnitConverter().ToLayoutUnits(1440), 300);
  EXPECT_EQ(changes, 2);
  // Setting the unit already in use sends no notification.
  d.model.SetLayoutUnit(DocumentLayoutUnit::Pixel);
  EXPECT_EQ(changes, 2);
  EXPECT_THROW(d.model.SetScreenDpi(0), ArgumentOutOfRangeException);
  EXPECT_THROW(d.model.SetScreenDpi(std::numeric_limits<float>::quiet_NaN()), ArgumentOutOfRangeException);
}

// Values out of range come into range instead of raising, and a damaged formatting index resolves
// like the empty record instead of reading out of bounds.
TEST(ReaderValues, ClampAndFallBack) {
  // Zero rises to the minimum of 2 and a huge value falls to 3276.
  EXPECT_EQ(reader::DoubleFontSize(0), 2);
  EXPECT_EQ(reader::DoubleFontSize(int64_t{1} << 40), 3276);
  EXPECT_EQ(reader::Indent(-99999), -31680);
  EXPECT_EQ(reader::Spacing(-5), 0);
  EXPECT_EQ(reader::OutlineLevel(99), 15);
  EXPECT_EQ(reader::LineSpacing(std::numeric_limits<double>::infinity()), 1.0f);
  EXPECT_EQ(reader::Underline(99), UnderlineType::Single);
  // 6 is a known underline kind and keeps its own value; 99 is not, and becomes Single.
  EXPECT_EQ(reader::Underline(6), UnderlineType::Double);
  EXPECT_EQ(reader::Alignment(-1), ParagraphAlignment::Left);
  Doc d;
  d.Set(u"ab");
  // One index lies far past the formatting table and the other is negative; both still resolve to
  // the default values 22 and 200 checked below.
  d.pt->Runs()[0]->SetCharacterPropertiesIndex(12345);
  d.pt->Paragraphs()[0]->SetParagraphPropertiesIndex(-7);
  EXPECT_EQ(d.pt->GetMergedCharacterFormatting(0).GetDoubleFontSize(), 22);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(0).GetSpacingAfter(), 200);
}

}  // namespace
}  // namespace zeda
