// History items of the section list and of the header and footer indices of sections.
#pragma once

#include <memory>
#include <vector>

#include "model/core/ChangeActions.h"
#include "model/history/History.h"
#include "model/sections/Section.h"

namespace zeda {

// What a change of the space above or below the text redoes: the header and footer areas move it.
constexpr DocumentModelChangeActions SectionVerticalMarginChangeActions =
    DocumentModelChangeAction::Redraw | DocumentModelChangeAction::ResetPrimaryLayout |
    DocumentModelChangeAction::ResetSecondaryLayout | DocumentModelChangeAction::ResetSelectionLayout |
    DocumentModelChangeAction::ForceResize | DocumentModelChangeAction::ForceResetHorizontalRuler |
    DocumentModelChangeAction::ForceResetVerticalRuler;

// Reports `actions` over the runs of the section's paragraphs in the main text.
void ApplySectionChanges(DocumentModel& model, SectionIndex sectionIndex, DocumentModelChangeActions actions);

class SectionHeaderFooterIndexChangedHistoryItemBase : public HistoryItem {
 public:
  SectionHeaderFooterIndexChangedHistoryItemBase(DocumentModel* model, SectionIndex sectionIndex,
                                                 HeaderFooterType type, int32_t oldIndex, int32_t newIndex);

 protected:
  void RedoCore() override { Apply(newIndex_); }
  void UndoCore() override { Apply(oldIndex_); }
  virtual SectionHeadersFootersBase& Container(Section& section) const = 0;

 private:
  void Apply(int32_t index);
  DocumentModel* model_;
  SectionIndex sectionIndex_;
  HeaderFooterType type_;
  int32_t oldIndex_;
  int32_t newIndex_;
};

class SectionPageHeaderIndexChangedHistoryItem final : public SectionHeaderFooterIndexChangedHistoryItemBase {
 public:
  using SectionHeaderFooterIndexChangedHistoryItemBase::SectionHeaderFooterIndexChangedHistoryItemBase;

 protected:
  SectionHeadersFootersBase& Container(Section& section) const override { return section.Headers(); }
};

class SectionPageFooterIndexChangedHistoryItem final : public SectionHeaderFooterIndexChangedHistoryItemBase {
 public:
  using SectionHeaderFooterIndexChangedHistoryItemBase::SectionHeaderFooterIndexChangedHistoryItemBase;

 protected:
  SectionHeadersFootersBase& Container(Section& section) const override { return section.Footers(); }
};

// The section split after a section mark paragraph was inserted at `paragraphIndex`: the section
// holding it ends there, and a copy of it (its groups and its header and footer indices) takes the
// paragraphs after.
class SectionInsertedHistoryItem final : public HistoryItem {
 public:
  SectionInsertedHistoryItem(DocumentModel* model, ParagraphIndex paragraphIndex);
  // The index of the new section, once executed.
  SectionIndex NewSectionIndex() const noexcept { return newSectionIndex_; }

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  DocumentModel* model_;
  ParagraphIndex paragraphIndex_;
  SectionIndex newSectionIndex_ = -1;
};

// Sections whose marks are being deleted: each one's paragraphs join the section after it, which
// keeps its own properties over the joined range.
class SectionsDeletedHistoryItem final : public HistoryItem {
 public:
  SectionsDeletedHistoryItem(DocumentModel* model, SectionIndex startIndex, int32_t count);

 protected:
  void RedoCore() override;
  void UndoCore() override;

 private:
  DocumentModel* model_;
  SectionIndex startIndex_;
  int32_t count_;
  std::vector<std::unique_ptr<Section>> removed_;  // first to last
};

}  // namespace zeda
