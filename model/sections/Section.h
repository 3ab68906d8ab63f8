// A section of the main piece table: a paragraph range. Page setup, columns, headers and footers
// attach to it.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "model/core/Types.h"

namespace zeda {

class DocumentModel;
class SectionCollection;

// Which pages a header or footer is for. Odd is the primary one: it also serves even pages when the
// document does not tell odd and even pages apart, and first pages without their own.
enum class HeaderFooterType : uint8_t { First, Odd, Even };
constexpr int32_t HeaderFooterTypeCount = 3;
constexpr int32_t InvalidHeaderFooterIndex = -1;

// The seven property groups of a section (footnote options twice, for footnotes and endnotes). Each
// is an index into the document cache of its records.
enum class SectionGroup : uint8_t { Page, Margins, Columns, General, PageNumbering, LineNumbering, FootNote, EndNote };
constexpr int32_t SectionGroupCount = 8;
// The endnote options start on the endnote default, the second record of the note cache.
constexpr int32_t DefaultEndNoteInfoIndex = 1;

class Section {
 public:
  Section(DocumentModel* documentModel, ParagraphIndex first, ParagraphIndex last)
      : documentModel_(documentModel), firstParagraphIndex_(first), lastParagraphIndex_(last) {}

  DocumentModel* GetDocumentModel() const noexcept { return documentModel_; }
  ParagraphIndex FirstParagraphIndex() const noexcept;
  ParagraphIndex LastParagraphIndex() const noexcept;
  void SetFirstParagraphIndex(ParagraphIndex value) noexcept;
  void SetLastParagraphIndex(ParagraphIndex value) noexcept;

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

  // The cache index of a property group's record. Plain storage: the undoable property objects over
  // it record their changes.
  int32_t GetGroupIndex(SectionGroup group) const noexcept { return groupIndices_[static_cast<size_t>(group)]; }
  void SetGroupIndex(SectionGroup group, int32_t index) noexcept { groupIndices_[static_cast<size_t>(group)] = index; }

 private:
  friend class SectionCollection;
  int32_t Shift() const noexcept;
  static size_t Slot(HeaderFooterType type) noexcept { return static_cast<size_t>(type); }

  DocumentModel* documentModel_;
  // Stored values; in a collection they lag by the shifts it has not handed out yet.
  ParagraphIndex firstParagraphIndex_;
  ParagraphIndex lastParagraphIndex_;
  const SectionCollection* owner_ = nullptr;
  int32_t index_ = -1;
  std::array<int32_t, HeaderFooterTypeCount> headerIndices_{InvalidHeaderFooterIndex, InvalidHeaderFooterIndex,
                                                            InvalidHeaderFooterIndex};
  std::array<int32_t, HeaderFooterTypeCount> footerIndices_{InvalidHeaderFooterIndex, InvalidHeaderFooterIndex,
                                                            InvalidHeaderFooterIndex};
  std::array<int32_t, SectionGroupCount> groupIndices_{0, 0, 0, 0, 0, 0, 0, DefaultEndNoteInfoIndex};
};

// Sections kept in document order, without overlaps. A paragraph inserted or removed moves every
// section after it; the move is recorded once in a Fenwick tree of pending shifts instead of being
// written into each of them, so that typing Enter costs O(log² sections), not O(sections).
class SectionCollection {
 public:
  SectionCollection() = default;
  SectionCollection(const SectionCollection&) = delete;
  SectionCollection& operator=(const SectionCollection&) = delete;

  int32_t Count() const noexcept { return static_cast<int32_t>(sections_.size()); }
  Section* operator[](int32_t index) const { return sections_.at(static_cast<size_t>(index)).get(); }
  Section* First() const { return sections_.front().get(); }
  Section* Last() const { return sections_.back().get(); }
  void Add(std::unique_ptr<Section> section);
  void Insert(int32_t index, std::unique_ptr<Section> section);
  void Clear();

  // The section holding the paragraph (binary search), or -1.
  SectionIndex LookupSectionIndexByParagraphIndex(ParagraphIndex paragraphIndex) const noexcept;
  // Paragraph bookkeeping of the main piece table.
  void ParagraphInserted(ParagraphIndex paragraphIndex);
  void ParagraphRemoved(ParagraphIndex paragraphIndex);

  // The pending shift of section `index`: the sum of the tree's entries up to it.
  int32_t ShiftOf(int32_t index) const noexcept;

 private:
  void ParagraphCountChanged(ParagraphIndex paragraphIndex, int32_t delta);
  // Adds `delta` to every section from `index` on.
  void ShiftFrom(int32_t index, int32_t delta);
  // Writes the pending shifts into the sections and empties the tree.
  void Settle();
  void Adopt(int32_t index);

  std::vector<std::unique_ptr<Section>> sections_;
  std::vector<int32_t> tree_;  // 1-based Fenwick tree over the sections' shift deltas
  bool unsettled_ = false;
};

}  // namespace zeda
