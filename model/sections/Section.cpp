#include "model/sections/Section.h"

#include <algorithm>

#include "model/commands/DocumentModelCopyCommand.h"
#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/sections/SectionGroups.h"
#include "model/sections/SectionHistoryItems.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {
constexpr HeaderFooterType kHeaderFooterTypes[] = {HeaderFooterType::First, HeaderFooterType::Odd,
                                                   HeaderFooterType::Even};
}  // namespace

// ---- header and footer containers ----------------------------------------------------------------

void SectionHeadersFootersBase::SetIndex(HeaderFooterType type, int32_t index) {
  if (GetIndex(type) == index) return;
  DocumentModel& model = *section_->GetDocumentModel();
  if (section_->GetIndex() < 0) throw InternalException("An internal error occurred");
  DocumentModelUpdateScope update(model);
  model.History().Execute(CreateHistoryItem(type, GetIndex(type), index));
}

SectionHeaderFooterBase* SectionHeadersFootersBase::GetObject(HeaderFooterType type) const {
  const int32_t index = GetIndex(type);
  return index >= 0 && index < ObjectCount() ? ObjectAt(index) : nullptr;
}

HeaderFooterType SectionHeadersFootersBase::CalculateActualObjectType(bool firstPageOfSection, bool evenPage) const {
  if (firstPageOfSection && section_->GetDifferentFirstPage()) return HeaderFooterType::First;
  if (evenPage && section_->GetDocumentModel()->DocumentProperties().differentOddAndEvenPages)
    return HeaderFooterType::Even;
  return HeaderFooterType::Odd;
}

SectionHeaderFooterBase* SectionHeadersFootersBase::CalculateActualObject(bool firstPageOfSection,
                                                                          bool evenPage) const {
  return GetObject(CalculateActualObjectType(firstPageOfSection, evenPage));
}

int32_t SectionHeadersFootersBase::Add(HeaderFooterType type) {
  DocumentModelUpdateScope update(*section_->GetDocumentModel());
  const int32_t index = CreateEmptyObjectCore(type);
  SetIndex(type, index);
  return index;
}

void SectionHeadersFootersBase::Remove(HeaderFooterType type) { SetIndex(type, GetInvalidIndex()); }

bool SectionHeadersFootersBase::CanLinkToPrevious(HeaderFooterType) const { return section_->GetPrevious() != nullptr; }

bool SectionHeadersFootersBase::IsLinkedToPrevious(HeaderFooterType type) const {
  Section* previous = section_->GetPrevious();
  return previous && GetObjectProvider(*previous).GetIndex(type) == GetIndex(type);
}

bool SectionHeadersFootersBase::IsLinkedToNext(HeaderFooterType type) const {
  Section* next = section_->GetNext();
  return next && GetObjectProvider(*next).GetIndex(type) == GetIndex(type);
}

bool SectionHeadersFootersBase::ShouldRelinkNextSection(HeaderFooterType type) const { return IsLinkedToNext(type); }
bool SectionHeadersFootersBase::ShouldRelinkPreviousSection(HeaderFooterType type) const {
  return IsLinkedToPrevious(type);
}

// Linking takes the neighbour's index; unlinking gives the section an object of its own (a copy of
// the neighbour's, or an empty one when the neighbour has none). The section on the other side that
// shared this section's old index follows it, and so on down the chain.
void SectionHeadersFootersBase::ChangeLink(HeaderFooterType type, bool toNext, bool link) {
  Section* neighbour = toNext ? section_->GetNext() : section_->GetPrevious();
  if (!neighbour) return;
  const int32_t shared = GetObjectProvider(*neighbour).GetIndex(type);
  if ((GetIndex(type) == shared) == link) return;
  DocumentModelUpdateScope update(*section_->GetDocumentModel());
  const bool relinkOtherSide = toNext ? ShouldRelinkPreviousSection(type) : ShouldRelinkNextSection(type);
  if (link)
    SetIndex(type, shared);
  else
    SetIndex(type, shared == GetInvalidIndex() ? CreateEmptyObjectCore(type) : CreateCopyOf(type, shared));
  if (!relinkOtherSide) return;
  if (toNext)
    GetObjectProvider(*section_->GetPrevious()).LinkToNext(type);
  else
    GetObjectProvider(*section_->GetNext()).LinkToPrevious(type);
}

void SectionHeadersFootersBase::LinkToPrevious(HeaderFooterType type) { ChangeLink(type, false, true); }
void SectionHeadersFootersBase::LinkToNext(HeaderFooterType type) { ChangeLink(type, true, true); }
void SectionHeadersFootersBase::UnlinkFromPrevious(HeaderFooterType type) { ChangeLink(type, false, false); }
void SectionHeadersFootersBase::UnlinkFromNext(HeaderFooterType type) { ChangeLink(type, true, false); }

