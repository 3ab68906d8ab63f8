/*
 * Carries out the list commands on the story the command context names, or on the model's active
 * story when it names none. Each command maps the selection to a first and last paragraph through
 * SelectedParagraphs, then walks that range and binds, rebinds or unbinds paragraphs through the
 * piece table. The insert commands reuse a neighbouring list of the same type, or register a new
 * abstract list and a list instance with history. Restart and continue move the head paragraph and
 * every later paragraph of its list instance. The toggle commands read their own checked state,
 * then run a fresh delete or insert command with the same model and context.
 */
#include "model/numbering/NumberingCommands.h"

#include <algorithm>

#include "model/document/DocumentModel.h"
#include "model/formatting/DocumentCache.h"
#include "model/formatting/PropertyObjects.h"
#include "model/numbering/NumberingListHelper.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {

// A bounds-checked lookup of a list instance: an index below 0 or past the end gives nullptr
// rather than a read outside the vector.
const NumberingList* ListAt(const DocumentModel& model, int32_t index) {
  const auto& lists = model.NumberingLists();
  return index >= 0 && index < static_cast<int32_t>(lists.size()) ? lists[static_cast<size_t>(index)].get() : nullptr;
}

// The paragraph's list when it is of the type.
int32_t ListOfType(const DocumentModel& model, const Paragraph& paragraph, NumberingType type) {
  if (!paragraph.IsInList()) return -1;
  const int32_t index = paragraph.GetNumberingListIndex();
  // The type is taken from the abstract list behind the instance, so two instances over one
  // abstract list always agree.
  return NumberingListHelper::GetListType(model, ListAt(model, index)->GetAbstractNumberingList()) == type ? index : -1;
}

// After joining a list the indents come from its level.
void ClearOwnIndents(PieceTable& story, ParagraphIndex p) {
  // Only the use flags of the left and first-line indents are reset; the paragraph's other
  // properties keep their own values.
  ParagraphFormattingOptions mask;
  mask.value = static_cast<uint32_t>(ParagraphFormattingOption::UseLeftIndent) |
               static_cast<uint32_t>(ParagraphFormattingOption::UseFirstLineIndent);
  story.GetParagraphProperties(p).ResetUse(mask);
}

int32_t LevelLeftIndent(const DocumentModel& model, const IListLevel& level) {
  // The level's paragraph-properties index is resolved through the model's formatting cache.
  return model.Cache().ParagraphFormattingCache().GetInfo(level.Records().paragraphPropertiesIndex).GetLeftIndent();
}

// Where the number of a level stands: its left indent less its hanging indent.
int32_t LevelNumberPosition(const DocumentModel& model, const IListLevel& level) {
  const ParagraphFormattingInfo& info =
      model.Cache().ParagraphFormattingCache().GetInfo(level.Records().paragraphPropertiesIndex);
  // Example: a left indent of 720 with a hanging first line of 360 puts the number at 360; any
  // other first-line type leaves it at 720.
  return info.GetFirstLineIndentType() == ParagraphFirstLineIndent::Hanging ? info.GetLeftIndent() - info.GetFirstLineIndent()
                                                                            : info.GetLeftIndent();
}

}  // namespace

PieceTable& NumberingCommandBase::Story() const {
  return context_.pieceTable ? *context_.pieceTable : *model_.ActivePieceTable();
}

std::pair<ParagraphIndex, ParagraphIndex> NumberingCommandBase::SelectedParagraphs() const {
  const PieceTable& story = Story();
  const DocumentLogPosition end = story.GetDocumentEndLogPosition();
  // Both ends are clamped to 0..end of the story, so a stale or oversized selection still maps to
  // existing paragraphs.
  const DocumentLogPosition start = std::clamp(context_.selectionStart, 0, end);
  // For a non-empty selection the last position is its end minus one, so a selection ending
  // exactly at a paragraph's start leaves that paragraph out; an empty selection uses its start.
  const DocumentLogPosition last =
      std::clamp(context_.selectionLength > 0 ? context_.SelectionEnd() - 1 : start, start, end);
  return {story.FindParagraphIndex(start), story.FindParagraphIndex(last)};
}

void NumberingCommandBase::UpdateUIState(CommandUIState& state) const {
  const auto& capabilities = model_.DocumentCapabilities();
  // Enabled when any of the three list kinds is allowed; the subclasses narrow this further.
  state.enabled = IsCapabilityAllowed(capabilities.numberingBulleted) ||
                  IsCapabilityAllowed(capabilities.numberingSimple) ||
                  IsCapabilityAllowed(capabilities.numberingMultiLevel);
}

