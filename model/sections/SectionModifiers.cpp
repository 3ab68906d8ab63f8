/*
 * Implements the section modifiers declared in the header. Each ModifySection fetches a section's
 * undoable groups (page, margins, general settings, columns, line numbering) by the section's
 * index and brackets its changes in BeginUpdate and EndUpdate. Each GetSectionPropertyValue reads
 * the section's cached records, and the Merge methods combine two values field by field through
 * Agreed. ApplySectionFormatting turns a range of log positions into a run of section indexes and
 * calls the modifier on each section inside one model update. SectionProperties copies a section's
 * values out and writes them back later by finding the section's index again.
 */
#include "model/sections/SectionModifiers.h"

#include <cstdlib>

#include <algorithm>
#include <string>
#include <utility>

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/history/FormattingHistoryItems.h"
#include "model/sections/SectionGroups.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {

// Dereferences the section's model pointer without a check, so every caller needs a section that
// belongs to a model.
DocumentModel& ModelOf(const Section& section) { return *section.GetDocumentModel(); }

// A field survives only when both sides hold the same value. Two empty fields stay empty. For
// example, 1440 and 1440 gives 1440, 1440 and 1800 gives empty, and empty and 1440 gives empty.
template <typename T>
std::optional<T> Agreed(const std::optional<T>& left, const std::optional<T>& right) {
  return left == right ? left : std::nullopt;
}

}  // namespace

// ---- orientation --------------------------------------------------------------------------------

void SectionPageOrientationLandscapeModifier::ModifySection(Section& section, SectionIndex sectionIndex) const {
  // Nothing is recorded when the orientation is already the requested one.
  SectionPage page = GetSectionPage(ModelOf(section), sectionIndex);
  if (page.GetLandscape() == NewValue()) return;
  page.BeginUpdate();
  // Both sides are read before any setter runs, because the page record stores the sheet as laid
  // out and the swap needs the old values. For example, 12240 by 15840 becomes width 15840 and
  // height 12240. The margins are not touched.
  const int32_t width = page.GetWidth();
  const int32_t height = page.GetHeight();
  page.SetLandscape(NewValue());
  page.SetWidth(height);
  page.SetHeight(width);
  page.EndUpdate();
}

bool SectionPageOrientationLandscapeModifier::GetSectionPropertyValue(const Section& section) const {
  return GetPageInfo(section).Landscape();
}

// ---- page setup ---------------------------------------------------------------------------------

void SectionPageSetupModifier::ModifySection(Section& section, SectionIndex sectionIndex) const {
  DocumentModel& model = ModelOf(section);
  const PageSetupInfo& value = NewValue();
  SectionPage page = GetSectionPage(model, sectionIndex);
  SectionMargins margins = GetSectionMargins(model, sectionIndex);
  SectionGeneralSettings general = GetSectionGeneralSettings(model, sectionIndex);
  page.BeginUpdate();
  margins.BeginUpdate();
  general.BeginUpdate();

  // Saved before the new value is applied, so that the swap below runs only on a real change of
  // orientation, not whenever the dialog merely repeats the current one.
  const bool wasLandscape = page.GetLandscape();
  if (value.landscape) page.SetLandscape(*value.landscape);
  if (value.paperKind) page.SetPaperKind(*value.paperKind);
  if (page.GetLandscape() != wasLandscape) {
    const int32_t width = page.GetWidth();
    page.SetWidth(page.GetHeight());
    page.SetHeight(width);
    // Copied before the setters below, which would otherwise read margins already overwritten.
    const MarginsInfo old = margins.Info();
    // A negative top or bottom margin only says that the text does not give way to the header or
    // footer; turned to the side it is the margin's width.
    if (page.GetLandscape()) {
      // Example: with top 1440, bottom -720, left 1800 and right 1000, the landscape turn gives
      // left 1440, right 720, top 1000 and bottom 1800. The portrait branch applied after it
      // restores the first values, except for the lost sign.
      margins.SetLeft(std::abs(old.Top()));
      margins.SetRight(std::abs(old.Bottom()));
      margins.SetTop(old.Right());
      margins.SetBottom(old.Left());
    } else {
      margins.SetLeft(std::abs(old.Bottom()));
      margins.SetRight(std::abs(old.Top()));
      margins.SetTop(old.Left());
      margins.SetBottom(old.Right());
    }
  }
  // Explicit sizes and margins are applied after the swap, so a value the dialog gives overrides
  // the swapped one.
  if (value.paperWidth) page.SetWidth(*value.paperWidth);
  if (value.paperHeight) page.SetHeight(*value.paperHeight);
  if (value.leftMargin) margins.SetLeft(*value.leftMargin);
  if (value.rightMargin) margins.SetRight(*value.rightMargin);
  if (value.topMargin) margins.SetTop(*value.topMargin);
  if (value.bottomMargin) margins.SetBottom(*value.bottomMargin);
  if (value.differentFirstPage) general.SetDifferentFirstPage(*value.differentFirstPage);
  if (value.sectionStartType) general.SetStartType(*value.sectionStartType);

  page.EndUpdate();
  margins.EndUpdate();
  general.EndUpdate();
  // Runs after the groups close because the setting belongs to the whole document. Called once per
  // section, it records history only for the first section, since SetDifferentOddAndEvenPages
  // returns early once the value matches.
  if (value.differentOddAndEvenPages) SetDifferentOddAndEvenPages(model, *value.differentOddAndEvenPages);
}

