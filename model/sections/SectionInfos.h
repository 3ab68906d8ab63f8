// The records behind a section's property groups: page, margins, columns, general settings, page
// numbering, line numbering and note options. Sections refer to them by index into the document's
// caches, so equal records are stored once however many sections share a page setup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/formatting/UniqueItemsCache.h"
#include "model/numbering/NumberingFormat.h"
#include "model/sections/PaperKind.h"

namespace zeda {

enum class SectionGutterAlignment : uint8_t { Left, Right, Top, Bottom };
enum class SectionStartType : uint8_t { NextPage, OddPage, EvenPage, Continuous, Column };
// The document grid East Asian layouts set lines (and characters) on: with lines, every row of the
// section's text takes whole multiples of the grid's line pitch.
enum class DocumentGridType : uint8_t { None, Lines, LinesAndChars, SnapToChars };
enum class TextDirection : uint8_t {
  LeftToRightTopToBottom,
  TopToBottomRightToLeft,
  TopToBottomLeftToRightRotated,
  BottomToTopLeftToRight,
  LeftToRightTopToBottomRotated,
  TopToBottomRightToLeftRotated,
};
enum class VerticalAlignment : uint8_t { Top, Both, Center, Bottom };
// The command that switches line numbering off stores 255, which is none of the named values; the
// underlying byte keeps it.
enum class LineNumberingRestart : uint8_t { NewPage, NewSection, Continuous };
constexpr LineNumberingRestart LineNumberingRestartOff = static_cast<LineNumberingRestart>(255);
enum class FootNotePosition : uint8_t { BottomOfPage, BelowText, EndOfDocument, EndOfSection };

// The sheet as laid out: width and height are already swapped for landscape.
class PageInfo {
 public:
  int32_t Height() const noexcept { return height_; }
  void SetHeight(int32_t value) noexcept { height_ = value; }
  bool Landscape() const noexcept { return landscape_; }
  void SetLandscape(bool value) noexcept { landscape_ = value; }
  zeda::PaperKind PaperKind() const noexcept { return paperKind_; }
  void SetPaperKind(zeda::PaperKind value) noexcept { paperKind_ = value; }
  int32_t Width() const noexcept { return width_; }
  void SetWidth(int32_t value) noexcept { width_ = value; }

  // Fills a side of 0 or less from the paper kind, then names the kind the size really is. Lengths
  // are already twips, the unit the paper table is in, so no conversion is needed.
  void ValidatePaperKind() noexcept;

  static PageInfo CreateDefault() noexcept;
  bool operator==(const PageInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  int32_t height_ = 0;
  bool landscape_ = false;
  zeda::PaperKind paperKind_ = zeda::PaperKind::Letter;
  int32_t width_ = 0;
};

// Header and footer offsets are measured from the top and the bottom edge of the sheet.
class MarginsInfo {
 public:
  int32_t Bottom() const noexcept { return bottom_; }
  void SetBottom(int32_t value) noexcept { bottom_ = value; }
  int32_t FooterOffset() const noexcept { return footerOffset_; }
  void SetFooterOffset(int32_t value) noexcept { footerOffset_ = value; }
  int32_t Gutter() const noexcept { return gutter_; }
  void SetGutter(int32_t value) noexcept { gutter_ = value; }
  SectionGutterAlignment GutterAlignment() const noexcept { return gutterAlignment_; }
  void SetGutterAlignment(SectionGutterAlignment value) noexcept { gutterAlignment_ = value; }
  int32_t HeaderOffset() const noexcept { return headerOffset_; }
  void SetHeaderOffset(int32_t value) noexcept { headerOffset_ = value; }
  int32_t Left() const noexcept { return left_; }
  void SetLeft(int32_t value) noexcept { left_ = value; }
  int32_t Right() const noexcept { return right_; }
  void SetRight(int32_t value) noexcept { right_ = value; }
  int32_t Top() const noexcept { return top_; }
  void SetTop(int32_t value) noexcept { top_ = value; }

