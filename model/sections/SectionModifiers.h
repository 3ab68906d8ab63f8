// The changes the page-layout commands and dialogs make to a range of sections. A modifier carries
// the new value and changes one section at a time through the undoable groups; the dialogs read a
// section's current value through it, and the merged kinds combine the values of several sections
// into one that keeps only what they agree on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/core/Types.h"
#include "model/sections/Section.h"
#include "model/sections/SectionInfos.h"

namespace zeda {

class DocumentModel;

class SectionPropertyModifierBase {
 public:
  virtual ~SectionPropertyModifierBase() = default;
  // `section` is the section at `sectionIndex` of its model's list.
  virtual void ModifySection(Section& section, SectionIndex sectionIndex) const = 0;
};

template <typename T>
class SectionPropertyModifier : public SectionPropertyModifierBase {
 public:
  explicit SectionPropertyModifier(T newValue) : newValue_(std::move(newValue)) {}
  const T& NewValue() const noexcept { return newValue_; }
  virtual T GetSectionPropertyValue(const Section& section) const = 0;

 private:
  T newValue_;
};

template <typename T>
class MergedSectionPropertyModifier : public SectionPropertyModifier<T> {
 public:
  using SectionPropertyModifier<T>::SectionPropertyModifier;
  virtual T Merge(const T& left, const T& right) const = 0;
  // The value sections [first, last] agree on.
  T GetMergedSectionPropertyValue(const SectionCollection& sections, SectionIndex first, SectionIndex last) const;
};

// Portrait (false) or landscape (true). The sheet turns, the margins stay where they were.
class SectionPageOrientationLandscapeModifier final : public SectionPropertyModifier<bool> {
 public:
  using SectionPropertyModifier::SectionPropertyModifier;
  void ModifySection(Section& section, SectionIndex sectionIndex) const override;
  bool GetSectionPropertyValue(const Section& section) const override;
};

// Which sections the page-setup dialog applies to; the caller turns it into a position range.
enum class SectionPropertiesApplyType : uint8_t { WholeDocument, CurrentSection, SelectedSections, ThisPointForward };

// What the page-setup dialog and the paper and margin galleries change; an empty field is left as
// it is (and, merged over several sections, means they differ).
struct PageSetupInfo {
  std::optional<int32_t> leftMargin;
  std::optional<int32_t> rightMargin;
  std::optional<int32_t> topMargin;
  std::optional<int32_t> bottomMargin;
  std::optional<int32_t> paperWidth;
  std::optional<int32_t> paperHeight;
  std::optional<zeda::PaperKind> paperKind;
  std::optional<bool> landscape;
  std::optional<bool> differentFirstPage;
  std::optional<SectionStartType> sectionStartType;
  std::optional<bool> differentOddAndEvenPages;
  SectionPropertiesApplyType applyType = SectionPropertiesApplyType::WholeDocument;
  bool operator==(const PageSetupInfo&) const = default;
};

// Unlike the orientation command, turning the page here turns the margins with it, so that the
// text keeps its distances from the same edges of the paper.
class SectionPageSetupModifier final : public MergedSectionPropertyModifier<PageSetupInfo> {
 public:
  using MergedSectionPropertyModifier::MergedSectionPropertyModifier;
  void ModifySection(Section& section, SectionIndex sectionIndex) const override;
  PageSetupInfo GetSectionPropertyValue(const Section& section) const override;
  PageSetupInfo Merge(const PageSetupInfo& left, const PageSetupInfo& right) const override;
};

struct ColumnInfoUI {
  std::optional<int32_t> width;
  std::optional<int32_t> space;  // the gap after the column
  bool operator==(const ColumnInfoUI&) const = default;
};

// The columns dialog's value. `textWidth` is the page width less the left and right margins.
struct ColumnsInfoUI {
  int32_t textWidth = 0;
  std::optional<bool> equalColumnWidth;
  std::optional<int32_t> columnCount;
  std::vector<ColumnInfoUI> columns;
  bool operator==(const ColumnsInfoUI&) const = default;

