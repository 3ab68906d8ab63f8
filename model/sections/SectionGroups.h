// The undoable property objects over a section's groups. A section stores only the cache index of
// each group's record; these objects are the way to change one: a setter validates, clones the
// record, interns the clone and records the index change, which reports the layout work the change
// needs over the runs of the section's paragraphs. They are cheap locators, made where needed:
//
//   SectionMargins margins = GetSectionMargins(model, sectionIndex);
//   margins.BeginUpdate(); margins.SetLeft(1440); margins.SetRight(1440); margins.EndUpdate();
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/core/ChangeActions.h"
#include "model/core/Types.h"
#include "model/formatting/PropertyObjects.h"
#include "model/sections/Section.h"
#include "model/sections/SectionInfos.h"

namespace zeda {

class DocumentModel;

// What a section property change is, for the actions it requires.
enum class SectionPropertyChangeType : uint8_t {
  None,
  PageWidth,
  PageHeight,
  PageLandscape,
  PagePaperKind,
  PageBatchUpdate,
  MarginsLeft,
  MarginsRight,
  MarginsGutter,
  MarginsGutterAlignment,
  MarginsTop,
  MarginsBottom,
  MarginsHeaderOffset,
  MarginsFooterOffset,
  MarginsBatchUpdate,
  ColumnsEqualWidthColumns,
  ColumnsSpace,
  ColumnsColumnCount,
  ColumnsColumns,
  ColumnsDrawVerticalSeparator,
  ColumnsBatchUpdate,
  GeneralDifferentFirstPage,
  GeneralTextDirection,
  GeneralStartType,
  GeneralVerticalTextAlignment,
  GeneralOnlyAllowEditingOfFormFields,
  GeneralFirstPagePaperSource,
  GeneralOtherPagePaperSource,
  GeneralGridType,
  GeneralGridLinePitch,
  GeneralBatchUpdate,
  PageNumbering,
  LineNumbering,
  FootNote,
};

DocumentModelChangeActions ChangeActionsFor(SectionPropertyChangeType type) noexcept;

// A section's group slot: the index lives in the section, the change concerns the runs of its
// paragraphs in the main piece table. Located by section index, as an undo finds it.
class SectionGroupOwner final : public IPropertiesOwner {
 public:
  SectionGroupOwner(DocumentModel* documentModel, SectionIndex sectionIndex, SectionGroup group) noexcept
      : documentModel_(documentModel), sectionIndex_(sectionIndex), group_(group) {}
  DocumentModel* GetDocumentModel() const override { return documentModel_; }
  PieceTable* GetPieceTable() const override;
  int32_t GetPropertiesIndex() const override;
  void SetPropertiesIndex(int32_t index) override;
  void ApplyChanges(DocumentModelChangeActions actions) override;
  std::unique_ptr<IPropertiesOwner> Clone() const override {
    return std::make_unique<SectionGroupOwner>(documentModel_, sectionIndex_, group_);
  }
  SectionIndex GetSectionIndex() const noexcept { return sectionIndex_; }
  SectionGroup Group() const noexcept { return group_; }

 private:
  Section& GetSection() const;

  DocumentModel* documentModel_;
  SectionIndex sectionIndex_;
  SectionGroup group_;
};

// One traits type per record kind; footnotes and endnotes share theirs.
#define ZEDA_SECTION_GROUP_TRAITS(TraitsName, Info, Batch)                               \
  struct TraitsName {                                                                      \
    using Formatting = Info;                                                               \
    using ChangeType = SectionPropertyChangeType;                                          \
    static constexpr ChangeType BatchChange = SectionPropertyChangeType::Batch;            \
    static const Formatting& GetCachedItem(DocumentModel& model, int32_t index);           \
    static Formatting GetItem(DocumentModel& model, int32_t index) { return GetCachedItem(model, index); } \
    static int32_t GetItemIndex(DocumentModel& model, const Formatting& formatting);      \
    static bool Allowed(const DocumentModel&) { return true; }                             \
  };
ZEDA_SECTION_GROUP_TRAITS(SectionPageTraits, PageInfo, PageBatchUpdate)
ZEDA_SECTION_GROUP_TRAITS(SectionMarginsTraits, MarginsInfo, MarginsBatchUpdate)
ZEDA_SECTION_GROUP_TRAITS(SectionColumnsTraits, ColumnsInfo, ColumnsBatchUpdate)
ZEDA_SECTION_GROUP_TRAITS(SectionGeneralSettingsTraits, GeneralSectionInfo, GeneralBatchUpdate)
ZEDA_SECTION_GROUP_TRAITS(SectionPageNumberingTraits, PageNumberingInfo, PageNumbering)
ZEDA_SECTION_GROUP_TRAITS(SectionLineNumberingTraits, LineNumberingInfo, LineNumbering)
ZEDA_SECTION_GROUP_TRAITS(SectionFootNoteTraits, FootNoteInfo, FootNote)
#undef ZEDA_SECTION_GROUP_TRAITS

template <typename Traits>
class SectionGroupProperties : public IndexBasedProperties<Traits> {
 public:
  using InfoType = typename Traits::Formatting;
  explicit SectionGroupProperties(std::unique_ptr<IPropertiesOwner> owner)
      : IndexBasedProperties<Traits>(std::move(owner)) {}