void InsertListCommandBase::ExecuteCore() {
  PieceTable& story = Story();
  const auto [first, last] = SelectedParagraphs();
  const auto& paragraphs = story.Paragraphs();
  // The template is built before the early return so it can be compared by value with the head
  // paragraph's abstract list.
  std::unique_ptr<AbstractNumberingList> listTemplate = DefaultNumberingListHelper::CreateTemplate(model_, type_);
  // Already in such a list: nothing to do.
  if (const Paragraph* head = paragraphs[first]; head->IsInList() &&
      ListAt(model_, head->GetNumberingListIndex())->GetAbstractNumberingList().IsEqual(*listTemplate))
    return;

  // The paragraph just before the selection is tried first and the one after only when that fails,
  // so a selection between two matching lists joins the earlier one.
  int32_t listIndex = first > 0 ? ListOfType(model_, *paragraphs[first - 1], type_) : -1;
  if (listIndex < 0 && last + 1 < paragraphs.Count()) listIndex = ListOfType(model_, *paragraphs[last + 1], type_);
  // When false, a new list is created below and its index replaces the -1.
  continued_ = listIndex >= 0;
  if (!continued_) {
    const int32_t firstIndent = story.GetMergedParagraphFormatting(first).GetLeftIndent();
    // Multilevel templates keep their indents. For the other types, when the first paragraph's
    // left indent differs from level 0's, every level is shifted right by that indent: a paragraph
    // at 1440 moves levels at 720 and 1080 to 2160 and 2520.
    if (type_ != NumberingType::MultiLevel && firstIndent != LevelLeftIndent(model_, listTemplate->Level(0))) {
      // The list moves over with the paragraph's own indent.
      DocumentCache& cache = model_.Cache();
      for (int32_t i = 0; i < ListLevelCount; ++i) {
        ListLevelRecords& records = listTemplate->Level(i).Records();
        // The formatting and the level info are copied out of the caches, changed, and stored back
        // as new cache indices; the unshifted left indent is kept in the level info.
        ParagraphFormattingBase paragraph = cache.ParagraphFormattingCache().GetItem(records.paragraphPropertiesIndex);
        ListLevelInfo info = cache.ListLevelInfoCache()[records.listLevelPropertiesIndex];
        info.SetOriginalLeftIndent(paragraph.Info().GetLeftIndent());
        paragraph.SetLeftIndent(paragraph.Info().GetLeftIndent() + firstIndent);
        records.paragraphPropertiesIndex = cache.ParagraphFormattingCache().GetItemIndex(paragraph);
        records.listLevelPropertiesIndex = cache.ListLevelInfoCache().GetItemIndex(info);
      }
    }
    // The raw pointer is taken before the template is moved into the model, which owns it from
    // then on.
    AbstractNumberingList* added = listTemplate.get();
    const int32_t abstractIndex = model_.AddAbstractNumberingListUsingHistory(std::move(listTemplate));
    added->Id();
    listIndex = model_.AddNumberingListUsingHistory(std::make_unique<NumberingList>(&model_, abstractIndex));
  }
  const NumberingList& list = *ListAt(model_, listIndex);
  for (ParagraphIndex p = first; p <= last; ++p) {
    int32_t level = 0;
    // Bullet and simple lists put every paragraph at level 0; a multilevel list picks a level from
    // each paragraph's own text position.
    if (type_ == NumberingType::MultiLevel) {
      // The first level whose number stands at or beyond where the paragraph's text starts.
      const ParagraphFormattingInfo& formatting = story.GetMergedParagraphFormatting(p);
      const int32_t indent = formatting.GetLeftIndent() +
                             (formatting.GetFirstLineIndentType() == ParagraphFirstLineIndent::Indented
                                  ? formatting.GetFirstLineIndent()
                                  : 0);
      // When no level reaches the indent, the deepest level is used. Example: text at 1000 with
      // numbers at 360, 720 and 1080 picks level index 2.
      level = ListLevelCount - 1;
      for (int32_t i = 0; i < ListLevelCount; ++i) {
        if (LevelNumberPosition(model_, list.Level(i)) >= indent) {
          level = i;
          break;
        }
      }
    }
    story.AddNumberingListToParagraph(p, listIndex, level);
    ClearOwnIndents(story, p);
  }
}

void DeleteNumerationCommand::ExecuteCore() {
  PieceTable& story = Story();
  const auto [first, last] = SelectedParagraphs();
  // Paragraphs in the range that are outside any list are skipped.
  for (ParagraphIndex p = first; p <= last; ++p)
    if (story.Paragraphs()[p]->IsInList()) story.DeleteNumerationFromParagraph(p);
}

void ToggleListCommandBase::UpdateUIState(CommandUIState& state) const {
  NumberingCommandBase::UpdateUIState(state);
  const PieceTable& story = Story();
  const auto [first, last] = SelectedParagraphs();
  // Starts checked and stops at the first paragraph that is not in a list of this type, so a
  // single plain paragraph clears the check.
  state.checked = true;
  for (ParagraphIndex p = first; p <= last && state.checked; ++p)
    state.checked = ListOfType(model_, *story.Paragraphs()[p], type_) >= 0;
}