  // `columnCount` columns sharing the text width evenly with `spacing` between them (the last
  // column's space is kept too, and counts for nothing).
  std::vector<ColumnInfo> CalculateUniformColumnsByColumnSpacing(int32_t columnCount, int32_t spacing) const;
};

class SectionColumnsSetupModifier final : public MergedSectionPropertyModifier<ColumnsInfoUI> {
 public:
  using MergedSectionPropertyModifier::MergedSectionPropertyModifier;
  void ModifySection(Section& section, SectionIndex sectionIndex) const override;
  ColumnsInfoUI GetSectionPropertyValue(const Section& section) const override;
  ColumnsInfoUI Merge(const ColumnsInfoUI& left, const ColumnsInfoUI& right) const override;
};

// Replaces the whole line-numbering record.
class SectionLineNumberingModifier final : public SectionPropertyModifier<LineNumberingInfo> {
 public:
  using SectionPropertyModifier::SectionPropertyModifier;
  void ModifySection(Section& section, SectionIndex sectionIndex) const override;
  LineNumberingInfo GetSectionPropertyValue(const Section& section) const override;
};

// The ribbon's line-numbering menu: a restart kind turns numbering on (every line), the value
// LineNumberingRestartOff turns it off.
class SectionLineNumberingStepAndRestartModifier final : public SectionPropertyModifier<LineNumberingRestart> {
 public:
  using SectionPropertyModifier::SectionPropertyModifier;
  void ModifySection(Section& section, SectionIndex sectionIndex) const override;
  // LineNumberingRestartOff while numbering is off, whatever restart kind is stored.
  LineNumberingRestart GetSectionPropertyValue(const Section& section) const override;
};

// Runs the modifier on every section from the one holding `logPositionStart` to the one holding
// `logPositionStart + length - 1` of the main piece table (a range past the end stops at the last
// section), in one update and one undoable transaction. A negative start or a length of 0 or less
// raises InvalidPropertyValueException naming "logPositionStart" or "length".
void ApplySectionFormatting(DocumentModel& model, DocumentLogPosition logPositionStart, int32_t length,
                            const SectionPropertyModifierBase& modifier);

// The document's switch for separate even-page headers and footers, recorded in the history and
// reported as a page-flow change of the whole main text.
void SetDifferentOddAndEvenPages(DocumentModel& model, bool value);

// A section's page size, margins and columns detached for a dialog, and written back in one go.
class SectionProperties {
 public:
  explicit SectionProperties(Section& section);

  Section& GetSection() const noexcept { return *section_; }
  int32_t PageWidth() const noexcept { return pageWidth_; }
  void SetPageWidth(int32_t value) noexcept { pageWidth_ = value; }
  int32_t PageHeight() const noexcept { return pageHeight_; }
  void SetPageHeight(int32_t value) noexcept { pageHeight_ = value; }
  int32_t LeftMargin() const noexcept { return leftMargin_; }
  void SetLeftMargin(int32_t value) noexcept { leftMargin_ = value; }
  int32_t RightMargin() const noexcept { return rightMargin_; }
  void SetRightMargin(int32_t value) noexcept { rightMargin_ = value; }
  int32_t TopMargin() const noexcept { return topMargin_; }
  void SetTopMargin(int32_t value) noexcept { topMargin_ = value; }
  int32_t BottomMargin() const noexcept { return bottomMargin_; }
  void SetBottomMargin(int32_t value) noexcept { bottomMargin_ = value; }
  const std::vector<ColumnInfo>& Columns() const noexcept { return columns_; }
  void SetColumns(std::vector<ColumnInfo> value) { columns_ = std::move(value); }
  bool EqualWidthColumns() const noexcept { return equalWidthColumns_; }
  void SetEqualWidthColumns(bool value) noexcept { equalWidthColumns_ = value; }
  int32_t ColumnCount() const noexcept { return columnCount_; }
  void SetColumnCount(int32_t value) noexcept { columnCount_ = value; }
  int32_t Space() const noexcept { return space_; }
  void SetSpace(int32_t value) noexcept { space_ = value; }

  // Margins, columns (in one batch) and page size, through the section's undoable groups, all in
  // one update. The section must still be in its model's list.
  void CopyToSection() const;

 private:
  Section* section_;
  int32_t pageWidth_;
  int32_t pageHeight_;
  int32_t leftMargin_;
  int32_t rightMargin_;
  int32_t topMargin_;
  int32_t bottomMargin_;
  std::vector<ColumnInfo> columns_;
  bool equalWidthColumns_;
  int32_t columnCount_;
  int32_t space_;
};

template <typename T>
T MergedSectionPropertyModifier<T>::GetMergedSectionPropertyValue(const SectionCollection& sections,
                                                                  SectionIndex first, SectionIndex last) const {
  T value = this->GetSectionPropertyValue(*sections[first]);
  for (SectionIndex s = first + 1; s <= last; ++s) value = Merge(value, this->GetSectionPropertyValue(*sections[s]));
  return value;
}

}  // namespace zeda
