/*
 * Builds the default record of each section property group and the hash each record gives for
 * interning in its cache. Most hashes feed the fields into HashCombine one by one, packing flags
 * and small enums into shared words so that one combine step covers several fields. The footnote
 * record instead XORs its fields together. Endnotes and footnotes share one record type but have
 * separate defaults.
 */
#include "model/sections/SectionInfos.h"

#include <functional>
#include <string_view>

#include "model/core/HashCombine.h"

namespace zeda {

namespace {

// The widening goes through uint32_t, so a negative value keeps to the low 32 bits: -1 becomes
// 0xFFFFFFFF, not a 64-bit all-ones value. This keeps the two halves apart when the column hash
// shifts one value by 32.
uint64_t Bits(int32_t value) noexcept { return static_cast<uint32_t>(value); }
template <typename E>
uint64_t Bits(E value) noexcept {
  return static_cast<uint64_t>(value);
}

}  // namespace

// ---- page ---------------------------------------------------------------------------------------

void PageInfo::ValidatePaperKind() noexcept {
  // Works on a copy of the four fields; width, height and paper kind are written back, while
  // landscape is only read.
  PageSizeAndKind page{width_, height_, landscape_, paperKind_};
  zeda::ValidatePaperKind(page);
  width_ = page.width;
  height_ = page.height;
  paperKind_ = page.paperKind;
}

PageInfo PageInfo::CreateDefault() noexcept {
  PageInfo info;
  // The default page is Letter in portrait, with its size taken from the paper size calculator
  // rather than stored here.
  const PaperSize letter = PaperSizeCalculator::CalculatePaperSize(zeda::PaperKind::Letter);
  info.width_ = letter.width;
  info.height_ = letter.height;
  info.landscape_ = false;
  info.paperKind_ = zeda::PaperKind::Letter;
  return info;
}

size_t PageInfo::Hash() const noexcept {
  size_t seed = 0;
  HashCombine(seed, Bits(height_));
  // The landscape flag takes bit 0 and the paper kind the bits above it, so one combine step
  // covers both fields.
  HashCombine(seed, (Bits(paperKind_) << 1) | (landscape_ ? 1 : 0));
  HashCombine(seed, Bits(width_));
  return seed;
}

// ---- margins ------------------------------------------------------------------------------------

MarginsInfo MarginsInfo::CreateDefault() noexcept {
  MarginsInfo info;
  // The defaults are given in hundredths of a millimetre and converted to twips, so 3000 is a 30
  // mm left margin.
  info.left_ = SectionDefaultHundredthsOfMillimeterToTwips(3000);
  info.right_ = SectionDefaultHundredthsOfMillimeterToTwips(1500);
  info.top_ = SectionDefaultHundredthsOfMillimeterToTwips(2000);
  info.bottom_ = SectionDefaultHundredthsOfMillimeterToTwips(2000);
  info.headerOffset_ = SectionDefaultHundredthsOfMillimeterToTwips(1250);
  info.footerOffset_ = SectionDefaultHundredthsOfMillimeterToTwips(1250);
  info.gutter_ = 0;
  info.gutterAlignment_ = SectionGutterAlignment::Left;
  return info;
}

size_t MarginsInfo::Hash() const noexcept {
  size_t seed = 0;
  // The order of the list is part of the hash, so equal records always hash alike only while this
  // order stays fixed.
  for (int32_t value : {bottom_, footerOffset_, gutter_, headerOffset_, left_, right_, top_})
    HashCombine(seed, Bits(value));
  HashCombine(seed, Bits(gutterAlignment_));
  return seed;
}

// ---- columns ------------------------------------------------------------------------------------

ColumnsInfo ColumnsInfo::CreateDefault() noexcept {
  ColumnsInfo info;
  info.columnCount_ = 1;
  info.equalWidthColumns_ = true;
  info.space_ = SectionDefaultHundredthsOfMillimeterToTwips(1250);
  info.drawVerticalSeparator_ = false;
  return info;
}

size_t ColumnsInfo::Hash() const noexcept {
  size_t seed = 0;
  HashCombine(seed, Bits(columnCount_));
  // The separator flag takes bit 0 and the equal-width flag bit 1.
  HashCombine(seed, (drawVerticalSeparator_ ? 1u : 0u) | (equalWidthColumns_ ? 2u : 0u));
  HashCombine(seed, Bits(space_));
  // Each column's width fills the high 32 bits and its space the low 32 bits, so a column is one
  // combine step.
  for (const ColumnInfo& column : columns_) HashCombine(seed, (Bits(column.Width()) << 32) | Bits(column.Space()));
  return seed;
}

// ---- general ------------------------------------------------------------------------------------

GeneralSectionInfo GeneralSectionInfo::CreateDefault() noexcept { return GeneralSectionInfo(); }

size_t GeneralSectionInfo::Hash() const noexcept {
  size_t seed = 0;
  HashCombine(seed, Bits(firstPagePaperSource_));
  HashCombine(seed, Bits(otherPagePaperSource_));
  // Both flags take bits 0 and 1, and the start type, text direction and vertical alignment start
  // at bits 8, 16 and 24. The three enum fields stay apart while their values are below 256.
  HashCombine(seed, (differentFirstPage_ ? 1u : 0u) | (onlyAllowEditingOfFormFields_ ? 2u : 0u) |
                        (Bits(startType_) << 8) | (Bits(textDirection_) << 16) | (Bits(verticalTextAlignment_) << 24));
  HashCombine(seed, Bits(gridType_));
  HashCombine(seed, Bits(gridLinePitch_));
  return seed;
}

// ---- page numbering -----------------------------------------------------------------------------

PageNumberingInfo PageNumberingInfo::CreateDefault() noexcept { return PageNumberingInfo(); }

size_t PageNumberingInfo::Hash() const noexcept {
  size_t seed = 0;
  HashCombine(seed, Bits(chapterHeaderStyle_));
  HashCombine(seed, Bits(firstPageNumber_));
  // The separator character fills bits 0 to 15, the numbering format starts at bit 16 and the
  // continue flag sits at bit 24.
  HashCombine(seed, static_cast<uint64_t>(chapterSeparator_) | (Bits(numberingFormat_) << 16) |
                        (continueNumbering_ ? 1ull << 24 : 0));
  return seed;
}

// ---- line numbering -----------------------------------------------------------------------------

LineNumberingInfo LineNumberingInfo::CreateDefault() noexcept { return LineNumberingInfo(); }

size_t LineNumberingInfo::Hash() const noexcept {
  size_t seed = 0;
  HashCombine(seed, Bits(distance_));
  HashCombine(seed, Bits(numberingRestartType_));
  HashCombine(seed, Bits(startingLineNumber_));
  HashCombine(seed, Bits(step_));
  return seed;
}

// ---- notes --------------------------------------------------------------------------------------

FootNoteInfo FootNoteInfo::CreateDefaultFootNote() noexcept { return FootNoteInfo(); }

// Unlike a footnote's default, an endnote's default sits at the end of the document, uses lower
// roman numbers and numbers continuously from 1.
FootNoteInfo FootNoteInfo::CreateDefaultEndNote() noexcept {
  FootNoteInfo info;
  info.position_ = FootNotePosition::EndOfDocument;
  info.numberingFormat_ = zeda::NumberingFormat::LowerRoman;
  info.numberingRestartType_ = LineNumberingRestart::Continuous;
  info.startingNumber_ = 1;
  return info;
}

size_t FootNoteInfo::Hash() const noexcept {
  // The fields are combined by XOR, so their order does not matter. The custom mark adds its
  // string hash only when it is not empty.
  size_t hash = static_cast<size_t>(position_) ^ static_cast<size_t>(numberingFormat_) ^
                static_cast<size_t>(numberingRestartType_) ^ static_cast<size_t>(Bits(startingNumber_));
  if (!customMark_.empty()) hash ^= std::hash<std::u16string>()(customMark_);
  return hash;
}

}  // namespace zeda