PageSetupInfo SectionPageSetupModifier::GetSectionPropertyValue(const Section& section) const {
  const PageInfo& page = GetPageInfo(section);
  const MarginsInfo& margins = GetMarginsInfo(section);
  const GeneralSectionInfo& general = GetGeneralSectionInfo(section);
  PageSetupInfo value;
  value.leftMargin = margins.Left();
  value.rightMargin = margins.Right();
  value.topMargin = margins.Top();
  value.bottomMargin = margins.Bottom();
  value.paperWidth = page.Width();
  value.paperHeight = page.Height();
  value.paperKind = page.PaperKind();
  value.landscape = page.Landscape();
  value.differentFirstPage = general.DifferentFirstPage();
  value.sectionStartType = general.StartType();
  value.differentOddAndEvenPages = ModelOf(section).DocumentProperties().differentOddAndEvenPages;
  // The section stores no apply type, so the modifier's own value is passed through.
  value.applyType = NewValue().applyType;
  return value;
}

PageSetupInfo SectionPageSetupModifier::Merge(const PageSetupInfo& left, const PageSetupInfo& right) const {
  PageSetupInfo merged;
  merged.leftMargin = Agreed(left.leftMargin, right.leftMargin);
  merged.rightMargin = Agreed(left.rightMargin, right.rightMargin);
  merged.topMargin = Agreed(left.topMargin, right.topMargin);
  merged.bottomMargin = Agreed(left.bottomMargin, right.bottomMargin);
  merged.paperWidth = Agreed(left.paperWidth, right.paperWidth);
  merged.paperHeight = Agreed(left.paperHeight, right.paperHeight);
  merged.paperKind = Agreed(left.paperKind, right.paperKind);
  merged.landscape = Agreed(left.landscape, right.landscape);
  merged.differentFirstPage = Agreed(left.differentFirstPage, right.differentFirstPage);
  merged.sectionStartType = Agreed(left.sectionStartType, right.sectionStartType);
  merged.differentOddAndEvenPages = Agreed(left.differentOddAndEvenPages, right.differentOddAndEvenPages);
  // The apply type is not a section property to agree on, so the left side's value is taken.
  merged.applyType = left.applyType;
  return merged;
}

// ---- columns ------------------------------------------------------------------------------------

