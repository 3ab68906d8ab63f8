/*
 * Manages the per-section property groups. Each section stores, for every group (page, margins,
 * columns, general settings, page numbering, line numbering, footnote and endnote), an index into
 * a cache of records held by the document model. A setter changes a property by editing a record
 * through Change and keeping the section's index when nothing differs. SectionGroupOwner ties a
 * group to one section by model pointer, section index and group slot, reads and writes that
 * slot's index, and reports a change to the main piece table over the section's run range.
 * ChangeActionsFor picks the actions from the kind of property changed. Free functions build group
 * objects for a checked section index, read a section's records, reset or copy its indexes, and
 * copy them from another section with each changed group recorded through
 * RecordPropertiesIndexChange.
 */
#include "model/sections/SectionGroups.h"

#include <algorithm>
#include <string>

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/DocumentCache.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {

using Action = DocumentModelChangeAction;

// A full re-layout and redraw that also resets the selection's layout. Every other action set
// below either builds on it or, like PageFlowChange, leaves out the selection layout.
constexpr DocumentModelChangeActions Layout =
    Action::Redraw | Action::ResetPrimaryLayout | Action::ResetSecondaryLayout | Action::ResetSelectionLayout;
// A change of the text width: pages are re-laid out and the horizontal ruler shows new margins.
constexpr DocumentModelChangeActions HorizontalPageChange = Layout | Action::ForceResize |
                                                            Action::ForceResetHorizontalRuler;
// Used for height-related changes: on top of everything HorizontalPageChange does, the vertical
// ruler is forced to reset as well.
constexpr DocumentModelChangeActions PageChange = HorizontalPageChange | Action::ForceResetVerticalRuler;
// Pages are laid out again and redrawn, but nothing is resized, no ruler reset is forced and the
// selection layout is kept.
constexpr DocumentModelChangeActions PageFlowChange =
    Action::Redraw | Action::ResetPrimaryLayout | Action::ResetSecondaryLayout;

// A validator that accepts every value, used where any int32_t is allowed. For example,
// SetTop(-720) goes straight on to Change.
void AcceptAnyValue(int32_t, const char*) noexcept {}

}  // namespace

// Maps a changed property to the work it needs: 0 for settings that do not affect the page,
// HorizontalPageChange for width, side margins and gutter, and PageChange for height, orientation,
// paper kind, top and bottom margins and offsets. Column settings get Layout plus a horizontal
// ruler reset, and flow settings get PageFlowChange.
DocumentModelChangeActions ChangeActionsFor(SectionPropertyChangeType type) noexcept {
  using T = SectionPropertyChangeType;
  switch (type) {
    case T::None:
    case T::GeneralOnlyAllowEditingOfFormFields:
    case T::GeneralFirstPagePaperSource:
    // Returning 0 means a paper-source or form-field change requests no redraw and no layout reset
    // at all.
    case T::GeneralOtherPagePaperSource: return 0;
    case T::PageWidth:
    case T::MarginsLeft:
    case T::MarginsRight:
    case T::MarginsGutter:
    case T::MarginsGutterAlignment: return HorizontalPageChange;
    case T::PageHeight:
    case T::PageLandscape:
    case T::PagePaperKind:
    case T::PageBatchUpdate:
    case T::MarginsTop:
    case T::MarginsBottom:
    case T::MarginsHeaderOffset:
    case T::MarginsFooterOffset:
    case T::MarginsBatchUpdate: return PageChange;
    case T::ColumnsEqualWidthColumns:
    case T::ColumnsSpace:
    case T::ColumnsColumnCount:
    case T::ColumnsColumns:
    // A batch column update is treated like a single column change, with a full layout and a
    // forced horizontal ruler reset.
    case T::ColumnsBatchUpdate: return Layout | Action::ForceResetHorizontalRuler;
    // Only the separator line changes, so the general ResetRuler replaces the forced horizontal
    // ruler reset that the other column properties request.
    case T::ColumnsDrawVerticalSeparator: return Layout | Action::ResetRuler;
    case T::GeneralDifferentFirstPage:
    case T::GeneralTextDirection:
    case T::GeneralStartType:
    case T::GeneralGridType:
    case T::GeneralGridLinePitch:
    case T::GeneralBatchUpdate:
    case T::PageNumbering: return PageFlowChange;
    // Redraw and secondary layout only, with no primary layout reset.
    case T::GeneralVerticalTextAlignment: return Action::Redraw | Action::ResetSecondaryLayout;
    case T::LineNumbering:
    case T::FootNote: return Layout;
  }
  // Reached only for a value outside the enumerators listed above, and it requests no action.
  return 0;
}

