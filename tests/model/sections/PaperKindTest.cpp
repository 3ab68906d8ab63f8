// Paper kinds, their sizes, and naming the kind of a size a file gives.
#include <gtest/gtest.h>

#include "model/sections/PaperKind.h"

namespace zeda {
namespace {

using C = PaperSizeCalculator;

TEST(PaperKind, SizesAndExactMatches) {
  // Sizes are in 1/1440 inch, so Letter's 8.5 by 11 inches comes out as 12240 by 15840.
  EXPECT_EQ(C::CalculatePaperSize(PaperKind::Letter), (PaperSize{12240, 15840}));
  EXPECT_EQ(C::CalculatePaperSize(PaperKind::A4), (PaperSize{11907, 16839}));
  // A rotated kind answers with the wider side as its width.
  EXPECT_EQ(C::CalculatePaperSize(PaperKind::PrcEnvelopeNumber10Rotated), (PaperSize{25965, 18369}));
  // Kinds without a size answer with Letter's.
  for (PaperKind kind : {PaperKind::Custom, PaperKind::Reserved_48, PaperKind::Reserved_49})
    EXPECT_EQ(C::CalculatePaperSize(kind), (PaperSize{12240, 15840}));
  // The first kind of a size wins: A4 before A4Small and A4Transverse, Letter before Note.
  EXPECT_EQ(C::CalculatePaperKind({11907, 16839}, PaperKind::Custom), PaperKind::A4);
  EXPECT_EQ(C::CalculatePaperKind({12240, 15840}, PaperKind::Custom), PaperKind::Letter);
  // A width one unit below A4's already misses, so this two-argument form needs an exact size and
  // returns the fallback it was given.
  EXPECT_EQ(C::CalculatePaperKind({11906, 16839}, PaperKind::Custom), PaperKind::Custom);
  EXPECT_EQ(C::Name(PaperKind::JapaneseEnvelopeChouNumber4), u"JapaneseEnvelopeChouNumber4");
  // Pins the length of the full list, so adding or dropping a kind fails here.
  EXPECT_EQ(C::FullPaperKindList().size(), 116u);
  // The gallery is a shorter, ordered list that runs from Letter to A6.
  EXPECT_EQ(C::GalleryPaperKinds().front(), PaperKind::Letter);
  EXPECT_EQ(C::GalleryPaperKinds().back(), PaperKind::A6);
}

// The tolerance is 240 units, which is a sixth of 1440.
TEST(PaperKind, ValidationFillsMissingSidesAndNamesTheKindWithinASixthOfAnInch) {
  struct Case {
    const char* name;
    PageSizeAndKind in;
    PageSizeAndKind out;
  };
  for (const Case& c : {
           // Rounded A4 is off by 7 and 9, well within 240, so the kind becomes A4 while the given
           // sides stay. Letter plus or minus 240 still matches, but 241 misses, so the bound is
           // inclusive. Sides that are zero or negative are taken from the named kind and swapped
           // for landscape. With no size and kind Custom the page becomes Letter. A square matches
           // no kind.
           Case{"rounded A4", {11900, 16830, false, PaperKind::Letter}, {11900, 16830, false, PaperKind::A4}},
           Case{"A4 landscape", {16839, 11907, true, PaperKind::Letter}, {16839, 11907, true, PaperKind::A4}},
           Case{"just within", {12240 + 240, 15840 - 240, false, PaperKind::A4}, {12480, 15600, false, PaperKind::Letter}},
           Case{"just outside", {12240 + 241, 15840, false, PaperKind::Letter}, {12481, 15840, false, PaperKind::Custom}},
           Case{"no size: the named kind's", {0, 0, false, PaperKind::A5}, {8391, 11907, false, PaperKind::A5}},
           Case{"no size, landscape", {0, -5, true, PaperKind::A4}, {16839, 11907, true, PaperKind::A4}},
           Case{"no size, no kind", {0, 0, false, PaperKind::Custom}, {12240, 15840, false, PaperKind::Letter}},
           Case{"square", {5000, 5000, false, PaperKind::Letter}, {5000, 5000, false, PaperKind::Custom}},
       }) {
    // Labels every failure inside the loop with the case's name.
    SCOPED_TRACE(c.name);
    PageSizeAndKind page = c.in;
    // Validation changes the record in place, so the outcome is read back from page.
    ValidatePaperKind(page);
    EXPECT_EQ(page.width, c.out.width);
    EXPECT_EQ(page.height, c.out.height);
    EXPECT_EQ(page.landscape, c.out.landscape);
    // The kinds are compared by name, so a failure prints readable kind names.
    EXPECT_EQ(C::Name(page.paperKind), C::Name(c.out.paperKind));
  }
  // A side of zero after all (no kind has one) is Letter.
  EXPECT_EQ(C::CalculatePaperKind({0, 15840}, PaperKind::Custom, 240, PaperKind::Letter), PaperKind::Letter);
}

}  // namespace
}  // namespace zeda
