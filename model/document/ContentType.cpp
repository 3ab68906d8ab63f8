/*
 * Implements how each content type finds its place in the document model and where its changes are
 * reported. Header and footer stories find their sections by scanning each section's header or
 * footer indexes for one that points back at this object. Notes find themselves by scanning the
 * main text's runs for a reference run that holds their index. A header or footer change becomes a
 * change of the main text over the adjacent sections that share the object, because every page
 * showing it moves; only charset splitting stays on the story's own runs.
 */
#include "model/document/ContentType.h"

#include <algorithm>

#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"

namespace zeda {

// Each content type owns its own piece table, built with the model and this content type.
ContentTypeBase::ContentTypeBase(DocumentModel* documentModel)
    : documentModel_(documentModel), pieceTable_(std::make_unique<PieceTable>(documentModel, this)) {}

ContentTypeBase::~ContentTypeBase() = default;

void ContentTypeBase::ApplyChangesCore(DocumentModelChangeActions actions, RunIndex startRunIndex,
                                       RunIndex endRunIndex) {
  documentModel_->ApplyChangesCore(pieceTable_.get(), actions, startRunIndex, endRunIndex);
}

// This is a linear scan over every section, and each GetIsReferenced call repeats it.
SectionIndex SectionHeaderFooterBase::FindSectionIndex() const {
  const SectionCollection& sections = documentModel_->Sections();
  for (SectionIndex i = 0; i < sections.Count(); ++i)
    if (BelongsTo(*sections[i])) return i;
  return -1;
}

SectionIndex SectionHeaderFooterBase::GetSectionIndex() const {
  if (documentModel_->IsSetContentMode()) return 0;
  // max turns the -1 of an object that no section holds into section 0.
  return std::max(0, FindSectionIndex());
}

Section* SectionHeaderFooterBase::GetSection() const {
  const SectionCollection& sections = documentModel_->Sections();
  const SectionIndex index = GetSectionIndex();
  // GetSectionIndex gives 0 even with no sections, so an empty collection yields null here instead
  // of indexing past the end.
  return index < sections.Count() ? sections[index] : nullptr;
}

void SectionHeaderFooterBase::ApplyChangesCore(DocumentModelChangeActions actions, RunIndex startRunIndex,
                                               RunIndex endRunIndex) {
  // The charset split is reported alone, over the story's own runs, and then cleared from actions
  // so it is not mapped onto the main text.
  constexpr auto kSplit = static_cast<DocumentModelChangeActions>(DocumentModelChangeAction::SplitRunByCharset);
  if (actions & kSplit) documentModel_->ApplyChangesCore(pieceTable_.get(), kSplit, startRunIndex, endRunIndex);
  actions &= ~kSplit;
  const SectionCollection& sections = documentModel_->Sections();
  if (actions == 0 || sections.Count() == 0) return;
  // The clamp keeps the starting section inside the collection.
  SectionIndex first = std::min(GetSectionIndex(), sections.Count() - 1);
  SectionIndex last = first;
  // Widens outward only while adjacent sections hold this object's list index under the same type.
  // Example: with the index held by sections 1, 2 and 3 of five, first starts and stays at 1 and
  // last grows to 3.
  const int32_t own = GetObjectIndex();
  while (first > 0 && GetContainer(*sections[first - 1]).GetIndex(type_) == own) --first;
  while (last + 1 < sections.Count() && GetContainer(*sections[last + 1]).GetIndex(type_) == own) ++last;
  PieceTable* main = documentModel_->MainPieceTable();
  const auto& paragraphs = main->Paragraphs();
  // Both paragraph indexes are clamped to the main paragraph list. An empty list gives -1, and the
  // method returns.
  const ParagraphIndex lastParagraph = std::min(sections[last]->LastParagraphIndex(), paragraphs.Count() - 1);
  const ParagraphIndex firstParagraph = std::min(sections[first]->FirstParagraphIndex(), lastParagraph);
  if (firstParagraph < 0) return;
  // The change covers the first run of the first paragraph through the last run of the last
  // paragraph.
  documentModel_->ApplyChangesCore(main, actions, paragraphs[firstParagraph]->GetFirstRunIndex(),
                                   paragraphs[lastParagraph]->GetLastRunIndex());
}

namespace {
// True only when index lies inside the list and the entry there is item itself. A negative index
// gives false without touching the list.
template <typename List, typename Item>
bool HoldsIndexOf(const List& list, const Item* item, int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(list.size()) &&
         list[static_cast<size_t>(index)].get() == item;
}
}  // namespace

bool SectionHeader::BelongsTo(const Section& section) const {
  const auto& headers = documentModel_->Headers();
  // All three header types are checked, so one header held under different types by different
  // sections belongs to each of them.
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

namespace {
// Finds the object by pointer identity, giving -1 when it is not in the list.
template <typename List, typename Item>
int32_t IndexIn(const List& list, const Item* item) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == item) return static_cast<int32_t>(i);
  return -1;
}

// The first-page caption does not depend on the odd/even setting; Odd and Even fall back to the
// plain caption when the document does not separate them.
std::u16string Caption(HeaderFooterType type, bool oddEven, const char16_t* first, const char16_t* odd,
                       const char16_t* even, const char16_t* plain) {
  switch (type) {
    case HeaderFooterType::First: return first;
    case HeaderFooterType::Odd: return oddEven ? odd : plain;
    case HeaderFooterType::Even: return oddEven ? even : plain;
  }
  // Reached only for a type value outside the three enumerators.
  return plain;
}
}  // namespace

int32_t SectionHeader::GetObjectIndex() const { return IndexIn(documentModel_->Headers(), this); }
int32_t SectionFooter::GetObjectIndex() const { return IndexIn(documentModel_->Footers(), this); }

std::u16string SectionHeader::GetCaption() const {
  return Caption(Type(), documentModel_->DocumentProperties().differentOddAndEvenPages, u"First Page Header",
                 u"Odd Page Header", u"Even Page Header", u"Header");
}
std::u16string SectionFooter::GetCaption() const {
  return Caption(Type(), documentModel_->DocumentProperties().differentOddAndEvenPages, u"First Page Footer",
                 u"Odd Page Footer", u"Even Page Footer", u"Footer");
}

bool NoteContentTypeBase::GetIsReferenced() const {
  const PieceTable* main = documentModel_->MainPieceTable();
  bool found = false;
  // The lambda cannot stop the walk, so after a match the flag only skips the checks on the
  // remaining runs.
  main->Runs().ForEach(0, main->Runs().Count() - 1, [&](RunIndex, TextRunBase* run) {
    if (!found && IsOwnReference(*run)) found = true;
  });
  return found;
}

bool FootNote::IsOwnReference(const TextRunBase& run) const {
  // The kind is tested first, so the cast only runs on note reference runs, and the kind picks
  // which list the index refers to.
  return run.Kind() == RunKind::FootNote &&
         HoldsIndexOf(documentModel_->FootNotes(), this,
                      static_cast<const FootNoteRunBase&>(run).NoteIndex());
}

bool EndNote::IsOwnReference(const TextRunBase& run) const {
  return run.Kind() == RunKind::EndNote &&
         HoldsIndexOf(documentModel_->EndNotes(), this, static_cast<const FootNoteRunBase&>(run).NoteIndex());
}

}  // namespace zeda
