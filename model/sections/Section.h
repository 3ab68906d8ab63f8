// A section of the main piece table: a paragraph range. Page setup, columns, headers and footers
// attach to it.
#pragma once

#include <array>
#include <cstdint>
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

class Section;
class SectionHeaderFooterBase;
class SectionHeader;
class SectionFooter;
class HistoryItem;

// A section's three header (or footer) indices, one per type, into the model's list, with linking to
// the neighbouring sections. Sections holding the same index share the object and its text; a chain of
// sections sharing one index is "linked". Every index change goes through the history.
class SectionHeadersFootersBase {
 public:
  explicit SectionHeadersFootersBase(Section* section) : section_(section) {}
  virtual ~SectionHeadersFootersBase() = default;
  SectionHeadersFootersBase(const SectionHeadersFootersBase&) = delete;
  SectionHeadersFootersBase& operator=(const SectionHeadersFootersBase&) = delete;

  Section& GetSection() const noexcept { return *section_; }
  int32_t GetIndex(HeaderFooterType type) const noexcept { return indices_[static_cast<size_t>(type)]; }
  // Undoable; raises the change of a top margin over the section's text.
  void SetIndex(HeaderFooterType type, int32_t index);
  // Plain storage, for the history and for readers filling a new document.
  void SetIndexCore(HeaderFooterType type, int32_t index) noexcept { indices_[static_cast<size_t>(type)] = index; }
  // The object at the type's index; none at -1.
  SectionHeaderFooterBase* GetObject(HeaderFooterType type) const;
  // Which object a page shows: its section's first page has the First one when the section asks for a
  // different first page, an even page the Even one when the document tells odd and even pages apart,
  // every other page the Odd one.
  HeaderFooterType CalculateActualObjectType(bool firstPageOfSection, bool evenPage) const;
  SectionHeaderFooterBase* CalculateActualObject(bool firstPageOfSection, bool evenPage) const;

  // A new empty object of the type, appended to the model's list and held by this section; its index.
  int32_t Add(HeaderFooterType type);
  // The section no longer holds an object of the type (the object itself stays in the list).
  void Remove(HeaderFooterType type);
  bool CanLinkToPrevious(HeaderFooterType type) const;
  bool IsLinkedToPrevious(HeaderFooterType type) const;
  bool IsLinkedToNext(HeaderFooterType type) const;
  void LinkToPrevious(HeaderFooterType type);
  void LinkToNext(HeaderFooterType type);
  bool ShouldRelinkNextSection(HeaderFooterType type) const;
  bool ShouldRelinkPreviousSection(HeaderFooterType type) const;
  void UnlinkFromPrevious(HeaderFooterType type);
  void UnlinkFromNext(HeaderFooterType type);
  // Takes the other container's three indices as they are, without history.
  void CopyFrom(const SectionHeadersFootersBase& other) noexcept { indices_ = other.indices_; }

  static constexpr int32_t GetInvalidIndex() noexcept { return InvalidHeaderFooterIndex; }
  virtual bool IsHeaders() const noexcept = 0;
  // The same kind of container of another section.
  virtual SectionHeadersFootersBase& GetObjectProvider(Section& section) const = 0;

 protected:
  virtual int32_t ObjectCount() const = 0;
  virtual SectionHeaderFooterBase* ObjectAt(int32_t index) const = 0;
  // Appends a new object (with its first, empty paragraph) to the model's list; its index.
  virtual int32_t CreateEmptyObjectCore(HeaderFooterType type) = 0;
  virtual std::unique_ptr<HistoryItem> CreateHistoryItem(HeaderFooterType type, int32_t oldIndex,
                                                         int32_t newIndex) = 0;

 private:
  // A new object of the type holding a copy of the whole story of the object at `sourceIndex`.
  int32_t CreateCopyOf(HeaderFooterType type, int32_t sourceIndex);
  void ChangeLink(HeaderFooterType type, bool toNext, bool link);

