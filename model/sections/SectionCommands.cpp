/*
 * Works out which sections a command acts on from the command context (an active header or footer
 * story, the caret page, or the main-text selection), then applies section property modifiers or
 * activates, creates and links headers and footers. Each command pairs UpdateUIState, which sets
 * enabled and checked, with ExecuteCore, which makes the change. Both sides resolve sections
 * through CurrentSectionIndex or SelectedSections, so they agree on the target. The header and
 * footer commands share ActivateHeaderFooter, which reads the command's header_ flag to pick the
 * container and stores the piece table it activates in activated_.
 */
#include "model/sections/SectionCommands.h"
#include "model/tables/TableCellsManager.h"

#include <algorithm>

#include "model/document/DocumentModel.h"
#include "model/sections/SectionGroups.h"
#include "model/sections/SectionHistoryItems.h"
#include "model/sections/SectionModifiers.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {

// A piece table given in the context takes precedence over the model's active one; both may be
// null.
PieceTable* Story(const DocumentModel& model, const CommandContext& context) {
  return context.pieceTable ? context.pieceTable : model.ActivePieceTable();
}

// The static_cast relies on a header/footer piece table having a SectionHeaderFooterBase as its
// content type. Any other story, and a missing one, gives null.
SectionHeaderFooterBase* ActiveHeaderFooter(const DocumentModel& model, const CommandContext& context) {
  PieceTable* story = Story(model, context);
  if (!story || !story->GetIsHeaderFooter()) return nullptr;
  auto* headerFooter = static_cast<SectionHeaderFooterBase*>(story->GetContentType());
  // A header no section holds any more (an undo took it away) is no page's header.
  return headerFooter->FindSectionIndex() >= 0 ? headerFooter : nullptr;
}

// The section a header or footer is being edited for: the one it was activated with, else the first
// one holding it.
SectionIndex HeaderFooterSectionIndex(const DocumentModel& model, const SectionHeaderFooterBase& story) {
  // The range check keeps a -1 or out-of-range active index from reaching Sections()[]. BelongsTo
  // makes sure that section really holds this story before it is preferred over the first holder.
  const SectionIndex active = model.ActiveSectionIndex();
  if (active >= 0 && active < model.Sections().Count() && story.BelongsTo(*model.Sections()[active])) return active;
  return story.GetSectionIndex();
}

}  // namespace

// With no story at all, the command counts as working on main text.
bool SectionCommandBase::InMainText() const {
  PieceTable* story = Story(model_, context_);
  return !story || story->GetIsMain();
}

// Three cases: an active header/footer gives its section, capped at the last index; another
// non-main story gives the caret page's section, clamped to the list, or 0 without a caret page;
// main text gives the section holding the paragraph at the selection end. A -1 lookup becomes 0.
SectionIndex SectionCommandBase::CurrentSectionIndex() const {
  const SectionCollection& sections = model_.Sections();
  if (auto* headerFooter = ActiveHeaderFooter(model_, context_))
    return std::min(HeaderFooterSectionIndex(model_, *headerFooter), sections.Count() - 1);
  if (!InMainText()) return context_.caretPage ? std::clamp(context_.caretPage->sectionIndex, 0, sections.Count() - 1) : 0;
  const PieceTable& main = *model_.MainPieceTable();
  // The selection end is clamped into the document before the paragraph lookup, so a selection
  // past the end still finds the last paragraph.
  const DocumentLogPosition end = std::clamp(context_.SelectionEnd(), 0, main.GetDocumentEndLogPosition());
  return std::max(0, sections.LookupSectionIndexByParagraphIndex(main.FindParagraphIndex(end)));
}

// An inclusive range of section indices. Outside main text it collapses to the current section.
std::pair<SectionIndex, SectionIndex> SectionCommandBase::SelectedSections() const {
  if (!InMainText()) {
    const SectionIndex s = CurrentSectionIndex();
    return {s, s};
  }
  const PieceTable& main = *model_.MainPieceTable();
  const SectionCollection& sections = model_.Sections();
  const DocumentLogPosition documentEnd = main.GetDocumentEndLogPosition();
  const DocumentLogPosition start = std::clamp(context_.selectionStart, 0, documentEnd);
  // The last selected character is SelectionEnd() - 1, so a selection ending right where a section
  // begins does not take that section in. For example, start 10 and length 5 give last 14. Length
  // 0 gives last = start, and the lower clamp bound keeps last from falling below start.
  const DocumentLogPosition last =
      std::clamp(context_.selectionLength > 0 ? context_.SelectionEnd() - 1 : start, start, documentEnd);
  return {std::max(0, sections.LookupSectionIndexByParagraphIndex(main.FindParagraphIndex(start))),
          std::max(0, sections.LookupSectionIndexByParagraphIndex(main.FindParagraphIndex(last)))};
}