// Accepts 0. A page width uses the positive check instead, so a width of 0 throws while a left
// margin of 0 passes. The message carries the value as text and the property name that the setter
// macro passes.
void ValidateNonNegativeSectionValue(int32_t value, const char* propertyName) {
  if (value < 0) throw InvalidPropertyValueException(std::to_string(value), propertyName);
}

void ValidatePositiveSectionValue(int32_t value, const char* propertyName) {
  // Both 0 and negative numbers fail here. For example, SetHeight(0) throws before any record is
  // touched.
  if (value <= 0) throw InvalidPropertyValueException(std::to_string(value), propertyName);
}

// ---- owner --------------------------------------------------------------------------------------

Section& SectionGroupOwner::GetSection() const { return *documentModel_->Sections()[sectionIndex_]; }

// Every group owner reports to the main piece table, because sections divide the main text.
PieceTable* SectionGroupOwner::GetPieceTable() const { return documentModel_->MainPieceTable(); }

// The section keeps one index per group slot, and the group's record is the cache entry at that
// index.
int32_t SectionGroupOwner::GetPropertiesIndex() const { return GetSection().GetGroupIndex(group_); }

void SectionGroupOwner::SetPropertiesIndex(int32_t index) { GetSection().SetGroupIndex(group_, index); }

// Requests actions from the first run of the section's first paragraph to the last run of its last
// paragraph.
void SectionGroupOwner::ApplyChanges(DocumentModelChangeActions actions) {
  const Section& section = GetSection();
  PieceTable* pieceTable = GetPieceTable();
  const ParagraphIndex lastParagraph = pieceTable->Paragraphs().Count() - 1;
  // A section under construction may not cover its paragraphs yet; report what exists.
  const ParagraphIndex first = std::clamp(section.FirstParagraphIndex(), 0, lastParagraph);
  // Clamping last to no less than first keeps the range in order. With first at 5, a reported last
  // of 3 becomes 5..5. With 10 paragraphs, a reported last of 12 becomes 9.
  const ParagraphIndex last = std::clamp(section.LastParagraphIndex(), first, lastParagraph);
  pieceTable->ApplyChangesCore(actions, pieceTable->Paragraphs()[first]->GetFirstRunIndex(),
                               pieceTable->Paragraphs()[last]->GetLastRunIndex());
}

// ---- traits -------------------------------------------------------------------------------------

#define ZEDA_SECTION_GROUP_TRAITS(TraitsName, CacheName)                                             \
  const TraitsName::Formatting& TraitsName::GetCachedItem(DocumentModel& model, int32_t index) {      \
    return model.Cache().CacheName()[index];                                                           \
  }                                                                                                    \
  int32_t TraitsName::GetItemIndex(DocumentModel& model, const Formatting& formatting) {              \
    return model.Cache().CacheName().GetItemIndex(formatting);                                         \
  }
// Each traits type gets two lookups in its own cache: from an index to a record, and from a record
// to its index.
ZEDA_SECTION_GROUP_TRAITS(SectionPageTraits, PageInfoCache)
ZEDA_SECTION_GROUP_TRAITS(SectionMarginsTraits, MarginsInfoCache)
ZEDA_SECTION_GROUP_TRAITS(SectionColumnsTraits, ColumnsInfoCache)
ZEDA_SECTION_GROUP_TRAITS(SectionGeneralSettingsTraits, GeneralSectionInfoCache)
ZEDA_SECTION_GROUP_TRAITS(SectionPageNumberingTraits, PageNumberingInfoCache)
ZEDA_SECTION_GROUP_TRAITS(SectionLineNumberingTraits, LineNumberingInfoCache)
ZEDA_SECTION_GROUP_TRAITS(SectionFootNoteTraits, FootNoteInfoCache)
#undef ZEDA_SECTION_GROUP_TRAITS

// ---- setters ------------------------------------------------------------------------------------

// Validates before anything is cloned, and leaves the index alone when the value is already there.
#define ZEDA_SECTION_SETTER(Group, Name, Param, Validate, ChangeKind)                           \
  void Group::Set##Name(Param value) {                                                           \
    Validate(value, #Name);                                                                      \
    Change(                                                                                      \
        [&](Formatting& f) {                                                                     \
          if (f.Name() == value) return false;                                                   \
          f.Set##Name(value);                                                                    \
          return true;                                                                           \
        },                                                                                       \
        KindOf(SectionPropertyChangeType::ChangeKind));                                          \
  }