  static MarginsInfo CreateDefault() noexcept;
  bool operator==(const MarginsInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  int32_t bottom_ = 0;
  int32_t footerOffset_ = 0;
  int32_t gutter_ = 0;
  SectionGutterAlignment gutterAlignment_ = SectionGutterAlignment::Left;
  int32_t headerOffset_ = 0;
  int32_t left_ = 0;
  int32_t right_ = 0;
  int32_t top_ = 0;
};

// One column of unequal columns; the space is the gap after it.
class ColumnInfo {
 public:
  ColumnInfo() = default;
  ColumnInfo(int32_t width, int32_t space) noexcept : width_(width), space_(space) {}
  int32_t Width() const noexcept { return width_; }
  void SetWidth(int32_t value) noexcept { width_ = value; }
  int32_t Space() const noexcept { return space_; }
  void SetSpace(int32_t value) noexcept { space_ = value; }
  bool operator==(const ColumnInfo&) const = default;

 private:
  int32_t width_ = 0;
  int32_t space_ = 0;
};

// The list describes unequal columns; with equal widths only the count and the space count.
class ColumnsInfo {
 public:
  int32_t ColumnCount() const noexcept { return columnCount_; }
  void SetColumnCount(int32_t value) noexcept { columnCount_ = value; }
  bool DrawVerticalSeparator() const noexcept { return drawVerticalSeparator_; }
  void SetDrawVerticalSeparator(bool value) noexcept { drawVerticalSeparator_ = value; }
  bool EqualWidthColumns() const noexcept { return equalWidthColumns_; }
  void SetEqualWidthColumns(bool value) noexcept { equalWidthColumns_ = value; }
  const std::vector<ColumnInfo>& Columns() const noexcept { return columns_; }
  void SetColumns(std::vector<ColumnInfo> value) { columns_ = std::move(value); }
  int32_t Space() const noexcept { return space_; }
  void SetSpace(int32_t value) noexcept { space_ = value; }

  static ColumnsInfo CreateDefault() noexcept;
  bool operator==(const ColumnsInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  int32_t columnCount_ = 0;
  bool drawVerticalSeparator_ = false;
  bool equalWidthColumns_ = false;
  std::vector<ColumnInfo> columns_;
  int32_t space_ = 0;
};

class GeneralSectionInfo {
 public:
  bool DifferentFirstPage() const noexcept { return differentFirstPage_; }
  void SetDifferentFirstPage(bool value) noexcept { differentFirstPage_ = value; }
  // Printer trays.
  int32_t FirstPagePaperSource() const noexcept { return firstPagePaperSource_; }
  void SetFirstPagePaperSource(int32_t value) noexcept { firstPagePaperSource_ = value; }
  bool OnlyAllowEditingOfFormFields() const noexcept { return onlyAllowEditingOfFormFields_; }
  void SetOnlyAllowEditingOfFormFields(bool value) noexcept { onlyAllowEditingOfFormFields_ = value; }
  int32_t OtherPagePaperSource() const noexcept { return otherPagePaperSource_; }
  void SetOtherPagePaperSource(int32_t value) noexcept { otherPagePaperSource_ = value; }
  SectionStartType StartType() const noexcept { return startType_; }
  void SetStartType(SectionStartType value) noexcept { startType_ = value; }
  zeda::TextDirection TextDirection() const noexcept { return textDirection_; }
  void SetTextDirection(zeda::TextDirection value) noexcept { textDirection_ = value; }
  VerticalAlignment VerticalTextAlignment() const noexcept { return verticalTextAlignment_; }
  void SetVerticalTextAlignment(VerticalAlignment value) noexcept { verticalTextAlignment_ = value; }
  DocumentGridType GridType() const noexcept { return gridType_; }
  void SetGridType(DocumentGridType value) noexcept { gridType_ = value; }
  // Twips from one grid line to the next; kept (and saved) whatever the type.
  int32_t GridLinePitch() const noexcept { return gridLinePitch_; }
  void SetGridLinePitch(int32_t value) noexcept { gridLinePitch_ = value; }

