// A section of the main piece table: a paragraph range. Page setup, columns, headers and footers
// attach to it.
#pragma once

#include <memory>
#include <vector>

#include "model/core/Types.h"

namespace zeda {

class DocumentModel;

class Section {
 public:
  Section(DocumentModel* documentModel, ParagraphIndex first, ParagraphIndex last)
      : documentModel_(documentModel), firstParagraphIndex_(first), lastParagraphIndex_(last) {}
  DocumentModel* GetDocumentModel() const noexcept { return documentModel_; }
  ParagraphIndex FirstParagraphIndex() const noexcept { return firstParagraphIndex_; }
  ParagraphIndex LastParagraphIndex() const noexcept { return lastParagraphIndex_; }
  void SetFirstParagraphIndex(ParagraphIndex value) noexcept { firstParagraphIndex_ = value; }
  void SetLastParagraphIndex(ParagraphIndex value) noexcept { lastParagraphIndex_ = value; }

 private:
  DocumentModel* documentModel_;
  ParagraphIndex firstParagraphIndex_;
  ParagraphIndex lastParagraphIndex_;
};

class SectionCollection {
 public:
  int32_t Count() const noexcept { return static_cast<int32_t>(sections_.size()); }
  Section* operator[](int32_t index) const { return sections_.at(static_cast<size_t>(index)).get(); }
  Section* First() const { return sections_.front().get(); }
  Section* Last() const { return sections_.back().get(); }
  void Add(std::unique_ptr<Section> section) { sections_.push_back(std::move(section)); }
  void Insert(int32_t index, std::unique_ptr<Section> section) {
    sections_.insert(sections_.begin() + index, std::move(section));
  }
  void Clear() { sections_.clear(); }
  // The section holding the paragraph (binary search), or -1.
  SectionIndex LookupSectionIndexByParagraphIndex(ParagraphIndex paragraphIndex) const noexcept;
  // Paragraph bookkeeping of the main piece table.
  void ParagraphInserted(ParagraphIndex paragraphIndex);
  void ParagraphRemoved(ParagraphIndex paragraphIndex);

 private:
  std::vector<std::unique_ptr<Section>> sections_;
};

}  // namespace zeda