  Section* section_;
  std::array<int32_t, HeaderFooterTypeCount> indices_{InvalidHeaderFooterIndex, InvalidHeaderFooterIndex,
                                                      InvalidHeaderFooterIndex};
};

class SectionHeaders final : public SectionHeadersFootersBase {
 public:
  using SectionHeadersFootersBase::SectionHeadersFootersBase;
  bool IsHeaders() const noexcept override { return true; }
  SectionHeadersFootersBase& GetObjectProvider(Section& section) const override;

 protected:
  int32_t ObjectCount() const override;
  SectionHeaderFooterBase* ObjectAt(int32_t index) const override;
  int32_t CreateEmptyObjectCore(HeaderFooterType type) override;
  std::unique_ptr<HistoryItem> CreateHistoryItem(HeaderFooterType type, int32_t oldIndex, int32_t newIndex) override;
};

class SectionFooters final : public SectionHeadersFootersBase {
 public:
  using SectionHeadersFootersBase::SectionHeadersFootersBase;
  bool IsHeaders() const noexcept override { return false; }
  SectionHeadersFootersBase& GetObjectProvider(Section& section) const override;

 protected:
  int32_t ObjectCount() const override;
  SectionHeaderFooterBase* ObjectAt(int32_t index) const override;
  int32_t CreateEmptyObjectCore(HeaderFooterType type) override;
  std::unique_ptr<HistoryItem> CreateHistoryItem(HeaderFooterType type, int32_t oldIndex, int32_t newIndex) override;
};

class Section {
 public:
  Section(DocumentModel* documentModel, ParagraphIndex first, ParagraphIndex last)
      : documentModel_(documentModel), firstParagraphIndex_(first), lastParagraphIndex_(last) {}
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  DocumentModel* GetDocumentModel() const noexcept { return documentModel_; }
  ParagraphIndex FirstParagraphIndex() const noexcept;
  ParagraphIndex LastParagraphIndex() const noexcept;
  void SetFirstParagraphIndex(ParagraphIndex value) noexcept;
  void SetLastParagraphIndex(ParagraphIndex value) noexcept;
  // The section's place in the model's list; -1 outside it.
  SectionIndex GetIndex() const noexcept { return owner_ ? index_ : -1; }
  Section* GetPrevious() const;
  Section* GetNext() const;

  SectionHeaders& Headers() noexcept { return headers_; }
  const SectionHeaders& Headers() const noexcept { return headers_; }
  SectionFooters& Footers() noexcept { return footers_; }
  const SectionFooters& Footers() const noexcept { return footers_; }