  static GeneralSectionInfo CreateDefault() noexcept;
  bool operator==(const GeneralSectionInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  bool differentFirstPage_ = false;
  int32_t firstPagePaperSource_ = 0;
  bool onlyAllowEditingOfFormFields_ = false;
  int32_t otherPagePaperSource_ = 0;
  SectionStartType startType_ = SectionStartType::NextPage;
  zeda::TextDirection textDirection_ = zeda::TextDirection::LeftToRightTopToBottom;
  VerticalAlignment verticalTextAlignment_ = VerticalAlignment::Top;
  DocumentGridType gridType_ = DocumentGridType::None;
  int32_t gridLinePitch_ = 0;
};

// A first page number of -1 means "not set": numbering goes on from the previous section.
constexpr int32_t FirstPageNumberNotSet = -1;

class PageNumberingInfo {
 public:
  char16_t ChapterSeparator() const noexcept { return chapterSeparator_; }
  void SetChapterSeparator(char16_t value) noexcept { chapterSeparator_ = value; }
  // The heading level whose number prefixes the page number.
  int32_t ChapterHeaderStyle() const noexcept { return chapterHeaderStyle_; }
  void SetChapterHeaderStyle(int32_t value) noexcept { chapterHeaderStyle_ = value; }
  zeda::NumberingFormat NumberingFormat() const noexcept { return numberingFormat_; }
  void SetNumberingFormat(zeda::NumberingFormat value) noexcept { numberingFormat_ = value; }
  int32_t FirstPageNumber() const noexcept { return firstPageNumber_; }
  void SetFirstPageNumber(int32_t value) noexcept { firstPageNumber_ = value; }
  bool ContinueNumbering() const noexcept { return continueNumbering_; }
  // Plain storage; the property object gives a restart without a number the number 1.
  void SetContinueNumbering(bool value) noexcept { continueNumbering_ = value; }

  static PageNumberingInfo CreateDefault() noexcept;
  bool operator==(const PageNumberingInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  char16_t chapterSeparator_ = 0;
  int32_t chapterHeaderStyle_ = 0;
  zeda::NumberingFormat numberingFormat_ = zeda::NumberingFormat::Decimal;
  int32_t firstPageNumber_ = FirstPageNumberNotSet;
  bool continueNumbering_ = true;
};

// A step of 0 means line numbering is off; otherwise every Step-th line is numbered.
class LineNumberingInfo {
 public:
  int32_t Distance() const noexcept { return distance_; }
  void SetDistance(int32_t value) noexcept { distance_ = value; }
  LineNumberingRestart NumberingRestartType() const noexcept { return numberingRestartType_; }
  void SetNumberingRestartType(LineNumberingRestart value) noexcept { numberingRestartType_ = value; }
  int32_t StartingLineNumber() const noexcept { return startingLineNumber_; }
  void SetStartingLineNumber(int32_t value) noexcept { startingLineNumber_ = value; }
  int32_t Step() const noexcept { return step_; }
  void SetStep(int32_t value) noexcept { step_ = value; }

  static LineNumberingInfo CreateDefault() noexcept;
  bool operator==(const LineNumberingInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  int32_t distance_ = 0;
  LineNumberingRestart numberingRestartType_ = LineNumberingRestart::NewPage;
  int32_t startingLineNumber_ = 1;
  int32_t step_ = 0;
};

// Options of footnotes or of endnotes: the two share the record and the cache.
class FootNoteInfo {
 public:
  FootNotePosition Position() const noexcept { return position_; }
  void SetPosition(FootNotePosition value) noexcept { position_ = value; }
  zeda::NumberingFormat NumberingFormat() const noexcept { return numberingFormat_; }
  void SetNumberingFormat(zeda::NumberingFormat value) noexcept { numberingFormat_ = value; }
  LineNumberingRestart NumberingRestartType() const noexcept { return numberingRestartType_; }
  void SetNumberingRestartType(LineNumberingRestart value) noexcept { numberingRestartType_ = value; }
  int32_t StartingNumber() const noexcept { return startingNumber_; }
  void SetStartingNumber(int32_t value) noexcept { startingNumber_ = value; }
  const std::u16string& CustomMark() const noexcept { return customMark_; }
  void SetCustomMark(std::u16string value) { customMark_ = std::move(value); }