int32_t SectionHeadersFootersBase::CreateCopyOf(HeaderFooterType type, int32_t sourceIndex) {
  const int32_t index = CreateEmptyObjectCore(type);
  if (sourceIndex >= 0 && sourceIndex < ObjectCount())
    CopyStory(*ObjectAt(sourceIndex)->GetPieceTable(), *ObjectAt(index)->GetPieceTable());
  return index;
}

SectionHeadersFootersBase& SectionHeaders::GetObjectProvider(Section& section) const { return section.Headers(); }
int32_t SectionHeaders::ObjectCount() const {
  return static_cast<int32_t>(GetSection().GetDocumentModel()->Headers().size());
}
SectionHeaderFooterBase* SectionHeaders::ObjectAt(int32_t index) const {
  return GetSection().GetDocumentModel()->Headers()[static_cast<size_t>(index)].get();
}
int32_t SectionHeaders::CreateEmptyObjectCore(HeaderFooterType type) {
  return GetSection().GetDocumentModel()->AddHeader(type);
}
std::unique_ptr<HistoryItem> SectionHeaders::CreateHistoryItem(HeaderFooterType type, int32_t oldIndex,
                                                               int32_t newIndex) {
  return std::make_unique<SectionPageHeaderIndexChangedHistoryItem>(GetSection().GetDocumentModel(),
                                                                    GetSection().GetIndex(), type, oldIndex, newIndex);
}

SectionHeadersFootersBase& SectionFooters::GetObjectProvider(Section& section) const { return section.Footers(); }
int32_t SectionFooters::ObjectCount() const {
  return static_cast<int32_t>(GetSection().GetDocumentModel()->Footers().size());
}
SectionHeaderFooterBase* SectionFooters::ObjectAt(int32_t index) const {
  return GetSection().GetDocumentModel()->Footers()[static_cast<size_t>(index)].get();
}
int32_t SectionFooters::CreateEmptyObjectCore(HeaderFooterType type) {
  return GetSection().GetDocumentModel()->AddFooter(type);
}
std::unique_ptr<HistoryItem> SectionFooters::CreateHistoryItem(HeaderFooterType type, int32_t oldIndex,
                                                               int32_t newIndex) {
  return std::make_unique<SectionPageFooterIndexChangedHistoryItem>(GetSection().GetDocumentModel(),
                                                                    GetSection().GetIndex(), type, oldIndex, newIndex);
}

// ---- section --------------------------------------------------------------------------------------

Section* Section::GetPrevious() const {
  if (!owner_ || index_ <= 0) return nullptr;
  return (*owner_)[index_ - 1];
}

Section* Section::GetNext() const {
  if (!owner_ || index_ + 1 >= owner_->Count()) return nullptr;
  return (*owner_)[index_ + 1];
}

SectionHeader* Section::GetInnerHeader(HeaderFooterType type) const {
  return static_cast<SectionHeader*>(headers_.GetObject(type));
}
SectionFooter* Section::GetInnerFooter(HeaderFooterType type) const {
  return static_cast<SectionFooter*>(footers_.GetObject(type));
}
SectionHeader* Section::GetFirstPageHeader() const {
  return GetDifferentFirstPage() ? GetInnerHeader(HeaderFooterType::First) : nullptr;
}
SectionFooter* Section::GetFirstPageFooter() const {
  return GetDifferentFirstPage() ? GetInnerFooter(HeaderFooterType::First) : nullptr;
}
SectionHeader* Section::GetEvenPageHeader() const {
  return GetInnerHeader(documentModel_->DocumentProperties().differentOddAndEvenPages ? HeaderFooterType::Even
                                                                                      : HeaderFooterType::Odd);
}
SectionFooter* Section::GetEvenPageFooter() const {
  return GetInnerFooter(documentModel_->DocumentProperties().differentOddAndEvenPages ? HeaderFooterType::Even
                                                                                      : HeaderFooterType::Odd);
}
SectionFooter* Section::GetCorrespondingFooter(const SectionHeader& header) const {
  return GetInnerFooter(header.Type());
}
SectionHeader* Section::GetCorrespondingHeader(const SectionFooter& footer) const {
  return GetInnerHeader(footer.Type());
}

