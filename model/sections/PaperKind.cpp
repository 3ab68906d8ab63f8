#include "model/sections/PaperKind.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace zeda {

namespace {

struct PaperEntry {
  std::u16string_view name;
  int32_t width;
  int32_t height;
};

// Portrait width × height in twips, by code.
constexpr std::array<PaperEntry, PaperKindCount> kPapers = {{
    {u"Custom", 0, 0},
    {u"Letter", 12240, 15840},
    {u"LetterSmall", 12240, 15840},
    {u"Tabloid", 15840, 24480},
    {u"Ledger", 24480, 15840},
    {u"Legal", 12240, 20160},
    {u"Statement", 7920, 12240},
    {u"Executive", 10440, 15120},
    {u"A3", 16839, 23814},
    {u"A4", 11907, 16839},
    {u"A4Small", 11907, 16839},
    {u"A5", 8391, 11907},
    {u"B4", 14572, 20639},
    {u"B5", 10319, 14571},
    {u"Folio", 12240, 18720},
    {u"Quarto", 12189, 15591},
    {u"Standard10x14", 14400, 20160},
    {u"Standard11x17", 15840, 24480},
    {u"Note", 12240, 15840},
    {u"Number9Envelope", 5580, 12780},
    {u"Number10Envelope", 5940, 13680},
    {u"Number11Envelope", 6480, 14940},
    {u"Number12Envelope", 6840, 15840},
    {u"Number14Envelope", 7200, 16560},
    {u"CSheet", 24480, 31680},
    {u"DSheet", 31680, 48960},
    {u"ESheet", 48960, 63360},
    {u"DLEnvelope", 6237, 12474},
    {u"C5Envelope", 9185, 12984},
    {u"C3Envelope", 18369, 25965},
    {u"C4Envelope", 12983, 18369},
    {u"C6Envelope", 6463, 9184},
    {u"C65Envelope", 6463, 12983},
    {u"B4Envelope", 14173, 20013},
    {u"B5Envelope", 9978, 14173},
    {u"B6Envelope", 9978, 7087},
    {u"ItalyEnvelope", 6236, 13039},
    {u"MonarchEnvelope", 5580, 10800},
    {u"PersonalEnvelope", 5220, 9360},
    {u"USStandardFanfold", 21420, 15840},
    {u"GermanStandardFanfold", 12240, 17280},
    {u"GermanLegalFanfold", 12240, 18720},
    {u"IsoB4", 14173, 20013},
    {u"JapanesePostcard", 5669, 8391},
    {u"Standard9x11", 12960, 15840},
    {u"Standard10x11", 14400, 15840},
    {u"Standard15x11", 21600, 15840},
    {u"InviteEnvelope", 12472, 12472},
    {u"Reserved_48", 0, 0},
    {u"Reserved_49", 0, 0},
    {u"LetterExtra", 13680, 17280},
    {u"LegalExtra", 13680, 21600},
    {u"TabloidExtra", 16834, 25920},
    {u"A4Extra", 13349, 18274},
    {u"LetterTransverse", 12240, 15840},
    {u"A4Transverse", 11907, 16839},
    {u"LetterExtraTransverse", 13680, 17280},
    {u"APlus", 12869, 20183},
    {u"BPlus", 17291, 27609},
    {u"LetterPlus", 12240, 18274},
    {u"A4Plus", 11907, 18709},
    {u"A5Transverse", 8391, 11907},
    {u"B5Transverse", 10319, 14571},
    {u"A3Extra", 18255, 25228},
    {u"A5Extra", 9865, 13323},
    {u"B5Extra", 11395, 15647},
    {u"A2", 23811, 33676},
    {u"A3Transverse", 16839, 23814},
    {u"A3ExtraTransverse", 18255, 25228},
    {u"JapaneseDoublePostcard", 11339, 8391},
    {u"A6", 5953, 8391},
    {u"JapaneseEnvelopeKakuNumber2", 12240, 15840},
    {u"JapaneseEnvelopeKakuNumber3", 12240, 15840},
    {u"JapaneseEnvelopeChouNumber3", 12240, 15840},
    {u"JapaneseEnvelopeChouNumber4", 12240, 15840},
    {u"LetterRotated", 15840, 12240},
    {u"A3Rotated", 23814, 16839},
    {u"A4Rotated", 16839, 11907},
    {u"A5Rotated", 11907, 8391},
    {u"B4JisRotated", 20636, 14570},
    {u"B5JisRotated", 14570, 10318},
    {u"JapanesePostcardRotated", 8391, 5669},
    {u"JapaneseDoublePostcardRotated", 8391, 11339},
    {u"A6Rotated", 8391, 5953},
    {u"JapaneseEnvelopeKakuNumber2Rotated", 12240, 15840},
    {u"JapaneseEnvelopeKakuNumber3Rotated", 12240, 15840},
    {u"JapaneseEnvelopeChouNumber3Rotated", 12240, 15840},
    {u"JapaneseEnvelopeChouNumber4Rotated", 12240, 15840},
    {u"B6Jis", 7257, 10318},
    {u"B6JisRotated", 10318, 7257},
    {u"Standard12x11", 17280, 15840},
    {u"JapaneseEnvelopeYouNumber4", 12240, 15840},
    {u"JapaneseEnvelopeYouNumber4Rotated", 15840, 12240},
    {u"Prc16K", 8277, 12189},
    {u"Prc32K", 5499, 8561},
    {u"Prc32KBig", 5499, 8561},
    {u"PrcEnvelopeNumber1", 5783, 9354},
    {u"PrcEnvelopeNumber2", 5783, 9978},
    {u"PrcEnvelopeNumber3", 7087, 9978},
    {u"PrcEnvelopeNumber4", 6236, 11792},
    {u"PrcEnvelopeNumber5", 6236, 12472},
    {u"PrcEnvelopeNumber6", 6803, 13039},
    {u"PrcEnvelopeNumber7", 9071, 13039},
    {u"PrcEnvelopeNumber8", 6803, 17518},
    {u"PrcEnvelopeNumber9", 12983, 18369},
    {u"PrcEnvelopeNumber10", 18369, 25965},
    {u"Prc16KRotated", 12189, 8277},
    {u"Prc32KRotated", 8561, 5499},
    {u"Prc32KBigRotated", 8561, 5499},
    {u"PrcEnvelopeNumber1Rotated", 9354, 5783},
    {u"PrcEnvelopeNumber2Rotated", 9978, 5783},
    {u"PrcEnvelopeNumber3Rotated", 9978, 7087},
    {u"PrcEnvelopeNumber4Rotated", 11792, 6236},
    {u"PrcEnvelopeNumber5Rotated", 12472, 6236},
    {u"PrcEnvelopeNumber6Rotated", 13039, 6803},
    {u"PrcEnvelopeNumber7Rotated", 13039, 9071},
    {u"PrcEnvelopeNumber8Rotated", 17518, 6803},
    {u"PrcEnvelopeNumber9Rotated", 18369, 12983},
    {u"PrcEnvelopeNumber10Rotated", 25965, 18369},
}};

constexpr PaperSize kLetter{12240, 15840};

bool HasSize(int32_t code) noexcept { return kPapers[static_cast<size_t>(code)].width > 0; }

}  // namespace