  // Indices into the model's header and footer lists; -1 when the section has none of that type.
  // Plain storage: the containers record their changes.
  int32_t GetInnerHeaderIndex(HeaderFooterType type) const noexcept { return headers_.GetIndex(type); }
  void SetInnerHeaderIndex(HeaderFooterType type, int32_t index) noexcept { headers_.SetIndexCore(type, index); }
  int32_t GetInnerFooterIndex(HeaderFooterType type) const noexcept { return footers_.GetIndex(type); }
  void SetInnerFooterIndex(HeaderFooterType type, int32_t index) noexcept { footers_.SetIndexCore(type, index); }
  int32_t GetInnerFirstPageHeaderIndex() const noexcept { return GetInnerHeaderIndex(HeaderFooterType::First); }
  int32_t GetInnerOddPageHeaderIndex() const noexcept { return GetInnerHeaderIndex(HeaderFooterType::Odd); }
  int32_t GetInnerEvenPageHeaderIndex() const noexcept { return GetInnerHeaderIndex(HeaderFooterType::Even); }
  int32_t GetInnerFirstPageFooterIndex() const noexcept { return GetInnerFooterIndex(HeaderFooterType::First); }
  int32_t GetInnerOddPageFooterIndex() const noexcept { return GetInnerFooterIndex(HeaderFooterType::Odd); }
  int32_t GetInnerEvenPageFooterIndex() const noexcept { return GetInnerFooterIndex(HeaderFooterType::Even); }
  void SetInnerFirstPageHeaderIndex(int32_t index) noexcept { SetInnerHeaderIndex(HeaderFooterType::First, index); }
  void SetInnerOddPageHeaderIndex(int32_t index) noexcept { SetInnerHeaderIndex(HeaderFooterType::Odd, index); }
  void SetInnerEvenPageHeaderIndex(int32_t index) noexcept { SetInnerHeaderIndex(HeaderFooterType::Even, index); }
  void SetInnerFirstPageFooterIndex(int32_t index) noexcept { SetInnerFooterIndex(HeaderFooterType::First, index); }
  void SetInnerOddPageFooterIndex(int32_t index) noexcept { SetInnerFooterIndex(HeaderFooterType::Odd, index); }
  void SetInnerEvenPageFooterIndex(int32_t index) noexcept { SetInnerFooterIndex(HeaderFooterType::Even, index); }
  // The stored objects of each type, whatever the switches say.
  SectionHeader* GetInnerHeader(HeaderFooterType type) const;
  SectionFooter* GetInnerFooter(HeaderFooterType type) const;
  // What the pages show: the First object only with a different first page, the Even one only when
  // the document tells odd and even pages apart (the Odd one otherwise).
  SectionHeader* GetFirstPageHeader() const;
  SectionHeader* GetOddPageHeader() const { return GetInnerHeader(HeaderFooterType::Odd); }
  SectionHeader* GetEvenPageHeader() const;
  SectionFooter* GetFirstPageFooter() const;
  SectionFooter* GetOddPageFooter() const { return GetInnerFooter(HeaderFooterType::Odd); }
  SectionFooter* GetEvenPageFooter() const;
  SectionFooter* GetCorrespondingFooter(const SectionHeader& header) const;
  SectionHeader* GetCorrespondingHeader(const SectionFooter& footer) const;
  // Some stored header or footer holds text.
  bool GetHasNonEmptyHeadersOrFooters() const;
  // The piece tables of the six stored objects, each once, appended when not yet in `list`.
  void AddPieceTables(std::vector<class PieceTable*>& list, bool includeUnreferenced) const;

  // The cache index of a property group's record. Plain storage: the undoable property objects over
  // it record their changes.
  int32_t GetGroupIndex(SectionGroup group) const noexcept { return groupIndices_[static_cast<size_t>(group)]; }
  void SetGroupIndex(SectionGroup group, int32_t index) noexcept { groupIndices_[static_cast<size_t>(group)] = index; }
  // Every group back to its default record, without history.
  void Reset() noexcept;
  // Every group, the header and footer indices and the paragraph range of `other`, without history.
  void CopyFrom(const Section& other) noexcept;
  // Gives this section (of this or another document) the groups of `source` and its headers and
  // footers by content, undoably: where the source is linked to its previous section for a type this
  // section is linked to its own previous one; where the source has an object of its own this one
  // gets a new object holding a copy of its text.
  void CopyPropertiesFrom(const Section& source);
  // A section break at the position of `target`'s main text that ends a section with the
  // properties, headers and footers of this one; the index of that section.
  SectionIndex Copy(DocumentModel& target, DocumentLogPosition position) const;
  // No paragraphs, or only hidden ones.
  bool IsHidden() const;
  // The column count of equal columns, else the length of the column list.
  int32_t GetActualColumnsCount() const;
  // From the general settings group: the first page of the section has its own header and footer.
  bool GetDifferentFirstPage() const;

 private:
  friend class SectionCollection;
  int32_t Shift() const noexcept;

  DocumentModel* documentModel_;
  // Stored values; in a collection they lag by the shifts it has not handed out yet.
  ParagraphIndex firstParagraphIndex_;
  ParagraphIndex lastParagraphIndex_;
  const SectionCollection* owner_ = nullptr;
  int32_t index_ = -1;
  SectionHeaders headers_{this};
  SectionFooters footers_{this};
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
  // Takes the section out of the list with its paragraph range settled.
  std::unique_ptr<Section> Remove(int32_t index);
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