bool Section::GetHasNonEmptyHeadersOrFooters() const {
  for (auto type : kHeaderFooterTypes) {
    if (auto* header = GetInnerHeader(type); header && !header->GetPieceTable()->GetIsEmpty()) return true;
    if (auto* footer = GetInnerFooter(type); footer && !footer->GetPieceTable()->GetIsEmpty()) return true;
  }
  return false;
}

void Section::AddPieceTables(std::vector<PieceTable*>& list, bool) const {
  auto addOnce = [&](SectionHeaderFooterBase* story) {
    if (!story) return;
    PieceTable* table = story->GetPieceTable();
    if (std::find(list.begin(), list.end(), table) == list.end()) list.push_back(table);
  };
  for (auto type : kHeaderFooterTypes) addOnce(GetInnerHeader(type));
  for (auto type : kHeaderFooterTypes) addOnce(GetInnerFooter(type));
}

void Section::Reset() noexcept {
  groupIndices_.fill(0);
  groupIndices_[static_cast<size_t>(SectionGroup::EndNote)] = DefaultEndNoteInfoIndex;
}

void Section::CopyFrom(const Section& other) noexcept {
  groupIndices_ = other.groupIndices_;
  headers_.CopyFrom(other.headers_);
  footers_.CopyFrom(other.footers_);
  SetFirstParagraphIndex(other.FirstParagraphIndex());
  SetLastParagraphIndex(other.LastParagraphIndex());
}

bool Section::GetDifferentFirstPage() const { return GetGeneralSectionInfo(*this).DifferentFirstPage(); }

void Section::CopyPropertiesFrom(const Section& source) {
  if (GetIndex() < 0) throw InternalException("An internal error occurred");
  DocumentModelUpdateScope update(*documentModel_);
  CopySectionGroupsUndoable(source, *documentModel_, GetIndex());
  const bool sameDocument = source.GetDocumentModel() == documentModel_;
  for (SectionHeadersFootersBase* target : {static_cast<SectionHeadersFootersBase*>(&headers_),
                                            static_cast<SectionHeadersFootersBase*>(&footers_)}) {
    const SectionHeadersFootersBase& from =
        target->IsHeaders() ? static_cast<const SectionHeadersFootersBase&>(source.headers_) : source.footers_;
    for (auto type : kHeaderFooterTypes) {
      // Within one document the objects are simply shared.
      if (sameDocument) {
        target->SetIndex(type, from.GetIndex(type));
      } else if (source.GetPrevious() && from.IsLinkedToPrevious(type)) {
        target->LinkToPrevious(type);
      } else if (const SectionHeaderFooterBase* object = from.GetObject(type)) {
        target->Add(type);
        CopyStory(*object->GetPieceTable(), *target->GetObject(type)->GetPieceTable());
      } else {
        target->Remove(type);
      }
    }
  }
}

SectionIndex Section::Copy(DocumentModel& target, DocumentLogPosition position) const {
  DocumentModelUpdateScope update(target);
  HistoryTransaction transaction(target.History());
  const SectionIndex added = target.InsertSection(position);
  if (added < 0) return -1;
  target.Sections()[added - 1]->CopyPropertiesFrom(*this);
  return added - 1;
}

int32_t Section::GetActualColumnsCount() const {
  const ColumnsInfo& columns = GetColumnsInfo(*this);
  return columns.EqualWidthColumns() ? columns.ColumnCount() : static_cast<int32_t>(columns.Columns().size());
}

bool Section::IsHidden() const {
  const ParagraphIndex first = FirstParagraphIndex();
  const ParagraphIndex last = LastParagraphIndex();
  if (last < first) return true;
  const PieceTable& main = *documentModel_->MainPieceTable();
  for (ParagraphIndex p = first; p <= last; ++p) {
    const Paragraph* paragraph = main.Paragraphs()[p];
    for (RunIndex r = paragraph->GetFirstRunIndex(); r <= paragraph->GetLastRunIndex(); ++r)
      if (!main.Runs()[r]->GetHidden()) return false;
  }
  return true;
}

int32_t Section::Shift() const noexcept { return owner_ ? owner_->ShiftOf(index_) : 0; }
ParagraphIndex Section::FirstParagraphIndex() const noexcept { return firstParagraphIndex_ + Shift(); }
ParagraphIndex Section::LastParagraphIndex() const noexcept { return lastParagraphIndex_ + Shift(); }
void Section::SetFirstParagraphIndex(ParagraphIndex value) noexcept { firstParagraphIndex_ = value - Shift(); }
void Section::SetLastParagraphIndex(ParagraphIndex value) noexcept { lastParagraphIndex_ = value - Shift(); }

