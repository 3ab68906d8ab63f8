// A paragraph: a run range in its piece table ending in a paragraph mark. Its index, run range and log
// position are stored relative to its node in the paragraph tree, so they shift in O(log n).
#pragma once

#include <cstdint>

#include "model/core/Types.h"
#include "platform/SmallObjectArena.h"

namespace zeda {

class PieceTable;
class IndexedTreeNodeLeafLevel;
class ParagraphStyle;
class ParagraphFormattingInfo;
class TabFormattingInfo;
struct MergedParagraphProperties;
class ParagraphCollection;
class TableCell;

// Marks a paragraph that takes its list from its style (own numbering list index).
constexpr int32_t NumberingListIndexListIndexNotSetting = -1;
// Marks a paragraph explicitly taken out of the list its style would give it.
constexpr int32_t NumberingListIndexNoNumberingList = -2;

class ParagraphBase : public platform::PooledObject {
 public:
  explicit ParagraphBase(PieceTable* pieceTable) : pieceTable_(pieceTable) {}
  virtual ~ParagraphBase() = default;
  ParagraphBase(const ParagraphBase&) = delete;
  ParagraphBase& operator=(const ParagraphBase&) = delete;

  PieceTable* GetPieceTable() const noexcept { return pieceTable_; }
  // Characters including the paragraph mark.
  int32_t Length() const noexcept { return length_; }
  void SetLength(int32_t value) noexcept { length_ = value; }

 protected:
  int32_t length_ = 0;
  PieceTable* pieceTable_;
};

class Paragraph : public ParagraphBase {
 public:
  using ParagraphBase::ParagraphBase;

  // Absolute values, summed over the tree path. A paragraph outside any tree has log position -1;
  // asking it for a run index is an internal error.
  ParagraphIndex GetIndex() const;
  RunIndex GetFirstRunIndex() const;
  RunIndex GetLastRunIndex() const;
  DocumentLogPosition GetLogPosition() const noexcept;
  // Position of the paragraph mark.
  DocumentLogPosition GetEndLogPosition() const noexcept { return GetLogPosition() + length_ - 1; }
  bool IsInTree() const noexcept { return parent_ != nullptr; }

  int32_t ParagraphPropertiesIndex() const noexcept { return paragraphPropertiesIndex_; }
  void SetParagraphPropertiesIndex(int32_t value) noexcept { paragraphPropertiesIndex_ = value; }
  int32_t ParagraphStyleIndex() const noexcept { return paragraphStyleIndex_; }
  void SetParagraphStyleIndex(int32_t value) noexcept { paragraphStyleIndex_ = value; }
  int32_t MergedParagraphFormattingCacheIndex() const noexcept { return mergedParagraphFormattingCacheIndex_; }
  void SetMergedParagraphFormattingCacheIndex(int32_t value) noexcept { mergedParagraphFormattingCacheIndex_ = value; }
  int32_t GetListLevelIndex() const noexcept { return listLevelIndex_; }
  void SetListLevelIndex(int32_t value) noexcept { listLevelIndex_ = value; }
  int32_t GetOwnNumberingListIndex() const noexcept { return numberingListIndex_; }
  void SetOwnNumberingListIndex(int32_t value) noexcept { numberingListIndex_ = value; }
  bool IsInList() const noexcept { return numberingListIndex_ >= 0; }
  int32_t TabsIndex() const noexcept { return tabsIndex_; }
  void SetTabsIndex(int32_t value) noexcept { tabsIndex_ = value; }

  // The table cell holding the paragraph; none outside tables.
  TableCell* GetCell() const noexcept { return cell_; }
  void SetCell(TableCell* cell) noexcept { cell_ = cell; }

  // Resolution (PieceTableFormatting.cpp): own properties, style chain, document defaults.
  ParagraphStyle* GetParagraphStyle() const;
  MergedParagraphProperties GetMergedParagraphProperties() const;
  const ParagraphFormattingInfo& GetMergedParagraphFormatting();
  TabFormattingInfo GetTabs() const;

  // Takes the formatting a split-off half keeps from the paragraph it came from.
  void CopyFormattingFrom(const Paragraph& other) noexcept {
    paragraphPropertiesIndex_ = other.paragraphPropertiesIndex_;
    paragraphStyleIndex_ = other.paragraphStyleIndex_;
    mergedParagraphFormattingCacheIndex_ = other.mergedParagraphFormattingCacheIndex_;
    tabsIndex_ = other.tabsIndex_;
  }

 private:
  friend class ParagraphCollection;
  friend class IndexedTreeNodeLeafLevel;

  // Relative to the leaf `parent_`: position in the leaf, and run range and log position minus the
  // sums of the ancestors' bases.
  int32_t relativeIndex_ = 0;
  int32_t relativeFirstRunIndex_ = 0;
  int32_t relativeLastRunIndex_ = 0;
  int32_t relativeLogPosition_ = 0;
  IndexedTreeNodeLeafLevel* parent_ = nullptr;

  int32_t paragraphPropertiesIndex_ = 0;
  int32_t paragraphStyleIndex_ = 0;
  int32_t mergedParagraphFormattingCacheIndex_ = -1;
  int32_t listLevelIndex_ = 0;
  int32_t numberingListIndex_ = NumberingListIndexListIndexNotSetting;
  int32_t tabsIndex_ = 0;
  TableCell* cell_ = nullptr;
};

}  // namespace zeda