#define ZEDA_NO_CHECK(value, name)

ZEDA_SECTION_SETTER(SectionPage, Width, int32_t, ValidatePositiveSectionValue, PageWidth)
ZEDA_SECTION_SETTER(SectionPage, Height, int32_t, ValidatePositiveSectionValue, PageHeight)
ZEDA_SECTION_SETTER(SectionPage, Landscape, bool, ZEDA_NO_CHECK, PageLandscape)
ZEDA_SECTION_SETTER(SectionPage, PaperKind, zeda::PaperKind, ZEDA_NO_CHECK, PagePaperKind)

ZEDA_SECTION_SETTER(SectionMargins, Left, int32_t, ValidateNonNegativeSectionValue, MarginsLeft)
ZEDA_SECTION_SETTER(SectionMargins, Right, int32_t, ValidateNonNegativeSectionValue, MarginsRight)
ZEDA_SECTION_SETTER(SectionMargins, Top, int32_t, AcceptAnyValue, MarginsTop)
ZEDA_SECTION_SETTER(SectionMargins, Bottom, int32_t, AcceptAnyValue, MarginsBottom)
ZEDA_SECTION_SETTER(SectionMargins, Gutter, int32_t, ValidateNonNegativeSectionValue, MarginsGutter)
ZEDA_SECTION_SETTER(SectionMargins, GutterAlignment, SectionGutterAlignment, ZEDA_NO_CHECK, MarginsGutterAlignment)
ZEDA_SECTION_SETTER(SectionMargins, HeaderOffset, int32_t, ValidateNonNegativeSectionValue, MarginsHeaderOffset)
ZEDA_SECTION_SETTER(SectionMargins, FooterOffset, int32_t, ValidateNonNegativeSectionValue, MarginsFooterOffset)

ZEDA_SECTION_SETTER(SectionColumns, ColumnCount, int32_t, AcceptAnyValue, ColumnsColumnCount)
ZEDA_SECTION_SETTER(SectionColumns, EqualWidthColumns, bool, ZEDA_NO_CHECK, ColumnsEqualWidthColumns)
ZEDA_SECTION_SETTER(SectionColumns, Space, int32_t, ValidateNonNegativeSectionValue, ColumnsSpace)
ZEDA_SECTION_SETTER(SectionColumns, DrawVerticalSeparator, bool, ZEDA_NO_CHECK, ColumnsDrawVerticalSeparator)
ZEDA_SECTION_SETTER(SectionColumns, Columns, const std::vector<ColumnInfo>&, ZEDA_NO_CHECK, ColumnsColumns)

ZEDA_SECTION_SETTER(SectionGeneralSettings, DifferentFirstPage, bool, ZEDA_NO_CHECK, GeneralDifferentFirstPage)
ZEDA_SECTION_SETTER(SectionGeneralSettings, FirstPagePaperSource, int32_t, AcceptAnyValue, GeneralFirstPagePaperSource)
ZEDA_SECTION_SETTER(SectionGeneralSettings, OtherPagePaperSource, int32_t, AcceptAnyValue, GeneralOtherPagePaperSource)
ZEDA_SECTION_SETTER(SectionGeneralSettings, OnlyAllowEditingOfFormFields, bool, ZEDA_NO_CHECK,
                    GeneralOnlyAllowEditingOfFormFields)
ZEDA_SECTION_SETTER(SectionGeneralSettings, StartType, SectionStartType, ZEDA_NO_CHECK, GeneralStartType)
ZEDA_SECTION_SETTER(SectionGeneralSettings, TextDirection, zeda::TextDirection, ZEDA_NO_CHECK, GeneralTextDirection)
ZEDA_SECTION_SETTER(SectionGeneralSettings, VerticalTextAlignment, VerticalAlignment, ZEDA_NO_CHECK,
                    GeneralVerticalTextAlignment)
ZEDA_SECTION_SETTER(SectionGeneralSettings, GridType, DocumentGridType, ZEDA_NO_CHECK, GeneralGridType)
ZEDA_SECTION_SETTER(SectionGeneralSettings, GridLinePitch, int32_t, ValidateNonNegativeSectionValue, GeneralGridLinePitch)