  // The record in the cache, or the pending one inside an update.
  const InfoType& Info() const {
    if (const InfoType* pending = this->Pending()) return *pending;
    return Traits::GetCachedItem(this->Model(), this->Index());
  }

 protected:
  // A batch reports its group's batch actions, whichever properties it touched, rather than the
  // union of theirs: a dialog's batch redoes the same work however many fields it changed.
  SectionPropertyChangeType KindOf(SectionPropertyChangeType single) const noexcept {
    return this->IsUpdateLocked() ? Traits::BatchChange : single;
  }
};

class SectionPage : public SectionGroupProperties<SectionPageTraits> {
 public:
  using SectionGroupProperties::SectionGroupProperties;
  int32_t GetWidth() const { return Info().Width(); }
  void SetWidth(int32_t value);
  int32_t GetHeight() const { return Info().Height(); }
  void SetHeight(int32_t value);
  bool GetLandscape() const { return Info().Landscape(); }
  void SetLandscape(bool value);
  zeda::PaperKind GetPaperKind() const { return Info().PaperKind(); }
  void SetPaperKind(zeda::PaperKind value);
  // What the readers run on every section they read; see PageInfo::ValidatePaperKind.
  void ValidatePaperKind();
};

class SectionMargins : public SectionGroupProperties<SectionMarginsTraits> {
 public:
  using SectionGroupProperties::SectionGroupProperties;
  int32_t GetLeft() const { return Info().Left(); }
  void SetLeft(int32_t value);
  int32_t GetRight() const { return Info().Right(); }
  void SetRight(int32_t value);
  // Top and bottom may be negative: the text then starts at the margin even when the header is
  // taller.
  int32_t GetTop() const { return Info().Top(); }
  void SetTop(int32_t value);
  int32_t GetBottom() const { return Info().Bottom(); }
  void SetBottom(int32_t value);
  int32_t GetGutter() const { return Info().Gutter(); }
  void SetGutter(int32_t value);
  SectionGutterAlignment GetGutterAlignment() const { return Info().GutterAlignment(); }
  void SetGutterAlignment(SectionGutterAlignment value);
  int32_t GetHeaderOffset() const { return Info().HeaderOffset(); }
  void SetHeaderOffset(int32_t value);
  int32_t GetFooterOffset() const { return Info().FooterOffset(); }
  void SetFooterOffset(int32_t value);
};

class SectionColumns : public SectionGroupProperties<SectionColumnsTraits> {
 public:
  using SectionGroupProperties::SectionGroupProperties;
  int32_t GetColumnCount() const { return Info().ColumnCount(); }
  void SetColumnCount(int32_t value);
  bool GetEqualWidthColumns() const { return Info().EqualWidthColumns(); }
  void SetEqualWidthColumns(bool value);
  int32_t GetSpace() const { return Info().Space(); }
  void SetSpace(int32_t value);
  bool GetDrawVerticalSeparator() const { return Info().DrawVerticalSeparator(); }
  void SetDrawVerticalSeparator(bool value);
  const std::vector<ColumnInfo>& GetColumns() const { return Info().Columns(); }
  void SetColumns(const std::vector<ColumnInfo>& value);
};

class SectionGeneralSettings : public SectionGroupProperties<SectionGeneralSettingsTraits> {
 public:
  using SectionGroupProperties::SectionGroupProperties;
  bool GetDifferentFirstPage() const { return Info().DifferentFirstPage(); }
  void SetDifferentFirstPage(bool value);
  int32_t GetFirstPagePaperSource() const { return Info().FirstPagePaperSource(); }
  void SetFirstPagePaperSource(int32_t value);
  int32_t GetOtherPagePaperSource() const { return Info().OtherPagePaperSource(); }
  void SetOtherPagePaperSource(int32_t value);
  bool GetOnlyAllowEditingOfFormFields() const { return Info().OnlyAllowEditingOfFormFields(); }
  void SetOnlyAllowEditingOfFormFields(bool value);
  SectionStartType GetStartType() const { return Info().StartType(); }
  void SetStartType(SectionStartType value);
  zeda::TextDirection GetTextDirection() const { return Info().TextDirection(); }
  void SetTextDirection(zeda::TextDirection value);
  VerticalAlignment GetVerticalTextAlignment() const { return Info().VerticalTextAlignment(); }
  void SetVerticalTextAlignment(VerticalAlignment value);
  DocumentGridType GetGridType() const { return Info().GridType(); }
  void SetGridType(DocumentGridType value);
  int32_t GetGridLinePitch() const { return Info().GridLinePitch(); }
  void SetGridLinePitch(int32_t value);
};

class SectionPageNumbering : public SectionGroupProperties<SectionPageNumberingTraits> {
 public:
  using SectionGroupProperties::SectionGroupProperties;
  char16_t GetChapterSeparator() const { return Info().ChapterSeparator(); }
  void SetChapterSeparator(char16_t value);
  int32_t GetChapterHeaderStyle() const { return Info().ChapterHeaderStyle(); }
  void SetChapterHeaderStyle(int32_t value);
  zeda::NumberingFormat GetNumberingFormat() const { return Info().NumberingFormat(); }
  void SetNumberingFormat(zeda::NumberingFormat value);
  int32_t GetFirstPageNumber() const { return Info().FirstPageNumber(); }
  void SetFirstPageNumber(int32_t value);
  bool GetContinueNumbering() const { return Info().ContinueNumbering(); }
  // A section that restarts its numbering without a number given starts at 1.
  void SetContinueNumbering(bool value);
};

class SectionLineNumbering : public SectionGroupProperties<SectionLineNumberingTraits> {
 public:
  using SectionGroupProperties::SectionGroupProperties;
  int32_t GetDistance() const { return Info().Distance(); }
  void SetDistance(int32_t value);
  LineNumberingRestart GetNumberingRestartType() const { return Info().NumberingRestartType(); }
  void SetNumberingRestartType(LineNumberingRestart value);
  int32_t GetStartingLineNumber() const { return Info().StartingLineNumber(); }
  void SetStartingLineNumber(int32_t value);
  int32_t GetStep() const { return Info().Step(); }
  void SetStep(int32_t value);
};

// Footnote or endnote options, by the owner's group.
class SectionFootNote : public SectionGroupProperties<SectionFootNoteTraits> {
 public:
  using SectionGroupProperties::SectionGroupProperties;
  FootNotePosition GetPosition() const { return Info().Position(); }
  void SetPosition(FootNotePosition value);
  zeda::NumberingFormat GetNumberingFormat() const { return Info().NumberingFormat(); }
  void SetNumberingFormat(zeda::NumberingFormat value);
  LineNumberingRestart GetNumberingRestartType() const { return Info().NumberingRestartType(); }
  void SetNumberingRestartType(LineNumberingRestart value);
  int32_t GetStartingNumber() const { return Info().StartingNumber(); }
  void SetStartingNumber(int32_t value);
  const std::u16string& GetCustomMark() const { return Info().CustomMark(); }
  void SetCustomMark(const std::u16string& value);
  // Back to the default of its kind: endnotes have their own.
  void Reset();
};

// The groups of section `sectionIndex` of the model's section list (an argument error naming
// "sectionIndex" when there is none).
SectionPage GetSectionPage(DocumentModel& model, SectionIndex sectionIndex);
SectionMargins GetSectionMargins(DocumentModel& model, SectionIndex sectionIndex);
SectionColumns GetSectionColumns(DocumentModel& model, SectionIndex sectionIndex);
SectionGeneralSettings GetSectionGeneralSettings(DocumentModel& model, SectionIndex sectionIndex);
SectionPageNumbering GetSectionPageNumbering(DocumentModel& model, SectionIndex sectionIndex);
SectionLineNumbering GetSectionLineNumbering(DocumentModel& model, SectionIndex sectionIndex);
SectionFootNote GetSectionFootNote(DocumentModel& model, SectionIndex sectionIndex);
SectionFootNote GetSectionEndNote(DocumentModel& model, SectionIndex sectionIndex);

// Read-only views of a section's records, for the layout and the writers, which need no history.
const PageInfo& GetPageInfo(const Section& section);
const MarginsInfo& GetMarginsInfo(const Section& section);
const ColumnsInfo& GetColumnsInfo(const Section& section);
const GeneralSectionInfo& GetGeneralSectionInfo(const Section& section);
const PageNumberingInfo& GetPageNumberingInfo(const Section& section);
const LineNumberingInfo& GetLineNumberingInfo(const Section& section);
const FootNoteInfo& GetFootNoteInfo(const Section& section);
const FootNoteInfo& GetEndNoteInfo(const Section& section);

// Every group of the section back on its default record, without history (a section being built).
void ResetSectionGroups(DocumentModel& model, SectionIndex sectionIndex);

// Gives `target` the records of every group of `source`, without history (a section being built
// from another one). Within one model the indices are shared; into another model the records are
// interned in its caches, whose indices differ.
void CopySectionGroups(const Section& source, Section& target);
// The same through the history, for the section at `targetIndex` of the target model's list.
void CopySectionGroupsUndoable(const Section& source, DocumentModel& target, SectionIndex targetIndex);

// The value checks of the setters, shared with the operations that take the same values. Each
// raises InvalidPropertyValueException naming `propertyName`.
void ValidateNonNegativeSectionValue(int32_t value, const char* propertyName);
void ValidatePositiveSectionValue(int32_t value, const char* propertyName);

}  // namespace zeda