void ToggleListCommandBase::ExecuteCore() {
  // The choice comes from the UI state computed over the same selection; each branch runs a
  // separate command object with the same model and context.
  if (GetUIState().checked) {
    DeleteNumerationCommand(model_, context_).Execute();
    return;
  }
  switch (type_) {
    case NumberingType::Bullet: InsertBulletListCommand(model_, context_).Execute(); break;
    case NumberingType::Simple: InsertSimpleListCommand(model_, context_).Execute(); break;
    case NumberingType::MultiLevel: InsertMultiLevelListCommand(model_, context_).Execute(); break;
  }
}

void ChangeListLevelCommandBase::ExecuteCore() {
  PieceTable& story = Story();
  const auto [first, last] = SelectedParagraphs();
  for (ParagraphIndex p = first; p <= last; ++p) {
    const Paragraph* paragraph = story.Paragraphs()[p];
    if (!paragraph->IsInList()) continue;
    // A paragraph whose new level would fall outside 0..ListLevelCount-1 stays where it is, while
    // the other selected paragraphs still move.
    const int32_t level = paragraph->GetListLevelIndex() + delta_;
    if (level < 0 || level >= ListLevelCount) continue;
    // The paragraph keeps its list instance; only its level changes.
    story.AddNumberingListToParagraph(p, paragraph->GetNumberingListIndex(), level);
    ClearOwnIndents(story, p);
  }
}

void RestartNumberingCommand::UpdateUIState(CommandUIState& state) const {
  NumberingCommandBase::UpdateUIState(state);
  // Only the first selected paragraph decides whether the command is offered.
  state.enabled = state.enabled && Story().Paragraphs()[SelectedParagraphs().first]->IsInList();
}

void RestartNumberingCommand::ExecuteCore() {
  PieceTable& story = Story();
  const ParagraphIndex first = SelectedParagraphs().first;
  const Paragraph* head = story.Paragraphs()[first];
  const int32_t oldIndex = head->GetNumberingListIndex();
  const NumberingList& old = *ListAt(model_, oldIndex);
  // Clamping lets an out-of-range stored level still address a real level.
  const int32_t level = std::clamp(head->GetListLevelIndex(), 0, ListLevelCount - 1);
  // The new instance shares the abstract list, so the formatting is unchanged; only this level is
  // overridden to start again at the level's own start value.
  auto list = std::make_unique<NumberingList>(&model_, old.AbstractNumberingListIndex());
  list->Level(level).SetOverrideStart(true);
  list->Level(level).SetNewStart(GetListLevelInfo(model_, old.Level(level)).Start());
  const int32_t listIndex = model_.AddNumberingListUsingHistory(std::move(list));
  // The scan runs to the end of the story, not only to the end of the selection, so every later
  // paragraph of the old instance moves at its own level.
  for (ParagraphIndex p = first; p < story.GetParagraphCount(); ++p) {
    const Paragraph* paragraph = story.Paragraphs()[p];
    if (paragraph->GetNumberingListIndex() != oldIndex) continue;
    story.AddNumberingListToParagraph(p, listIndex, paragraph->GetListLevelIndex());
  }
}

int32_t ContinueNumberingCommand::PreviousListIndex() const {
  const PieceTable& story = Story();
  const ParagraphIndex first = SelectedParagraphs().first;
  const Paragraph* head = story.Paragraphs()[first];
  if (!head->IsInList()) return -1;
  // The nearest list before it of the same kind, whichever template it was made from.
  const int32_t own = head->GetNumberingListIndex();
  const NumberingType type = NumberingListHelper::GetListType(model_, ListAt(model_, own)->GetAbstractNumberingList());
  // The walk goes backwards from the paragraph before the head and passes over the head's own
  // instance, so a match is an earlier, different instance of the same type.
  for (ParagraphIndex p = first - 1; p >= 0; --p) {
    const int32_t index = ListOfType(model_, *story.Paragraphs()[p], type);
    if (index >= 0 && index != own) return index;
  }
  return -1;
}

void ContinueNumberingCommand::UpdateUIState(CommandUIState& state) const {
  NumberingCommandBase::UpdateUIState(state);
  // Offered only when such an earlier list exists.
  state.enabled = state.enabled && PreviousListIndex() >= 0;
}

void ContinueNumberingCommand::ExecuteCore() {
  PieceTable& story = Story();
  const ParagraphIndex first = SelectedParagraphs().first;
  const int32_t own = story.Paragraphs()[first]->GetNumberingListIndex();
  // Computed before any rebinding, because PreviousListIndex reads the head paragraph's current
  // list and the loop rebinds the head first.
  const int32_t target = PreviousListIndex();
  for (ParagraphIndex p = first; p < story.GetParagraphCount(); ++p) {
    const Paragraph* paragraph = story.Paragraphs()[p];
    if (paragraph->GetNumberingListIndex() != own) continue;
    story.AddNumberingListToParagraph(p, target, paragraph->GetListLevelIndex());
  }
}

}  // namespace zeda