int32_t SectionCollection::ShiftOf(int32_t index) const noexcept {
  if (!unsettled_) return 0;
  int32_t sum = 0;
  for (size_t i = static_cast<size_t>(index) + 1; i > 0; i &= i - 1) sum += tree_[i];
  return sum;
}

void SectionCollection::ShiftFrom(int32_t index, int32_t delta) {
  if (index >= Count()) return;
  unsettled_ = true;
  for (size_t i = static_cast<size_t>(index) + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

void SectionCollection::Settle() {
  if (!unsettled_) return;
  // Shifts read while the tree is still whole, written afterwards.
  std::vector<int32_t> shifts(sections_.size());
  for (size_t i = 0; i < sections_.size(); ++i) shifts[i] = ShiftOf(static_cast<int32_t>(i));
  for (size_t i = 0; i < sections_.size(); ++i) {
    sections_[i]->firstParagraphIndex_ += shifts[i];
    sections_[i]->lastParagraphIndex_ += shifts[i];
  }
  std::fill(tree_.begin(), tree_.end(), 0);
  unsettled_ = false;
}

void SectionCollection::Adopt(int32_t index) {
  sections_[static_cast<size_t>(index)]->owner_ = this;
  sections_[static_cast<size_t>(index)]->index_ = index;
}

void SectionCollection::Add(std::unique_ptr<Section> section) {
  // Sections come one after another while a document loads, between paragraph insertions: the tree
  // grows by a node, whose value is the sum of the deltas it covers (the new section's own is 0), and
  // the section's stored values are taken back by the shift it starts with.
  const int32_t shift = ShiftOf(Count() - 1);
  sections_.push_back(std::move(section));
  Adopt(Count() - 1);
  if (tree_.empty()) tree_.push_back(0);
  const size_t node = sections_.size();
  const size_t covered = node & (~node + 1);
  tree_.push_back(unsettled_ ? shift - ShiftOf(static_cast<int32_t>(node - covered) - 1) : 0);
  Section& added = *sections_.back();
  added.firstParagraphIndex_ -= shift;
  added.lastParagraphIndex_ -= shift;
}

void SectionCollection::Insert(int32_t index, std::unique_ptr<Section> section) {
  if (index == Count()) return Add(std::move(section));
  Settle();
  sections_.insert(sections_.begin() + index, std::move(section));
  tree_.assign(sections_.size() + 1, 0);
  for (int32_t i = index; i < Count(); ++i) Adopt(i);
}

std::unique_ptr<Section> SectionCollection::Remove(int32_t index) {
  Settle();
  auto it = sections_.begin() + index;
  std::unique_ptr<Section> removed = std::move(*it);
  sections_.erase(it);
  removed->owner_ = nullptr;
  removed->index_ = -1;
  tree_.assign(sections_.size() + 1, 0);
  for (int32_t i = index; i < Count(); ++i) Adopt(i);
  return removed;
}

void SectionCollection::Clear() {
  for (auto& s : sections_) s->owner_ = nullptr;
  sections_.clear();
  tree_.clear();
  unsettled_ = false;
}

SectionIndex SectionCollection::LookupSectionIndexByParagraphIndex(ParagraphIndex paragraphIndex) const noexcept {
  auto it = std::upper_bound(sections_.begin(), sections_.end(), paragraphIndex,
                             [](ParagraphIndex p, const auto& s) { return p < s->FirstParagraphIndex(); });
  if (it == sections_.begin()) return -1;
  --it;
  if (paragraphIndex > (*it)->LastParagraphIndex()) return -1;
  return static_cast<SectionIndex>(it - sections_.begin());
}

void SectionCollection::ParagraphCountChanged(ParagraphIndex paragraphIndex, int32_t delta) {
  // The first section reaching the paragraph holds it or lies after it; those after it move whole.
  auto it = std::partition_point(sections_.begin(), sections_.end(), [&](const auto& s) {
    return s->LastParagraphIndex() < paragraphIndex;
  });
  if (it == sections_.end()) return;
  const auto k = static_cast<int32_t>(it - sections_.begin());
  Section& section = **it;
  if (section.FirstParagraphIndex() > paragraphIndex) return ShiftFrom(k, delta);
  section.SetLastParagraphIndex(section.LastParagraphIndex() + delta);
  ShiftFrom(k + 1, delta);
}

void SectionCollection::ParagraphInserted(ParagraphIndex paragraphIndex) { ParagraphCountChanged(paragraphIndex, 1); }
void SectionCollection::ParagraphRemoved(ParagraphIndex paragraphIndex) { ParagraphCountChanged(paragraphIndex, -1); }

}  // namespace zeda