  static FootNoteInfo CreateDefaultFootNote() noexcept;
  static FootNoteInfo CreateDefaultEndNote() noexcept;
  bool operator==(const FootNoteInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  FootNotePosition position_ = FootNotePosition::BottomOfPage;
  zeda::NumberingFormat numberingFormat_ = zeda::NumberingFormat::Decimal;
  LineNumberingRestart numberingRestartType_ = LineNumberingRestart::Continuous;
  int32_t startingNumber_ = 1;
  std::u16string customMark_;
};

// The caches of section records. Item 0 of each is the new document's default; the note cache has
// a second fixed item, the endnote default, which new sections' endnote options start on.
class MarginsInfoCache : public UniqueItemsCache<MarginsInfo> {
 public:
  MarginsInfoCache() : UniqueItemsCache(CreateDefaultItem()) {}
  static MarginsInfo CreateDefaultItem() noexcept { return MarginsInfo::CreateDefault(); }
};

class PageInfoCache : public UniqueItemsCache<PageInfo> {
 public:
  PageInfoCache() : UniqueItemsCache(CreateDefaultItem()) {}
  static PageInfo CreateDefaultItem() noexcept { return PageInfo::CreateDefault(); }
};

class ColumnsInfoCache : public UniqueItemsCache<ColumnsInfo> {
 public:
  ColumnsInfoCache() : UniqueItemsCache(CreateDefaultItem()) {}
  static ColumnsInfo CreateDefaultItem() noexcept { return ColumnsInfo::CreateDefault(); }
};

class GeneralSectionInfoCache : public UniqueItemsCache<GeneralSectionInfo> {
 public:
  GeneralSectionInfoCache() : UniqueItemsCache(CreateDefaultItem()) {}
  static GeneralSectionInfo CreateDefaultItem() noexcept { return GeneralSectionInfo::CreateDefault(); }
};

class PageNumberingInfoCache : public UniqueItemsCache<PageNumberingInfo> {
 public:
  PageNumberingInfoCache() : UniqueItemsCache(CreateDefaultItem()) {}
  static PageNumberingInfo CreateDefaultItem() noexcept { return PageNumberingInfo::CreateDefault(); }
};

class LineNumberingInfoCache : public UniqueItemsCache<LineNumberingInfo> {
 public:
  LineNumberingInfoCache() : UniqueItemsCache(CreateDefaultItem()) {}
  static LineNumberingInfo CreateDefaultItem() noexcept { return LineNumberingInfo::CreateDefault(); }
};

class FootNoteInfoCache : public UniqueItemsCache<FootNoteInfo> {
 public:
  static constexpr int32_t DefaultFootNoteItemIndex = 0;
  static constexpr int32_t DefaultEndNoteItemIndex = 1;
  FootNoteInfoCache() : UniqueItemsCache(CreateDefaultItem()) { AddItem(FootNoteInfo::CreateDefaultEndNote()); }
  static FootNoteInfo CreateDefaultItem() noexcept { return FootNoteInfo::CreateDefaultFootNote(); }
};

// Hundredths of a millimetre to twips as the section defaults are given: truncated, not rounded,
// so that 30 mm is 1700 twips.
constexpr int32_t SectionDefaultHundredthsOfMillimeterToTwips(int64_t value) noexcept {
  return static_cast<int32_t>(value * 72 / 127);
}

}  // namespace zeda
