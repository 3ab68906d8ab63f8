/*
 * Carries out the section history items: a section split after an inserted section mark, the merge
 * of sections whose marks are deleted, and a header or footer index swap. Each redo and undo edits
 * the model's section list or a section's index in place and reports the change, either through
 * the model's section inserted and removed events or as layout actions over the section's runs. A
 * deletion's undo reinserts the Section objects its redo kept, so each undo must follow its own
 * redo. ApplySectionChanges is the shared path from a section index to a run range of the main
 * piece table.
 */
#include "model/sections/SectionHistoryItems.h"

#include <algorithm>

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"

namespace zeda {

// An index outside the list is ignored. The paragraph range is clamped to the main text: a section
// over 5..9 in an 8-paragraph text reports 5..7. The first index is clamped to the last, so it is
// negative, and nothing is reported, when the main text has no paragraphs.
void ApplySectionChanges(DocumentModel& model, SectionIndex sectionIndex, DocumentModelChangeActions actions) {
  const SectionCollection& sections = model.Sections();
  if (sectionIndex < 0 || sectionIndex >= sections.Count()) return;
  PieceTable& main = *model.MainPieceTable();
  const auto& paragraphs = main.Paragraphs();
  const Section& section = *sections[sectionIndex];
  const ParagraphIndex last = std::min(section.LastParagraphIndex(), paragraphs.Count() - 1);
  const ParagraphIndex first = std::min(section.FirstParagraphIndex(), last);
  if (first < 0) return;
  main.ApplyChangesCore(actions, paragraphs[first]->GetFirstRunIndex(), paragraphs[last]->GetLastRunIndex());
}

SectionHeaderFooterIndexChangedHistoryItemBase::SectionHeaderFooterIndexChangedHistoryItemBase(
    DocumentModel* model, SectionIndex sectionIndex, HeaderFooterType type, int32_t oldIndex, int32_t newIndex)
    : HistoryItem(model->MainPieceTable()), model_(model), sectionIndex_(sectionIndex), type_(type),
      oldIndex_(oldIndex), newIndex_(newIndex) {}

void SectionHeaderFooterIndexChangedHistoryItemBase::Apply(int32_t index) {
  // The index is set without history, since this item is the history; the header and footer areas
  // move the text, hence the vertical margin actions.
  Container(*model_->Sections()[sectionIndex_]).SetIndexCore(type_, index);
  ApplySectionChanges(*model_, sectionIndex_, SectionVerticalMarginChangeActions);
}

SectionInsertedHistoryItem::SectionInsertedHistoryItem(DocumentModel* model, ParagraphIndex paragraphIndex)
    : HistoryItem(model->MainPieceTable()), model_(model), paragraphIndex_(paragraphIndex) {}

void SectionInsertedHistoryItem::RedoCore() {
  SectionCollection& sections = model_->Sections();
  // The new mark's paragraph must lie inside a section and must not be its last paragraph;
  // otherwise there would be no paragraphs for the new section.
  const SectionIndex s = sections.LookupSectionIndexByParagraphIndex(paragraphIndex_);
  if (s < 0) throw InternalException("no section holds the new section mark");
  Section& split = *sections[s];
  if (split.LastParagraphIndex() <= paragraphIndex_) throw InternalException("a section mark ends the section already");
  // A section over 0..10 split at 4 ends at 4, and the copy, with its groups and header and footer
  // indices, takes 5..10 at index s + 1.
  auto added = std::make_unique<Section>(model_, 0, 0);
  added->CopyFrom(split);
  added->SetFirstParagraphIndex(paragraphIndex_ + 1);
  added->SetLastParagraphIndex(split.LastParagraphIndex());
  split.SetLastParagraphIndex(paragraphIndex_);
  newSectionIndex_ = s + 1;
  sections.Insert(newSectionIndex_, std::move(added));
  model_->onSectionInserted_.Raise(newSectionIndex_);
}

void SectionInsertedHistoryItem::UndoCore() {
  SectionCollection& sections = model_->Sections();
  // Uses the index stored by redo: the section before the new one takes back the new one's last
  // paragraph.
  Section& split = *sections[newSectionIndex_ - 1];
  split.SetLastParagraphIndex(sections[newSectionIndex_]->LastParagraphIndex());
  sections.Remove(newSectionIndex_);
  model_->onSectionRemoved_.Raise(newSectionIndex_);
}

SectionsDeletedHistoryItem::SectionsDeletedHistoryItem(DocumentModel* model, SectionIndex startIndex, int32_t count)
    : HistoryItem(model->MainPieceTable()), model_(model), startIndex_(startIndex), count_(count) {}

void SectionsDeletedHistoryItem::RedoCore() {
  SectionCollection& sections = model_->Sections();
  // The last section has no mark and cannot be deleted.
  if (startIndex_ < 0 || count_ <= 0 || startIndex_ + count_ >= sections.Count())
    throw ArgumentOutOfRangeException("startIndex");
  removed_.resize(static_cast<size_t>(count_));
  // Sections are removed last to first, so the indices still to be visited do not shift. With
  // sections 0..3, 4..7 and 8..12, deleting two from 0 first removes 4..7, making the next one
  // 4..12, then removes 0..3, making it 0..12. Each removed section is stored at its offset, so
  // removed_ stays in first-to-last order.
  for (SectionIndex i = startIndex_ + count_ - 1; i >= startIndex_; --i) {
    std::unique_ptr<Section> section = sections.Remove(i);
    sections[i]->SetFirstParagraphIndex(section->FirstParagraphIndex());
    removed_[static_cast<size_t>(i - startIndex_)] = std::move(section);
    model_->onSectionRemoved_.Raise(i);
  }
}

void SectionsDeletedHistoryItem::UndoCore() {
  SectionCollection& sections = model_->Sections();
  // Reinserting first to last reverses redo: with 0..12 at index 0, inserting 0..3 pushes the next
  // section's start to 4, then inserting 4..7 at index 1 pushes it to 8.
  for (SectionIndex i = startIndex_; i < startIndex_ + count_; ++i) {
    std::unique_ptr<Section> section = std::move(removed_[static_cast<size_t>(i - startIndex_)]);
    sections[i]->SetFirstParagraphIndex(section->LastParagraphIndex() + 1);
    sections.Insert(i, std::move(section));
    model_->onSectionInserted_.Raise(i);
  }
  // The stored pointers have all been moved out, so the emptied slots are dropped until the next
  // redo fills them again.
  removed_.clear();
}

}  // namespace zeda