std::vector<ColumnInfo> ColumnsInfoUI::CalculateUniformColumnsByColumnSpacing(int32_t columnCount,
                                                                              int32_t spacing) const {
  std::vector<ColumnInfo> columns;
  if (columnCount <= 0) return columns;
  // Computed in 64 bits so that large spacings or counts cannot overflow. Example: text width
  // 9360, 3 columns and spacing 720 give a free width of 9360 - 1440 = 7920 and columns of 2640
  // each. A negative free width yields columns of width 0.
  const int64_t free = static_cast<int64_t>(textWidth) - static_cast<int64_t>(spacing) * (columnCount - 1);
  const auto width = static_cast<int32_t>(std::max<int64_t>(0, free / columnCount));
  columns.assign(static_cast<size_t>(columnCount), ColumnInfo(width, spacing));
  return columns;
}

void SectionColumnsSetupModifier::ModifySection(Section& section, SectionIndex sectionIndex) const {
  const ColumnsInfoUI& value = NewValue();
  SectionColumns columns = GetSectionColumns(ModelOf(section), sectionIndex);
  const ColumnsInfo before = columns.Info();
  columns.BeginUpdate();
  // A count smaller than the stored list is raised to the list's size. For example, a count of 1
  // with three stored columns becomes 3 before the dialog's values are applied.
  columns.SetColumnCount(std::max(before.ColumnCount(), static_cast<int32_t>(before.Columns().size())));
  if (value.equalColumnWidth) columns.SetEqualWidthColumns(*value.equalColumnWidth);
  // A given count of 0 or less is ignored, and the count above stays.
  if (value.columnCount && *value.columnCount > 0) columns.SetColumnCount(*value.columnCount);
  const int32_t count = columns.GetColumnCount();

  if (columns.GetEqualWidthColumns()) {
    // The space comes from the first given column that has one. Failing that, it comes from the
    // first stored column. Failing both, the stored space stays.
    const auto given = std::find_if(value.columns.begin(), value.columns.end(),
                                    [](const ColumnInfoUI& column) { return column.space.has_value(); });
    if (given != value.columns.end())
      columns.SetSpace(*given->space);
    else if (!before.Columns().empty())
      columns.SetSpace(before.Columns().front().Space());
  } else {
    // Unequal columns the section already has, in the same number, are what the dialog shows:
    // what it leaves empty keeps them rather than being spread evenly afresh.
    const bool keepStored = !value.columnCount && !before.EqualWidthColumns() &&
                            static_cast<int32_t>(before.Columns().size()) == count;
    const std::vector<ColumnInfo> fill =
        keepStored ? before.Columns() : value.CalculateUniformColumnsByColumnSpacing(count, columns.GetSpace());
    std::vector<ColumnInfo> rebuilt;
    rebuilt.reserve(fill.size());
    for (size_t i = 0; i < fill.size(); ++i) {
      // Columns past the end of the dialog's list take the filled values, and dialog entries past
      // the count are dropped. Example: with count 3 and one given width of 4000, the result is
      // 4000 and then the two filled columns.
      const ColumnInfoUI given = i < value.columns.size() ? value.columns[i] : ColumnInfoUI{};
      rebuilt.emplace_back(given.width.value_or(fill[i].Width()), given.space.value_or(fill[i].Space()));
    }
    columns.SetColumns(rebuilt);
  }
  columns.EndUpdate();
}

ColumnsInfoUI SectionColumnsSetupModifier::GetSectionPropertyValue(const Section& section) const {
  const PageInfo& page = GetPageInfo(section);
  const MarginsInfo& margins = GetMarginsInfo(section);
  const ColumnsInfo& info = GetColumnsInfo(section);
  ColumnsInfoUI value;
  // The equal-width list is computed rather than read, because with equal widths the stored list
  // may not describe the columns.
  value.textWidth = page.Width() - margins.Left() - margins.Right();
  value.equalColumnWidth = info.EqualWidthColumns();
  value.columnCount = info.ColumnCount();
  const std::vector<ColumnInfo> columns = info.EqualWidthColumns()
                                              ? value.CalculateUniformColumnsByColumnSpacing(info.ColumnCount(), info.Space())
                                              : info.Columns();
  for (const ColumnInfo& column : columns) value.columns.push_back({column.Width(), column.Space()});
  return value;
}

