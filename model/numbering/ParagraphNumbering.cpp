// The numbering side of paragraphs, piece tables and the document model.
#include <algorithm>

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/DocumentCache.h"
#include "model/history/HistoryItems.h"
#include "model/numbering/NumberingListCounters.h"
#include "model/numbering/NumberingListHelper.h"
#include "model/numbering/NumberingLists.h"
#include "model/styles/Styles.h"
#include "model/text/PieceTable.h"

namespace zeda {

// ---- paragraphs ------------------------------------------------------------------------------------

void Paragraph::OnNumberingChanged() noexcept {
  mergedParagraphFormattingCacheIndex_ = -1;
  if (IsInTree()) pieceTable_->InvalidateNumberingFrom(GetIndex());
}

int32_t Paragraph::GetNumberingListIndex() const {
  if (numberingListIndex_ >= 0 || numberingListIndex_ == NumberingListIndexNoNumberingList) return numberingListIndex_;
  // A style that switches numbering off hides the list of the style it is based on.
  for (const ParagraphStyle* style = GetParagraphStyle(); style; style = style->Parent()) {
    const int32_t index = style->NumberingListIndex();
    if (index >= 0 || index == NumberingListIndexNoNumberingList) return index;
  }
  return NumberingListIndexListIndexNotSetting;
}

int32_t Paragraph::GetListLevelIndex() const {
  if (numberingListIndex_ >= 0) return listLevelIndex_;
  for (const ParagraphStyle* style = GetParagraphStyle(); style; style = style->Parent()) {
    if (style->NumberingListIndex() >= 0) return style->ListLevelIndex();
    if (style->NumberingListIndex() == NumberingListIndexNoNumberingList) break;
  }
  return 0;
}

namespace {
const NumberingList* ListOf(const Paragraph& paragraph, const DocumentModel& model) {
  const int32_t index = paragraph.GetNumberingListIndex();
  const auto& lists = model.NumberingLists();
  return index >= 0 && index < static_cast<int32_t>(lists.size()) ? lists[static_cast<size_t>(index)].get() : nullptr;
}
int32_t LevelOf(const Paragraph& paragraph) { return std::clamp(paragraph.GetListLevelIndex(), 0, ListLevelCount - 1); }
}  // namespace

bool Paragraph::IsInList() const {
  const DocumentModel& model = *pieceTable_->GetDocumentModel();
  const NumberingList* list = ListOf(*this, model);
  return list && GetListLevelInfo(model, list->Level(LevelOf(*this))).Format() != NumberingFormat::None;
}

std::u16string Paragraph::GetNumberingListText() const {
  if (!IsInList()) return {};
  const DocumentModel& model = *pieceTable_->GetDocumentModel();
  return FormatNumberingListText(model, *ListOf(*this, model),
                                 pieceTable_->NumberingCache().GetRangeListCounters(*pieceTable_, GetIndex()));
}

std::u16string Paragraph::GetListLevelSeparator() const {
  if (!IsInList()) return {};
  const DocumentModel& model = *pieceTable_->GetDocumentModel();
  const char16_t separator = GetListLevelInfo(model, ListOf(*this, model)->Level(LevelOf(*this))).Separator();
  return separator == 0 ? std::u16string() : std::u16string(1, separator);
}

CharacterFormattingInfo Paragraph::GetNumerationCharacterProperties() const {
  const DocumentModel& model = *pieceTable_->GetDocumentModel();
  const MergedCharacterProperties mark = pieceTable_->Runs()[GetLastRunIndex()]->GetMergedCharacterProperties();
  if (!IsInList()) return mark.info;
  const IListLevel& level = ListOf(*this, model)->Level(LevelOf(*this));
  const auto& cache = model.Cache().CharacterFormattingCache();
  const int32_t own = level.Records().characterPropertiesIndex;
  MergedCharacterProperties merged;
  merged.Merge(cache.GetInfo(own), cache.GetOptions(own));
  CharacterFormattingOptions taken = mark.options;
  taken.Set(CharacterFormattingOption::UseFontUnderlineType, false);
  if (IsBulletLevel(model, level)) {
    taken.Set(CharacterFormattingOption::UseFontBold, false);
    taken.Set(CharacterFormattingOption::UseFontItalic, false);
  }
  // What the level leaves open comes from the mark, and what neither sets stays the default.
  CharacterFormattingInfo fromMark = mark.info;
  if (!taken.Has(CharacterFormattingOption::UseFontUnderlineType))
    fromMark.SetFontUnderlineType(CharacterFormattingInfo().GetFontUnderlineType());
  if (!taken.Has(CharacterFormattingOption::UseFontBold)) fromMark.SetFontBold(CharacterFormattingInfo().GetFontBold());
  if (!taken.Has(CharacterFormattingOption::UseFontItalic)) fromMark.SetFontItalic(CharacterFormattingInfo().GetFontItalic());
  merged.Merge(fromMark, {CharacterFormattingOptions::RootMask});
  return merged.info;
}

// ---- piece tables ----------------------------------------------------------------------------------

std::vector<int32_t> PieceTable::GetRangeListCounters(ParagraphIndex paragraphIndex) {
  if (paragraphIndex < 0 || paragraphIndex >= paragraphs_.Count()) throw ArgumentOutOfRangeException("paragraphIndex");
  return numberingCache_->GetRangeListCounters(*this, paragraphIndex);
}

void PieceTable::AddNumberingListToParagraph(ParagraphIndex paragraphIndex, int32_t numberingListIndex,
                                             int32_t levelIndex) {
  if (paragraphIndex < 0 || paragraphIndex >= paragraphs_.Count()) throw ArgumentOutOfRangeException("paragraphIndex");
  if (numberingListIndex < 0 || numberingListIndex >= static_cast<int32_t>(documentModel_->NumberingLists().size()))
    throw InvalidPropertyValueException(std::to_string(numberingListIndex), "numberingListIndex");
  if (levelIndex < 0 || levelIndex >= ListLevelCount)
    throw InvalidPropertyValueException(std::to_string(levelIndex), "levelIndex");
  Paragraph::FormattingState state = paragraphs_[paragraphIndex]->GetFormattingState();
  if (state.numberingListIndex == numberingListIndex && state.listLevelIndex == levelIndex) return;
  state.numberingListIndex = numberingListIndex;
  state.listLevelIndex = levelIndex;
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<ParagraphFormattingStateHistoryItem>(this, paragraphIndex, state));
}