void SectionCommandBase::UpdateUIState(CommandUIState& state) const {
  state.enabled = IsCapabilityAllowed(model_.DocumentCapabilities().sections);
}

// ---- orientation, columns, paper, line numbering ---------------------------------------------------

void SetPageOrientationCommandBase::UpdateUIState(CommandUIState& state) const {
  SectionCommandBase::UpdateUIState(state);
  const auto [first, last] = SelectedSections();
  // Starts true and is and-ed over the range, so the item is checked only when every selected
  // section has the orientation.
  state.checked = true;
  for (SectionIndex s = first; s <= last; ++s)
    state.checked = state.checked && GetPageInfo(*model_.Sections()[s]).Landscape() == landscape_;
}

void SetPageOrientationCommandBase::ExecuteCore() {
  const SectionPageOrientationLandscapeModifier modifier(landscape_);
  const auto [first, last] = SelectedSections();
  // Each section is modified with its own index.
  for (SectionIndex s = first; s <= last; ++s) modifier.ModifySection(*model_.Sections()[s], s);
}

void SetSectionColumnsCommandBase::UpdateUIState(CommandUIState& state) const {
  SectionCommandBase::UpdateUIState(state);
  const ColumnsInfo& columns = GetColumnsInfo(*model_.Sections()[CurrentSectionIndex()]);
  // A custom column layout with the same count is not shown as checked; only equal-width columns
  // count.
  state.checked = columns.EqualWidthColumns() && columns.ColumnCount() == count_;
}

void SetSectionColumnsCommandBase::ExecuteCore() {
  const SectionIndex s = CurrentSectionIndex();
  SectionColumns columns = GetSectionColumns(model_, s);
  // Returning early when nothing would change avoids an empty update and change notification.
  if (columns.GetColumnCount() == count_ && columns.GetEqualWidthColumns()) return;
  // The three setters are batched between BeginUpdate and EndUpdate, and ApplySectionChanges then
  // runs once for the section.
  columns.BeginUpdate();
  columns.SetColumnCount(count_);
  columns.SetEqualWidthColumns(true);
  columns.EndUpdate();
  ApplySectionChanges(model_, s, ChangeActionsFor(DocumentModelChangeType::ModifySection));
}

void InsertSectionBreakCommandBase::UpdateUIState(CommandUIState& state) const {
  SectionCommandBase::UpdateUIState(state);
  // A section break inside a table would cut the table between two page setups.
  const PieceTable& main = *model_.MainPieceTable();
  const DocumentLogPosition at = std::clamp(context_.SelectionEnd(), 0, main.GetDocumentEndLogPosition());
  // Disabled outside main text, and when the paragraph at the clamped selection end lies in a
  // table cell.
  state.enabled = state.enabled && InMainText() && !main.MyTables().GetCell(main.FindParagraphIndex(at));
}

void InsertSectionBreakCommandBase::ExecuteCore() {
  const PieceTable& main = *model_.MainPieceTable();
  const DocumentLogPosition at = std::clamp(context_.SelectionEnd(), 0, main.GetDocumentEndLogPosition());
  // A negative result means no section was made, so no start type is set.
  const SectionIndex added = model_.InsertSection(at);
  if (added >= 0) GetSectionGeneralSettings(model_, added).SetStartType(startType_);
}

void SetSectionLineNumberingCommandBase::UpdateUIState(CommandUIState& state) const {
  SectionCommandBase::UpdateUIState(state);
  // Here the modifier only reads each section's current value for comparison.
  const SectionLineNumberingStepAndRestartModifier modifier(value_);
  const auto [first, last] = SelectedSections();
  state.checked = true;
  for (SectionIndex s = first; s <= last; ++s)
    state.checked = state.checked && modifier.GetSectionPropertyValue(*model_.Sections()[s]) == value_;
}