ColumnsInfoUI SectionColumnsSetupModifier::Merge(const ColumnsInfoUI& left, const ColumnsInfoUI& right) const {
  ColumnsInfoUI merged;
  // The narrowest text is the one every column layout must fit.
  merged.textWidth = std::min(left.textWidth, right.textWidth);
  merged.equalColumnWidth = Agreed(left.equalColumnWidth, right.equalColumnWidth);
  merged.columnCount = Agreed(left.columnCount, right.columnCount);
  // Columns are compared position by position only up to the shorter list, so any extra columns on
  // one side are dropped from the merge.
  const size_t count = std::min(left.columns.size(), right.columns.size());
  for (size_t i = 0; i < count; ++i)
    merged.columns.push_back(
        {Agreed(left.columns[i].width, right.columns[i].width), Agreed(left.columns[i].space, right.columns[i].space)});
  return merged;
}

// ---- line numbering -----------------------------------------------------------------------------

void SectionLineNumberingModifier::ModifySection(Section& section, SectionIndex sectionIndex) const {
  // All four fields are copied, so the section's record is replaced rather than merged.
  const LineNumberingInfo& value = NewValue();
  SectionLineNumbering lineNumbering = GetSectionLineNumbering(ModelOf(section), sectionIndex);
  lineNumbering.BeginUpdate();
  lineNumbering.SetDistance(value.Distance());
  lineNumbering.SetNumberingRestartType(value.NumberingRestartType());
  lineNumbering.SetStartingLineNumber(value.StartingLineNumber());
  lineNumbering.SetStep(value.Step());
  lineNumbering.EndUpdate();
}

LineNumberingInfo SectionLineNumberingModifier::GetSectionPropertyValue(const Section& section) const {
  return GetLineNumberingInfo(section);
}

void SectionLineNumberingStepAndRestartModifier::ModifySection(Section& section, SectionIndex sectionIndex) const {
  SectionLineNumbering lineNumbering = GetSectionLineNumbering(ModelOf(section), sectionIndex);
  lineNumbering.BeginUpdate();
  lineNumbering.SetNumberingRestartType(NewValue());
  // Off stores both the out-of-range restart byte and a step of 0. Any named restart kind numbers
  // every line (step 1), whatever step was stored before.
  lineNumbering.SetStep(NewValue() == LineNumberingRestartOff ? 0 : 1);
  lineNumbering.EndUpdate();
}

LineNumberingRestart SectionLineNumberingStepAndRestartModifier::GetSectionPropertyValue(const Section& section) const {
  const LineNumberingInfo& info = GetLineNumberingInfo(section);
  // Any step of 0 or less counts as off, which matches the rule that a step of 0 disables
  // numbering.
  return info.Step() <= 0 ? LineNumberingRestartOff : info.NumberingRestartType();
}

// ---- applying -----------------------------------------------------------------------------------

void ApplySectionFormatting(DocumentModel& model, DocumentLogPosition logPositionStart, int32_t length,
                            const SectionPropertyModifierBase& modifier) {
  if (logPositionStart < 0) throw InvalidPropertyValueException(std::to_string(logPositionStart), "logPositionStart");
  if (length <= 0) throw InvalidPropertyValueException(std::to_string(length), "length");
  const PieceTable& pieceTable = *model.MainPieceTable();
  const DocumentLogPosition documentEnd = pieceTable.GetDocumentEndLogPosition();
  // Example: start 10 and length 5 give an end of 14. With the document ending at 12, the end
  // becomes 12. The 64-bit sum keeps a large length from overflowing.
  const DocumentLogPosition start = std::min(logPositionStart, documentEnd);
  const auto end = static_cast<DocumentLogPosition>(
      std::min<int64_t>(static_cast<int64_t>(logPositionStart) + length - 1, documentEnd));
  const SectionCollection& sections = model.Sections();
  const SectionIndex first = sections.LookupSectionIndexByParagraphIndex(pieceTable.FindParagraphIndex(start));
  const SectionIndex last = sections.LookupSectionIndexByParagraphIndex(pieceTable.FindParagraphIndex(end));
  // A negative index means the section lookup found no section for the paragraph.
  if (first < 0 || last < 0) throw InternalException("a paragraph outside every section");
  // The scope spans the whole loop, so every section's change falls in a single model update.
  DocumentModelUpdateScope update(model);
  for (SectionIndex s = first; s <= last; ++s) modifier.ModifySection(*sections[s], s);
}