void PieceTable::RemoveNumberingFromParagraph(ParagraphIndex paragraphIndex) {
  if (paragraphIndex < 0 || paragraphIndex >= paragraphs_.Count()) throw ArgumentOutOfRangeException("paragraphIndex");
  Paragraph* paragraph = paragraphs_[paragraphIndex];
  if (!paragraph->IsInList()) throw InvalidPropertyValueException("Paragraph " + std::to_string(paragraphIndex), "paragraph");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  Paragraph::FormattingState state = paragraph->GetFormattingState();
  if (state.numberingListIndex < 0) {
    // The list comes from the style: the paragraph keeps where it stands and hides the list.
    const int32_t leftIndent = GetMergedParagraphFormatting(paragraphIndex).GetLeftIndent();
    GetParagraphProperties(paragraphIndex).SetLeftIndent(leftIndent);
    state = paragraph->GetFormattingState();
    state.numberingListIndex = NumberingListIndexNoNumberingList;
  } else {
    state.numberingListIndex = NumberingListIndexListIndexNotSetting;
  }
  state.listLevelIndex = 0;
  documentModel_->History().Execute(std::make_unique<ParagraphFormattingStateHistoryItem>(this, paragraphIndex, state));
}

void PieceTable::DeleteNumerationFromParagraph(ParagraphIndex paragraphIndex) {
  if (paragraphIndex < 0 || paragraphIndex >= paragraphs_.Count()) throw ArgumentOutOfRangeException("paragraphIndex");
  if (!paragraphs_[paragraphIndex]->IsInList())
    throw InvalidPropertyValueException("Paragraph " + std::to_string(paragraphIndex), "paragraph");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  const int32_t leftIndent = GetMergedParagraphFormatting(paragraphIndex).GetLeftIndent();
  GetParagraphProperties(paragraphIndex).SetLeftIndent(leftIndent);
  RemoveNumberingFromParagraph(paragraphIndex);
}