void SetSectionLineNumberingCommandBase::ExecuteCore() {
  const SectionLineNumberingStepAndRestartModifier modifier(value_);
  const auto [first, last] = SelectedSections();
  for (SectionIndex s = first; s <= last; ++s) modifier.ModifySection(*model_.Sections()[s], s);
}

void ChangeSectionPaperKindCommand::UpdateUIState(CommandUIState& state) const {
  SectionCommandBase::UpdateUIState(state);
  state.checked = GetPageInfo(*model_.Sections()[CurrentSectionIndex()]).PaperKind() == kind_;
}

void ChangeSectionPaperKindCommand::ExecuteCore() {
  const SectionIndex s = CurrentSectionIndex();
  Section& section = *model_.Sections()[s];
  // The calculator gives the size in portrait order. In landscape width and height are swapped:
  // width 210 and height 297 become paperWidth 297 and paperHeight 210.
  const PaperSize size = PaperSizeCalculator::CalculatePaperSize(kind_);
  const bool landscape = GetPageInfo(section).Landscape();
  PageSetupInfo setup;
  setup.paperKind = kind_;
  setup.paperWidth = landscape ? size.height : size.width;
  setup.paperHeight = landscape ? size.width : size.height;
  // The setup applies to the current section only, not to the selection range.
  setup.applyType = SectionPropertiesApplyType::CurrentSection;
  SectionPageSetupModifier(setup).ModifySection(section, s);
}

// ---- headers and footers -----------------------------------------------------------------------------

void EditPageHeaderFooterCommandBase::UpdateUIState(CommandUIState& state) const {
  state.enabled = IsCapabilityAllowed(model_.DocumentCapabilities().headersFooters);
}

void EditPageHeaderFooterCommandBase::ExecuteCore() {
  // The caret page, when present, decides the section (clamped to the list) and whether the page
  // is first or even. Without one, both flags are false, which selects the Odd object.
  const SectionIndex s = context_.caretPage ? std::clamp(context_.caretPage->sectionIndex, 0, model_.Sections().Count() - 1)
                                            : CurrentSectionIndex();
  const bool first = context_.caretPage && context_.caretPage->firstPageOfSection;
  const bool even = context_.caretPage && context_.caretPage->evenPage;
  ActivateHeaderFooter(s, first, even);
}

void EditPageHeaderFooterCommandBase::ActivateHeaderFooter(SectionIndex sectionIndex, bool firstPageOfSection,
                                                           bool evenPage) {
  // The header_ flag chooses between the section's headers and footers.
  Section& section = *model_.Sections()[sectionIndex];
  SectionHeadersFootersBase& container =
      header_ ? static_cast<SectionHeadersFootersBase&>(section.Headers()) : section.Footers();
  SectionHeaderFooterBase* object = container.CalculateActualObject(firstPageOfSection, evenPage);
  // No object is shown for this page, so a new one is added for the type the page would use.
  if (!object) {
    // The neighbours sharing the missing object (index -1) get the new one as well.
    const HeaderFooterType type = container.CalculateActualObjectType(firstPageOfSection, evenPage);
    // The link states are read before Add because Add gives this section a new index. After that
    // the neighbours, still at -1, would no longer count as linked to it.
    const bool previousShares = container.IsLinkedToPrevious(type);
    const bool nextShares = container.IsLinkedToNext(type);
    container.Add(type);
    if (previousShares) container.GetObjectProvider(*section.GetPrevious()).LinkToNext(type);
    if (nextShares) container.GetObjectProvider(*section.GetNext()).LinkToPrevious(type);
    object = container.GetObject(type);
  }
  // Passing the section lets HeaderFooterSectionIndex later resolve edits to this section even
  // when the object is shared.
  activated_ = object->GetPieceTable();
  model_.SetActivePieceTable(activated_, &section);
}

void ToggleDifferentFirstPageCommand::UpdateUIState(CommandUIState& state) const {
  SectionCommandBase::UpdateUIState(state);
  state.checked = model_.Sections()[CurrentSectionIndex()]->GetDifferentFirstPage();
}

// Flips the section's stored flag through the general settings object.
void ToggleDifferentFirstPageCommand::ExecuteCore() {
  SectionGeneralSettings general = GetSectionGeneralSettings(model_, CurrentSectionIndex());
  general.SetDifferentFirstPage(!general.GetDifferentFirstPage());
}