ZEDA_SECTION_SETTER(SectionPageNumbering, ChapterSeparator, char16_t, ZEDA_NO_CHECK, PageNumbering)
ZEDA_SECTION_SETTER(SectionPageNumbering, ChapterHeaderStyle, int32_t, ValidateNonNegativeSectionValue, PageNumbering)
ZEDA_SECTION_SETTER(SectionPageNumbering, NumberingFormat, zeda::NumberingFormat, ZEDA_NO_CHECK, PageNumbering)
ZEDA_SECTION_SETTER(SectionPageNumbering, FirstPageNumber, int32_t, AcceptAnyValue, PageNumbering)

ZEDA_SECTION_SETTER(SectionLineNumbering, Distance, int32_t, ValidateNonNegativeSectionValue, LineNumbering)
ZEDA_SECTION_SETTER(SectionLineNumbering, NumberingRestartType, LineNumberingRestart, ZEDA_NO_CHECK, LineNumbering)
ZEDA_SECTION_SETTER(SectionLineNumbering, StartingLineNumber, int32_t, ValidateNonNegativeSectionValue, LineNumbering)
ZEDA_SECTION_SETTER(SectionLineNumbering, Step, int32_t, ValidateNonNegativeSectionValue, LineNumbering)

ZEDA_SECTION_SETTER(SectionFootNote, Position, FootNotePosition, ZEDA_NO_CHECK, FootNote)
ZEDA_SECTION_SETTER(SectionFootNote, NumberingFormat, zeda::NumberingFormat, ZEDA_NO_CHECK, FootNote)
ZEDA_SECTION_SETTER(SectionFootNote, NumberingRestartType, LineNumberingRestart, ZEDA_NO_CHECK, FootNote)
ZEDA_SECTION_SETTER(SectionFootNote, StartingNumber, int32_t, ValidateNonNegativeSectionValue, FootNote)
ZEDA_SECTION_SETTER(SectionFootNote, CustomMark, const std::u16string&, ZEDA_NO_CHECK, FootNote)

#undef ZEDA_NO_CHECK
#undef ZEDA_SECTION_SETTER

void SectionPage::ValidatePaperKind() {
  // Lets the record adjust itself to its paper kind. If nothing differs afterwards, the section
  // keeps its index. Otherwise the change is reported as PageBatchUpdate, which maps to
  // PageChange.
  Change(
      [](Formatting& f) {
        // A copy taken before the call, so the comparison below can tell whether ValidatePaperKind
        // altered any field.
        const PageInfo before = f;
        f.ValidatePaperKind();
        // Returning false leaves the index alone, the same way the generated setters skip a value
        // that is already set.
        return !(f == before);
      },
      SectionPropertyChangeType::PageBatchUpdate);
}

// Written by hand rather than by the setter macro, because switching continuation off can also set
// a second field in the same change.
void SectionPageNumbering::SetContinueNumbering(bool value) {
  Change(
      [&](Formatting& f) {
        if (f.ContinueNumbering() == value) return false;
        f.SetContinueNumbering(value);
        // Turning continuation off while no first page number is set starts numbering at 1. For
        // example, true to false with FirstPageNumberNotSet gives first page 1, while an already
        // set 5 stays 5.
        if (!value && f.FirstPageNumber() == FirstPageNumberNotSet) f.SetFirstPageNumber(1);
        return true;
      },
      KindOf(SectionPropertyChangeType::PageNumbering));
}

// Points the group back at its default record. Footnotes and endnotes share one cache, so the
// owner's slot decides which default applies.
void SectionFootNote::Reset() {
  // Expects an owner of type SectionGroupOwner, which is the kind OwnerOf creates for every group
  // object in this file.
  const auto& owner = static_cast<const SectionGroupOwner&>(Owner());
  ChangeIndex(owner.Group() == SectionGroup::EndNote ? FootNoteInfoCache::DefaultEndNoteItemIndex
                                                     : FootNoteInfoCache::DefaultFootNoteItemIndex,
              SectionPropertyChangeType::FootNote);
}

// ---- access -------------------------------------------------------------------------------------