void PieceTable::DeleteNumerationFromParagraphAndChangeParagraphStyle(ParagraphIndex paragraphIndex,
                                                                     int32_t styleIndex) {
  if (paragraphIndex < 0 || paragraphIndex >= paragraphs_.Count()) throw ArgumentOutOfRangeException("paragraphIndex");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  const Paragraph* paragraph = paragraphs_[paragraphIndex];
  for (RunIndex r = paragraph->GetFirstRunIndex(); r <= paragraph->GetLastRunIndex(); ++r)
    GetRunCharacterProperties(r).Reset();
  SetParagraphStyleIndex(paragraphIndex, styleIndex);
  if (paragraphs_[paragraphIndex]->IsInList()) RemoveNumberingFromParagraph(paragraphIndex);
  if (paragraphs_[paragraphIndex]->GetOwnNumberingListIndex() == NumberingListIndexNoNumberingList) {
    Paragraph::FormattingState state = paragraphs_[paragraphIndex]->GetFormattingState();
    state.numberingListIndex = NumberingListIndexListIndexNotSetting;
    documentModel_->History().Execute(std::make_unique<ParagraphFormattingStateHistoryItem>(this, paragraphIndex, state));
    ParagraphFormattingOptions mask;
    mask.value = static_cast<uint32_t>(ParagraphFormattingOption::UseLeftIndent) |
                 static_cast<uint32_t>(ParagraphFormattingOption::UseFirstLineIndent);
    GetParagraphProperties(paragraphIndex).ResetUse(mask);
  }
}

bool PieceTable::ShouldExportNumbering(ParagraphIndex paragraphIndex) const {
  // A paragraph that hides its style's list still has that list to write.
  const Paragraph* paragraph = paragraphs_[paragraphIndex];
  int32_t index = paragraph->GetNumberingListIndex();
  if (index == NumberingListIndexNoNumberingList)
    for (const ParagraphStyle* style = paragraph->GetParagraphStyle(); style && index < 0; style = style->Parent())
      index = style->NumberingListIndex();
  const auto& lists = documentModel_->NumberingLists();
  if (index < 0 || index >= static_cast<int32_t>(lists.size())) return false;
  const NumberingList* list = lists[static_cast<size_t>(index)].get();
  const auto& capabilities = documentModel_->DocumentCapabilities();
  switch (NumberingListHelper::GetListType(*documentModel_, list->GetAbstractNumberingList())) {
    case NumberingType::Bullet: return IsCapabilityAllowed(capabilities.numberingBulleted);
    case NumberingType::Simple: return IsCapabilityAllowed(capabilities.numberingSimple);
    case NumberingType::MultiLevel: return IsCapabilityAllowed(capabilities.numberingMultiLevel);
  }
  return false;
}

// ---- the document model ----------------------------------------------------------------------------

namespace {
// Appending a list, undone by taking it off the end again (lists are only ever appended).
template <typename List>
class ListAddedHistoryItem final : public HistoryItem {
 public:
  ListAddedHistoryItem(DocumentModel* model, std::vector<std::unique_ptr<List>>& lists, std::unique_ptr<List> list)
      : HistoryItem(model->MainPieceTable()), model_(model), lists_(lists), list_(std::move(list)) {}
  int32_t Index() const noexcept { return index_; }

 protected:
  void RedoCore() override {
    index_ = static_cast<int32_t>(lists_.size());
    lists_.push_back(std::move(list_));
    model_->OnNumberingListsChanged();
  }
  void UndoCore() override {
    list_ = std::move(lists_.back());
    lists_.pop_back();
    model_->OnNumberingListsChanged();
  }

 private:
  DocumentModel* model_;
  std::vector<std::unique_ptr<List>>& lists_;
  std::unique_ptr<List> list_;
  int32_t index_ = -1;
};
}  // namespace

int32_t DocumentModel::AddAbstractNumberingList(std::unique_ptr<AbstractNumberingList> list) {
  abstractNumberingLists_.push_back(std::move(list));
  return static_cast<int32_t>(abstractNumberingLists_.size()) - 1;
}

int32_t DocumentModel::AddNumberingList(std::unique_ptr<NumberingList> list) {
  numberingLists_.push_back(std::move(list));
  return static_cast<int32_t>(numberingLists_.size()) - 1;
}

int32_t DocumentModel::AddAbstractNumberingListUsingHistory(std::unique_ptr<AbstractNumberingList> list) {
  DocumentModelUpdateScope update(*this);
  return History()
      .Execute(std::make_unique<ListAddedHistoryItem<AbstractNumberingList>>(this, abstractNumberingLists_, std::move(list)))
      ->Index();
}

int32_t DocumentModel::AddNumberingListUsingHistory(std::unique_ptr<NumberingList> list) {
  DocumentModelUpdateScope update(*this);
  return History()
      .Execute(std::make_unique<ListAddedHistoryItem<NumberingList>>(this, numberingLists_, std::move(list)))
      ->Index();
}

void DocumentModel::OnNumberingListsChanged() {
  for (PieceTable* table : GetPieceTables(true)) table->NumberingCache().Clear();
  ResetMergedFormattingCaches();
}

}  // namespace zeda