void ToggleDifferentOddAndEvenPagesCommand::UpdateUIState(CommandUIState& state) const {
  state.enabled = IsCapabilityAllowed(model_.DocumentCapabilities().headersFooters);
  state.checked = model_.DocumentProperties().differentOddAndEvenPages;
}

void ToggleDifferentOddAndEvenPagesCommand::ExecuteCore() {
  SetDifferentOddAndEvenPages(model_, !model_.DocumentProperties().differentOddAndEvenPages);
}

// Disabled unless a header or footer is being edited. Otherwise enabled only where the container
// allows linking for the story's type.
void ToggleHeaderFooterLinkToPreviousCommand::UpdateUIState(CommandUIState& state) const {
  const SectionHeaderFooterBase* story = ActiveHeaderFooter(model_, context_);
  if (!story) {
    state.enabled = false;
    return;
  }
  Section& section = *model_.Sections()[CurrentSectionIndex()];
  // The story's own type is looked up in the container of the section being edited, headers or
  // footers as the story is.
  const SectionHeadersFootersBase& container = story->GetContainer(section);
  state.enabled = container.CanLinkToPrevious(story->Type());
  state.checked = container.IsLinkedToPrevious(story->Type());
}

void ToggleHeaderFooterLinkToPreviousCommand::ExecuteCore() {
  SectionHeaderFooterBase* story = ActiveHeaderFooter(model_, context_);
  const HeaderFooterType type = story->Type();
  Section& section = *model_.Sections()[CurrentSectionIndex()];
  SectionHeadersFootersBase& container = story->GetContainer(section);
  // Linking makes the section take the previous section's index; unlinking gives it its own.
  if (container.IsLinkedToPrevious(type))
    container.UnlinkFromPrevious(type);
  else
    container.LinkToPrevious(type);
  // The section now shows another object (or none): that is what stays being edited.
  if (SectionHeaderFooterBase* shown = container.GetObject(type))
    model_.SetActivePieceTable(shown->GetPieceTable(), &section);
  else
    model_.SetActivePieceTable(model_.MainPieceTable());
}

void GoToPageHeaderFooterCommandBase::UpdateUIState(CommandUIState& state) const {
  const SectionHeaderFooterBase* story = ActiveHeaderFooter(model_, context_);
  // From a footer to the header, from a header to the footer.
  state.enabled = story && story->GetIsHeader() != header_;
}

void GoToPageHeaderFooterCommandBase::ExecuteCore() {
  const SectionHeaderFooterBase* story = ActiveHeaderFooter(model_, context_);
  // The type carries over: a First or Even header leads to the matching footer.
  // CalculateActualObject may still choose Odd when the section or document settings do not use
  // that type.
  const HeaderFooterType type = story->Type();
  ActivateHeaderFooter(CurrentSectionIndex(), type == HeaderFooterType::First, type == HeaderFooterType::Even);
}

void GoToNeighbourPageHeaderFooterCommandBase::UpdateUIState(CommandUIState& state) const {
  if (!ActiveHeaderFooter(model_, context_)) {
    state.enabled = false;
    return;
  }
  // direction_ is added to the current section; the neighbour must exist.
  const SectionIndex target = CurrentSectionIndex() + direction_;
  state.enabled = target >= 0 && target < model_.Sections().Count();
}

void GoToNeighbourPageHeaderFooterCommandBase::ExecuteCore() {
  // header_ is set from the story being left, so ActivateHeaderFooter opens the same kind in the
  // neighbouring section.
  header_ = ActiveHeaderFooter(model_, context_)->GetIsHeader();
  // The next section is entered at its first page, the previous one left at its last.
  ActivateHeaderFooter(CurrentSectionIndex() + direction_, direction_ > 0, false);
}

void ClosePageHeaderFooterCommand::UpdateUIState(CommandUIState& state) const {
  state.enabled = ActiveHeaderFooter(model_, context_) != nullptr;
}

// Leaving a header or footer makes the main piece table active, with no section passed.
void ClosePageHeaderFooterCommand::ExecuteCore() { model_.SetActivePieceTable(model_.MainPieceTable()); }

}  // namespace zeda
