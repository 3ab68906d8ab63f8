// A section of the main piece table: a paragraph range. Page setup, columns, headers and footers
// attach to it.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "model/core/Types.h"

namespace zeda {

class DocumentModel;

// Which pages a header or footer is for. Odd is the primary one: it also serves even pages when the
// document does not tell odd and even pages apart, and first pages without their own.
enum class HeaderFooterType : uint8_t { First, Odd, Even };
constexpr int32_t HeaderFooterTypeCount = 3;
constexpr int32_t InvalidHeaderFooterIndex = -1;

class Section {
 public:
  Section(DocumentModel* documentModel, ParagraphIndex first, ParagraphIndex last)
      : documentModel_(documentModel), firstParagraphIndex_(first), lastParagraphIndex_(last) {}
  DocumentModel* GetDocumentModel() const noexcept { return documentModel_; }
  ParagraphIndex FirstParagraphIndex() const noexcept { return firstParagraphIndex_; }
  ParagraphIndex LastParagraphIndex() const noexcept { return lastParagraphIndex_; }
  void SetFirstParagraphIndex(ParagraphIndex value) noexcept { firstParagraphIndex_ = value; }
  void SetLastParagraphIndex(ParagraphIndex value) noexcept { lastParagraphIndex_ = value; }

  // Indices into the model's header and footer lists; -1 when the section has none of that type.
  // Sections holding the same index share one header and its text.
  int32_t GetInnerHeaderIndex(HeaderFooterType type) const noexcept { return headerIndices_[Slot(type)]; }
  void SetInnerHeaderIndex(HeaderFooterType type, int32_t index) noexcept { headerIndices_[Slot(type)] = index; }
  int32_t GetInnerFooterIndex(HeaderFooterType type) const noexcept { return footerIndices_[Slot(type)]; }
  void SetInnerFooterIndex(HeaderFooterType type, int32_t index) noexcept { footerIndices_[Slot(type)] = index; }
  int32_t GetInnerFirstPageHeaderIndex() const noexcept { return GetInnerHeaderIndex(HeaderFooterType::First); }
  int32_t GetInnerOddPageHeaderIndex() const noexcept { return GetInnerHeaderIndex(HeaderFooterType::Odd); }
  int32_t GetInnerEvenPageHeaderIndex() const noexcept { return GetInnerHeaderIndex(HeaderFooterType::Even); }
  int32_t GetInnerFirstPageFooterIndex() const noexcept { return GetInnerFooterIndex(HeaderFooterType::First); }
  int32_t GetInnerOddPageFooterIndex() const noexcept { return GetInnerFooterIndex(HeaderFooterType::Odd); }
  int32_t GetInnerEvenPageFooterIndex() const noexcept { return GetInnerFooterIndex(HeaderFooterType::Even); }

 private:
  static size_t Slot(HeaderFooterType type) noexcept { return static_cast<size_t>(type); }

  DocumentModel* documentModel_;
  ParagraphIndex firstParagraphIndex_;
  ParagraphIndex lastParagraphIndex_;
  std::array<int32_t, HeaderFooterTypeCount> headerIndices_{InvalidHeaderFooterIndex, InvalidHeaderFooterIndex,
                                                            InvalidHeaderFooterIndex};
  std::array<int32_t, HeaderFooterTypeCount> footerIndices_{InvalidHeaderFooterIndex, InvalidHeaderFooterIndex,
                                                            InvalidHeaderFooterIndex};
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