PaperSize PaperSizeCalculator::CalculatePaperSize(PaperKind kind) noexcept {
  const auto code = static_cast<int32_t>(kind);
  if (code < 0 || code >= PaperKindCount || !HasSize(code)) return kLetter;
  return {kPapers[static_cast<size_t>(code)].width, kPapers[static_cast<size_t>(code)].height};
}

PaperKind PaperSizeCalculator::CalculatePaperKind(PaperSize portrait, PaperKind defaultKind) noexcept {
  for (int32_t code = 1; code < PaperKindCount; ++code)
    if (HasSize(code) && kPapers[static_cast<size_t>(code)].width == portrait.width &&
        kPapers[static_cast<size_t>(code)].height == portrait.height)
      return static_cast<PaperKind>(code);
  return defaultKind;
}

PaperKind PaperSizeCalculator::CalculatePaperKind(PaperSize portrait, PaperKind defaultKind, int32_t tolerance,
                                                  PaperKind zeroSizeKind) noexcept {
  if (portrait.width <= 0 || portrait.height <= 0) return zeroSizeKind;
  // Upwards, stopping at the first hit: a Letter page is Letter, not a later kind of the same size.
  for (int32_t code = 1; code < PaperKindCount; ++code) {
    if (!HasSize(code)) continue;
    const PaperEntry& paper = kPapers[static_cast<size_t>(code)];
    if (std::abs(static_cast<int64_t>(paper.width) - portrait.width) <= tolerance &&
        std::abs(static_cast<int64_t>(paper.height) - portrait.height) <= tolerance)
      return static_cast<PaperKind>(code);
  }
  return defaultKind;
}

std::u16string_view PaperSizeCalculator::Name(PaperKind kind) noexcept {
  const auto code = static_cast<int32_t>(kind);
  return code >= 0 && code < PaperKindCount ? kPapers[static_cast<size_t>(code)].name : std::u16string_view();
}

const std::vector<PaperKind>& PaperSizeCalculator::FullPaperKindList() {
  static const std::vector<PaperKind> kinds = [] {
    std::vector<PaperKind> list;
    for (int32_t code = 1; code < PaperKindCount; ++code)
      if (HasSize(code)) list.push_back(static_cast<PaperKind>(code));
    return list;
  }();
  return kinds;
}

const std::vector<PaperKind>& PaperSizeCalculator::GalleryPaperKinds() {
  static const std::vector<PaperKind> kinds = {PaperKind::Letter, PaperKind::Legal, PaperKind::Folio, PaperKind::A4,
                                               PaperKind::B5,     PaperKind::Executive, PaperKind::A5, PaperKind::A6};
  return kinds;
}

void ValidatePaperKind(PageSizeAndKind& page) noexcept {
  const PaperSize named = PaperSizeCalculator::CalculatePaperSize(page.paperKind);
  if (page.width <= 0) page.width = page.landscape ? named.height : named.width;
  if (page.height <= 0) page.height = page.landscape ? named.width : named.height;
  PaperSize portrait{page.width, page.height};
  if (page.landscape) std::swap(portrait.width, portrait.height);
  page.paperKind = PaperSizeCalculator::CalculatePaperKind(portrait, PaperKind::Custom, 240, PaperKind::Letter);
}

}  // namespace zeda
