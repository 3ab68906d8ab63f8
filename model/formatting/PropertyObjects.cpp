#include "model/formatting/PropertyObjects.h"

#include "model/formatting/DocumentCache.h"
#include "model/document/DocumentModel.h"
#include "model/history/FormattingHistoryItems.h"
#include "model/text/PieceTable.h"

namespace zeda {

void RecordPropertiesIndexChange(IPropertiesOwner& owner, int32_t newIndex, DocumentModelChangeActions actions) {
  DocumentModel& model = *owner.GetDocumentModel();
  DocumentModelUpdateScope update(model);
  model.History().Execute(std::make_unique<IndexChangedHistoryItem>(owner.GetPieceTable(), owner.Clone(),
                                                                    owner.GetPropertiesIndex(), newIndex, actions));
}

// ---- traits -------------------------------------------------------------------------------------

CharacterFormattingBase CharacterPropertiesTraits::GetItem(DocumentModel& model, int32_t index) {
  return model.Cache().CharacterFormattingCache().GetItem(index);
}
int32_t CharacterPropertiesTraits::GetItemIndex(DocumentModel& model, const Formatting& formatting) {
  return model.Cache().CharacterFormattingCache().GetItemIndex(formatting);
}
bool CharacterPropertiesTraits::Allowed(const DocumentModel& model) {
  return IsCapabilityAllowed(model.DocumentCapabilities().characterFormatting);
}

ParagraphFormattingBase ParagraphPropertiesTraits::GetItem(DocumentModel& model, int32_t index) {
  return model.Cache().ParagraphFormattingCache().GetItem(index);
}
int32_t ParagraphPropertiesTraits::GetItemIndex(DocumentModel& model, const Formatting& formatting) {
  return model.Cache().ParagraphFormattingCache().GetItemIndex(formatting);
}
bool ParagraphPropertiesTraits::Allowed(const DocumentModel& model) {
  return IsCapabilityAllowed(model.DocumentCapabilities().paragraphFormatting);
}

TabFormattingInfo TabPropertiesTraits::GetItem(DocumentModel& model, int32_t index) {
  return model.Cache().TabFormattingInfoCache()[index];
}
int32_t TabPropertiesTraits::GetItemIndex(DocumentModel& model, const Formatting& formatting) {
  return model.Cache().TabFormattingInfoCache().GetItemIndex(formatting);
}
bool TabPropertiesTraits::Allowed(const DocumentModel& model) {
  return IsCapabilityAllowed(model.DocumentCapabilities().paragraphTabs);
}

// ---- property objects ---------------------------------------------------------------------------

const CharacterFormattingInfo& CharacterProperties::Info() const {
  if (const Formatting* pending = Pending()) return pending->Info();
  return Model().Cache().CharacterFormattingCache().GetInfo(Index());
}

CharacterFormattingOptions CharacterProperties::Options() const {
  if (const Formatting* pending = Pending()) return pending->Options();
  return Model().Cache().CharacterFormattingCache().GetOptions(Index());
}

void CharacterProperties::ResetUse(CharacterFormattingOptions mask) {
  Change(
      [&](Formatting& f) {
        const uint16_t kept = static_cast<uint16_t>(f.Options().value & ~mask.value);
        if (kept == f.Options().value) return false;
        f.SetOptions({kept});
        return true;
      },
      CharacterFormattingChangeType::BatchUpdate);
}

const ParagraphFormattingInfo& ParagraphProperties::Info() const {
  if (const Formatting* pending = Pending()) return pending->Info();
  return Model().Cache().ParagraphFormattingCache().GetInfo(Index());
}

ParagraphFormattingOptions ParagraphProperties::Options() const {
  if (const Formatting* pending = Pending()) return pending->Options();
  return Model().Cache().ParagraphFormattingCache().GetOptions(Index());
}

void ParagraphProperties::ResetUse(ParagraphFormattingOptions mask) {
  Change(
      [&](Formatting& f) {
        const uint32_t kept = f.Options().value & ~mask.value;
        if (kept == f.Options().value) return false;
        f.SetOptions({kept});
        return true;
      },
      ParagraphFormattingChangeType::BatchUpdate);
}

void ParagraphProperties::Merge(const ParagraphProperties& source) {
  const ParagraphFormattingInfo sourceInfo = source.Info();
  const ParagraphFormattingOptions sourceOptions = source.Options();
  Change(
      [&](Formatting& f) {
        MergedParagraphProperties merged{f.Info(), f.Options()};
        merged.Merge(sourceInfo, sourceOptions);
        if (merged.options == f.Options()) return false;
        f = Formatting(merged.info, merged.options);
        return true;
      },
      ParagraphFormattingChangeType::BatchUpdate);
}

const TabFormattingInfo& TabProperties::GetTabs() const {
  if (const Formatting* pending = Pending()) return *pending;
  return Model().Cache().TabFormattingInfoCache()[Index()];
}

void TabProperties::SetTabs(const TabFormattingInfo& tabs) {
  Change(
      [&](Formatting& f) {
        if (f == tabs) return false;
        f = tabs;
        return true;
      },
      ParagraphFormattingChangeType::Other);
}

void TabProperties::AddTab(const TabInfo& tab) {
  Change(
      [&](Formatting& f) {
        const int32_t at = f.FindByPosition(tab.Position());
        if (at >= 0 && f[at] == tab) return false;
        f.Add(tab);
        return true;
      },
      ParagraphFormattingChangeType::Other);
}

void TabProperties::RemoveTab(int32_t position) {
  Change(
      [&](Formatting& f) {
        if (f.FindByPosition(position) < 0) return false;
        f.Remove(position);
        return true;
      },
      ParagraphFormattingChangeType::Other);
}

// ---- owners -------------------------------------------------------------------------------------

DocumentModel* RunCharacterPropertiesOwner::GetDocumentModel() const { return pieceTable_->GetDocumentModel(); }

int32_t RunCharacterPropertiesOwner::GetPropertiesIndex() const {
  return pieceTable_->Runs().At(runIndex_)->CharacterPropertiesIndex();
}

void RunCharacterPropertiesOwner::SetPropertiesIndex(int32_t index) {
  TextRunBase* run = pieceTable_->Runs().At(runIndex_);
  run->SetCharacterPropertiesIndex(index);
}

void RunCharacterPropertiesOwner::ApplyChanges(DocumentModelChangeActions actions) {
  pieceTable_->ApplyChangesCore(actions, runIndex_, runIndex_);
}

DocumentModel* ParagraphPropertiesOwner::GetDocumentModel() const { return pieceTable_->GetDocumentModel(); }

int32_t ParagraphPropertiesOwner::GetPropertiesIndex() const {
  const Paragraph* paragraph = pieceTable_->Paragraphs()[paragraphIndex_];
  return slot_ == Slot::Tabs ? paragraph->TabsIndex() : paragraph->ParagraphPropertiesIndex();
}

void ParagraphPropertiesOwner::SetPropertiesIndex(int32_t index) {
  Paragraph* paragraph = pieceTable_->Paragraphs()[paragraphIndex_];
  if (slot_ == Slot::Tabs) {
    paragraph->SetTabsIndex(index);
  } else {
    paragraph->SetParagraphPropertiesIndex(index);
  }
}

void ParagraphPropertiesOwner::ApplyChanges(DocumentModelChangeActions actions) {
  const Paragraph* paragraph = pieceTable_->Paragraphs()[paragraphIndex_];
  pieceTable_->ApplyChangesCore(actions, paragraph->GetFirstRunIndex(), paragraph->GetLastRunIndex());
}

}  // namespace zeda
