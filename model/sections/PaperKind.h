// Printer paper kinds with their sheet sizes, and the matching of a page size to a kind that the
// readers rely on: files give a size, often rounded, and the kind is what dialogs and galleries show.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zeda {

// The printer paper codes; 0, 48 and 49 have no size of their own.
enum class PaperKind : uint8_t {
  Custom = 0,
  Letter = 1,
  LetterSmall = 2,
  Tabloid = 3,
  Ledger = 4,
  Legal = 5,
  Statement = 6,
  Executive = 7,
  A3 = 8,
  A4 = 9,
  A4Small = 10,
  A5 = 11,
  B4 = 12,
  B5 = 13,
  Folio = 14,
  Quarto = 15,
  Standard10x14 = 16,
  Standard11x17 = 17,
  Note = 18,
  Number9Envelope = 19,
  Number10Envelope = 20,
  Number11Envelope = 21,
  Number12Envelope = 22,
  Number14Envelope = 23,
  CSheet = 24,
  DSheet = 25,
  ESheet = 26,
  DLEnvelope = 27,
  C5Envelope = 28,
  C3Envelope = 29,
  C4Envelope = 30,
  C6Envelope = 31,
  C65Envelope = 32,
  B4Envelope = 33,
  B5Envelope = 34,
  B6Envelope = 35,
  ItalyEnvelope = 36,
  MonarchEnvelope = 37,
  PersonalEnvelope = 38,
  USStandardFanfold = 39,
  GermanStandardFanfold = 40,
  GermanLegalFanfold = 41,
  IsoB4 = 42,
  JapanesePostcard = 43,
  Standard9x11 = 44,
  Standard10x11 = 45,
  Standard15x11 = 46,
  InviteEnvelope = 47,
  Reserved_48 = 48,
  Reserved_49 = 49,
  LetterExtra = 50,
  LegalExtra = 51,
  TabloidExtra = 52,
  A4Extra = 53,
  LetterTransverse = 54,
  A4Transverse = 55,
  LetterExtraTransverse = 56,
  APlus = 57,
  BPlus = 58,
  LetterPlus = 59,
  A4Plus = 60,
  A5Transverse = 61,
  B5Transverse = 62,
  A3Extra = 63,
  A5Extra = 64,
  B5Extra = 65,
  A2 = 66,
  A3Transverse = 67,
  A3ExtraTransverse = 68,
  JapaneseDoublePostcard = 69,
  A6 = 70,
  JapaneseEnvelopeKakuNumber2 = 71,
  JapaneseEnvelopeKakuNumber3 = 72,
  JapaneseEnvelopeChouNumber3 = 73,
  JapaneseEnvelopeChouNumber4 = 74,
  LetterRotated = 75,
  A3Rotated = 76,
  A4Rotated = 77,
  A5Rotated = 78,
  B4JisRotated = 79,
  B5JisRotated = 80,
  JapanesePostcardRotated = 81,
  JapaneseDoublePostcardRotated = 82,
  A6Rotated = 83,
  JapaneseEnvelopeKakuNumber2Rotated = 84,
  JapaneseEnvelopeKakuNumber3Rotated = 85,
  JapaneseEnvelopeChouNumber3Rotated = 86,
  JapaneseEnvelopeChouNumber4Rotated = 87,
  B6Jis = 88,
  B6JisRotated = 89,
  Standard12x11 = 90,
  JapaneseEnvelopeYouNumber4 = 91,
  JapaneseEnvelopeYouNumber4Rotated = 92,
  Prc16K = 93,
  Prc32K = 94,
  Prc32KBig = 95,
  PrcEnvelopeNumber1 = 96,
  PrcEnvelopeNumber2 = 97,
  PrcEnvelopeNumber3 = 98,
  PrcEnvelopeNumber4 = 99,
  PrcEnvelopeNumber5 = 100,
  PrcEnvelopeNumber6 = 101,
  PrcEnvelopeNumber7 = 102,
  PrcEnvelopeNumber8 = 103,
  PrcEnvelopeNumber9 = 104,
  PrcEnvelopeNumber10 = 105,
  Prc16KRotated = 106,
  Prc32KRotated = 107,
  Prc32KBigRotated = 108,
  PrcEnvelopeNumber1Rotated = 109,
  PrcEnvelopeNumber2Rotated = 110,
  PrcEnvelopeNumber3Rotated = 111,
  PrcEnvelopeNumber4Rotated = 112,
  PrcEnvelopeNumber5Rotated = 113,
  PrcEnvelopeNumber6Rotated = 114,
  PrcEnvelopeNumber7Rotated = 115,
  PrcEnvelopeNumber8Rotated = 116,
  PrcEnvelopeNumber9Rotated = 117,
  PrcEnvelopeNumber10Rotated = 118,
};
constexpr int32_t PaperKindCount = 119;

struct PaperSize {
  int32_t width = 0;   // twips, portrait
  int32_t height = 0;  // twips, portrait
  bool operator==(const PaperSize&) const = default;
};

class PaperSizeCalculator {
 public:
  // The portrait sheet of the kind; a kind without a size (or no kind at all) has Letter's.
  static PaperSize CalculatePaperSize(PaperKind kind) noexcept;
  // The first kind whose portrait sheet is exactly this size, else `defaultKind`.
  static PaperKind CalculatePaperKind(PaperSize portrait, PaperKind defaultKind) noexcept;
  // The first kind whose portrait sheet is within `tolerance` twips of this size in both directions:
  // Letter for a size with a side of 0 or less, Custom when none is that close.
  static PaperKind CalculatePaperKind(PaperSize portrait, PaperKind defaultKind, int32_t tolerance,
                                      PaperKind zeroSizeKind) noexcept;
  static std::u16string_view Name(PaperKind kind) noexcept;
  // The kinds the full paper list offers (every kind with a size), and the gallery's short list.
  static const std::vector<PaperKind>& FullPaperKindList();
  static const std::vector<PaperKind>& GalleryPaperKinds();
};

// A section page as a reader leaves it: a size in twips (already swapped for landscape, a side of 0
// or less meaning "not given"), the orientation, and the paper kind the file named.
struct PageSizeAndKind {
  int32_t width = 0;
  int32_t height = 0;
  bool landscape = false;
  PaperKind paperKind = PaperKind::Letter;
};

// Fills a side the file did not give from the named kind, then names the kind the size really is
// (within 240 twips, a sixth of an inch, because files round their sizes).
void ValidatePaperKind(PageSizeAndKind& page) noexcept;

}  // namespace zeda