namespace {

// Checks the index before building the owner, so a group object always starts on an existing
// section. A negative or past-the-end index throws ArgumentOutOfRangeException.
std::unique_ptr<IPropertiesOwner> OwnerOf(DocumentModel& model, SectionIndex sectionIndex, SectionGroup group) {
  if (sectionIndex < 0 || sectionIndex >= model.Sections().Count())
    throw ArgumentOutOfRangeException("sectionIndex");
  return std::make_unique<SectionGroupOwner>(&model, sectionIndex, group);
}

// Records are read from the cache of the section's own document model, not from a model passed in
// by the caller.
const DocumentCache& CacheOf(const Section& section) { return section.GetDocumentModel()->Cache(); }

}  // namespace

// Each getter wraps a new owner for one slot. Setters called on the returned object change that
// section of the model through it.
SectionPage GetSectionPage(DocumentModel& model, SectionIndex sectionIndex) {
  return SectionPage(OwnerOf(model, sectionIndex, SectionGroup::Page));
}
SectionMargins GetSectionMargins(DocumentModel& model, SectionIndex sectionIndex) {
  return SectionMargins(OwnerOf(model, sectionIndex, SectionGroup::Margins));
}
SectionColumns GetSectionColumns(DocumentModel& model, SectionIndex sectionIndex) {
  return SectionColumns(OwnerOf(model, sectionIndex, SectionGroup::Columns));
}
SectionGeneralSettings GetSectionGeneralSettings(DocumentModel& model, SectionIndex sectionIndex) {
  return SectionGeneralSettings(OwnerOf(model, sectionIndex, SectionGroup::General));
}
SectionPageNumbering GetSectionPageNumbering(DocumentModel& model, SectionIndex sectionIndex) {
  return SectionPageNumbering(OwnerOf(model, sectionIndex, SectionGroup::PageNumbering));
}
SectionLineNumbering GetSectionLineNumbering(DocumentModel& model, SectionIndex sectionIndex) {
  return SectionLineNumbering(OwnerOf(model, sectionIndex, SectionGroup::LineNumbering));
}
SectionFootNote GetSectionFootNote(DocumentModel& model, SectionIndex sectionIndex) {
  return SectionFootNote(OwnerOf(model, sectionIndex, SectionGroup::FootNote));
}
// The endnote group reuses the SectionFootNote type with the EndNote slot, so its records come
// from the footnote cache.
SectionFootNote GetSectionEndNote(DocumentModel& model, SectionIndex sectionIndex) {
  return SectionFootNote(OwnerOf(model, sectionIndex, SectionGroup::EndNote));
}

// Reads by the section's stored index without creating an owner. The returned reference points
// into the model's cache.
const PageInfo& GetPageInfo(const Section& section) {
  return CacheOf(section).PageInfoCache()[section.GetGroupIndex(SectionGroup::Page)];
}
const MarginsInfo& GetMarginsInfo(const Section& section) {
  return CacheOf(section).MarginsInfoCache()[section.GetGroupIndex(SectionGroup::Margins)];
}
const ColumnsInfo& GetColumnsInfo(const Section& section) {
  return CacheOf(section).ColumnsInfoCache()[section.GetGroupIndex(SectionGroup::Columns)];
}
const GeneralSectionInfo& GetGeneralSectionInfo(const Section& section) {
  return CacheOf(section).GeneralSectionInfoCache()[section.GetGroupIndex(SectionGroup::General)];
}
const PageNumberingInfo& GetPageNumberingInfo(const Section& section) {
  return CacheOf(section).PageNumberingInfoCache()[section.GetGroupIndex(SectionGroup::PageNumbering)];
}
const LineNumberingInfo& GetLineNumberingInfo(const Section& section) {
  return CacheOf(section).LineNumberingInfoCache()[section.GetGroupIndex(SectionGroup::LineNumbering)];
}
const FootNoteInfo& GetFootNoteInfo(const Section& section) {
  return CacheOf(section).FootNoteInfoCache()[section.GetGroupIndex(SectionGroup::FootNote)];
}
const FootNoteInfo& GetEndNoteInfo(const Section& section) {
  return CacheOf(section).FootNoteInfoCache()[section.GetGroupIndex(SectionGroup::EndNote)];
}

// Puts every slot on the cache's first record, except the endnote slot, which gets the endnote
// default. No change actions are applied here.
void ResetSectionGroups(DocumentModel& model, SectionIndex sectionIndex) {
  if (sectionIndex < 0 || sectionIndex >= model.Sections().Count()) throw ArgumentOutOfRangeException("sectionIndex");
  Section& section = *model.Sections()[sectionIndex];
  // Walks the slots by number, from 0 up to but not including SectionGroupCount, converting each
  // to SectionGroup.
  for (int32_t group = 0; group < SectionGroupCount; ++group) {
    const auto slot = static_cast<SectionGroup>(group);
    section.SetGroupIndex(slot, slot == SectionGroup::EndNote ? FootNoteInfoCache::DefaultEndNoteItemIndex : 0);
  }
}

