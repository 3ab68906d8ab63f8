#include "model/document/ContentType.h"

#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"

namespace zeda {

ContentTypeBase::ContentTypeBase(DocumentModel* documentModel)
    : documentModel_(documentModel), pieceTable_(std::make_unique<PieceTable>(documentModel, this)) {}

ContentTypeBase::~ContentTypeBase() = default;

SectionIndex SectionHeaderFooterBase::GetSectionIndex() const {
  // While loading, sections are still being built; everything belongs to the first one.
  if (documentModel_->IsSetContentMode()) return documentModel_->Sections().Count() > 0 ? 0 : -1;
  const SectionCollection& sections = documentModel_->Sections();
  for (SectionIndex i = 0; i < sections.Count(); ++i)
    if (BelongsTo(*sections[i])) return i;
  return -1;
}

namespace {
template <typename List, typename Item>
bool HoldsIndexOf(const List& list, const Item* item, int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(list.size()) &&
         list[static_cast<size_t>(index)].get() == item;
}
}  // namespace

bool SectionHeader::BelongsTo(const Section& section) const {
  const auto& headers = documentModel_->Headers();
  for (auto type : {HeaderFooterType::First, HeaderFooterType::Odd, HeaderFooterType::Even})
    if (HoldsIndexOf(headers, this, section.GetInnerHeaderIndex(type))) return true;
  return false;
}

bool SectionFooter::BelongsTo(const Section& section) const {
  const auto& footers = documentModel_->Footers();
  for (auto type : {HeaderFooterType::First, HeaderFooterType::Odd, HeaderFooterType::Even})
    if (HoldsIndexOf(footers, this, section.GetInnerFooterIndex(type))) return true;
  return false;
}

bool NoteContentTypeBase::GetIsReferenced() const {
  const PieceTable* main = documentModel_->MainPieceTable();
  bool found = false;
  main->Runs().ForEach(0, main->Runs().Count() - 1, [&](RunIndex, TextRunBase* run) {
    if (!found && IsOwnReference(*run)) found = true;
  });
  return found;
}

bool FootNote::IsOwnReference(const TextRunBase& run) const {
  return run.Kind() == RunKind::FootNote &&
         HoldsIndexOf(documentModel_->FootNotes(), this,
                      static_cast<const FootNoteRunBase&>(run).NoteIndex());
}

bool EndNote::IsOwnReference(const TextRunBase& run) const {
  return run.Kind() == RunKind::EndNote &&
         HoldsIndexOf(documentModel_->EndNotes(), this, static_cast<const FootNoteRunBase&>(run).NoteIndex());
}

}  // namespace zeda