void SetDifferentOddAndEvenPages(DocumentModel& model, bool value) {
  // An unchanged value returns before anything is recorded in the history.
  if (model.DocumentProperties().differentOddAndEvenPages == value) return;
  DocumentModel* target = &model;
  // Which header every even page shows changes, so every page of the main text is laid out again.
  auto apply = [target](bool on) {
    target->DocumentProperties().differentOddAndEvenPages = on;
    PieceTable* main = target->MainPieceTable();
    // The change covers runs 0 through the last run of the main piece table.
    main->ApplyChangesCore(ChangeActionsFor(SectionPropertyChangeType::PageNumbering), 0, main->Runs().Count() - 1);
  };
  DocumentModelUpdateScope update(model);
  // The model outlives its history, so the two directions may hold it.
  model.History().Execute(std::make_unique<StyleHistoryItem>(
      model.MainPieceTable(), [apply, value] { apply(value); }, [apply, value] { apply(!value); }));
}

// ---- detached properties ------------------------------------------------------------------------

SectionProperties::SectionProperties(Section& section) : section_(&section) {
  // Only page size, margins and columns are copied; the general, numbering and note records are
  // neither read nor written back.
  const PageInfo& page = GetPageInfo(section);
  const MarginsInfo& margins = GetMarginsInfo(section);
  const ColumnsInfo& columns = GetColumnsInfo(section);
  pageWidth_ = page.Width();
  pageHeight_ = page.Height();
  leftMargin_ = margins.Left();
  rightMargin_ = margins.Right();
  topMargin_ = margins.Top();
  bottomMargin_ = margins.Bottom();
  columns_ = columns.Columns();
  equalWidthColumns_ = columns.EqualWidthColumns();
  columnCount_ = columns.ColumnCount();
  space_ = columns.Space();
}

void SectionProperties::CopyToSection() const {
  DocumentModel& model = ModelOf(*section_);
  const SectionCollection& sections = model.Sections();
  // The groups are addressed by index, so the index is recovered by comparing pointers against the
  // model's list.
  SectionIndex sectionIndex = -1;
  for (SectionIndex s = 0; s < sections.Count() && sectionIndex < 0; ++s)
    if (sections[s] == section_) sectionIndex = s;
  if (sectionIndex < 0) throw InternalException("the section is not in its model");

  DocumentModelUpdateScope update(model);
  SectionMargins margins = GetSectionMargins(model, sectionIndex);
  margins.BeginUpdate();
  margins.SetLeft(leftMargin_);
  margins.SetRight(rightMargin_);
  margins.SetTop(topMargin_);
  margins.SetBottom(bottomMargin_);
  margins.EndUpdate();
  SectionColumns columns = GetSectionColumns(model, sectionIndex);
  columns.BeginUpdate();
  // The list is set before the count and the space, all within one columns batch.
  columns.SetColumns(columns_);
  columns.SetEqualWidthColumns(equalWidthColumns_);
  columns.SetColumnCount(columnCount_);
  columns.SetSpace(space_);
  columns.EndUpdate();
  SectionPage page = GetSectionPage(model, sectionIndex);
  page.BeginUpdate();
  page.SetWidth(pageWidth_);
  page.SetHeight(pageHeight_);
  page.EndUpdate();
}

}  // namespace zeda