// Makes target use the same records as source, and each of the two sections may belong to a
// different model.
void CopySectionGroups(const Section& source, Section& target) {
  // Within one model both sections share the same caches, so the indexes are copied as they are.
  if (source.GetDocumentModel() == target.GetDocumentModel()) {
    for (int32_t group = 0; group < SectionGroupCount; ++group) {
      const auto slot = static_cast<SectionGroup>(group);
      target.SetGroupIndex(slot, source.GetGroupIndex(slot));
    }
    return;
  }
  // Across models an index has no meaning in the target, so each record is looked up by value in
  // the target's caches. The footnote and endnote records both go to the footnote cache.
  DocumentCache& cache = target.GetDocumentModel()->Cache();
  target.SetGroupIndex(SectionGroup::Page, cache.PageInfoCache().GetItemIndex(GetPageInfo(source)));
  target.SetGroupIndex(SectionGroup::Margins, cache.MarginsInfoCache().GetItemIndex(GetMarginsInfo(source)));
  target.SetGroupIndex(SectionGroup::Columns, cache.ColumnsInfoCache().GetItemIndex(GetColumnsInfo(source)));
  target.SetGroupIndex(SectionGroup::General,
                       cache.GeneralSectionInfoCache().GetItemIndex(GetGeneralSectionInfo(source)));
  target.SetGroupIndex(SectionGroup::PageNumbering,
                       cache.PageNumberingInfoCache().GetItemIndex(GetPageNumberingInfo(source)));
  target.SetGroupIndex(SectionGroup::LineNumbering,
                       cache.LineNumberingInfoCache().GetItemIndex(GetLineNumberingInfo(source)));
  target.SetGroupIndex(SectionGroup::FootNote, cache.FootNoteInfoCache().GetItemIndex(GetFootNoteInfo(source)));
  target.SetGroupIndex(SectionGroup::EndNote, cache.FootNoteInfoCache().GetItemIndex(GetEndNoteInfo(source)));
}

// Brings one section of target onto the records of source. Only the groups that differ are
// changed, each through its own owner and with its batch change type.
void CopySectionGroupsUndoable(const Section& source, DocumentModel& target, SectionIndex targetIndex) {
  if (targetIndex < 0 || targetIndex >= target.Sections().Count()) throw ArgumentOutOfRangeException("sectionIndex");
  Section& section = *target.Sections()[targetIndex];
  // The target's records, found (or added) in its caches by a detached section.
  Section wanted(&target, 0, 0);
  // CopySectionGroups fills the detached section without touching the real target, so the loop
  // below can compare each slot and record only the differences.
  CopySectionGroups(source, wanted);
  // Indexed by the slot number used in the loop, so the entries must follow SectionGroup's order.
  // Both note slots map to FootNote.
  static constexpr SectionPropertyChangeType kBatch[SectionGroupCount] = {
      SectionPropertyChangeType::PageBatchUpdate,    SectionPropertyChangeType::MarginsBatchUpdate,
      SectionPropertyChangeType::ColumnsBatchUpdate, SectionPropertyChangeType::GeneralBatchUpdate,
      SectionPropertyChangeType::PageNumbering,      SectionPropertyChangeType::LineNumbering,
      SectionPropertyChangeType::FootNote,           SectionPropertyChangeType::FootNote};
  for (int32_t group = 0; group < SectionGroupCount; ++group) {
    const auto slot = static_cast<SectionGroup>(group);
    // Slots that already hold the wanted record are skipped, so copying identical settings records
    // nothing and resets no layout.
    if (section.GetGroupIndex(slot) == wanted.GetGroupIndex(slot)) continue;
    SectionGroupOwner owner(&target, targetIndex, slot);
    // For example, a margins slot that differs goes through RecordPropertiesIndexChange with
    // MarginsBatchUpdate, and ChangeActionsFor turns that into PageChange.
    RecordPropertiesIndexChange(owner, wanted.GetGroupIndex(slot), ChangeActionsFor(kBatch[group]));
  }
}

}  // namespace zeda
