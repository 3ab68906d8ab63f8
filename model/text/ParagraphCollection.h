// The paragraphs of a piece table as an indexed tree of nodes with at most 16 children. Every node
// stores its base (first paragraph index, first run index, log position) relative to its parent, so
// shifting all paragraphs after an edit touches O(16 x depth) values instead of every paragraph.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/text/Paragraph.h"
#include "model/core/Types.h"

namespace zeda {

class IndexedTreeNodeMiddleLevel;

class IndexedTreeNodeBase {
 public:
  virtual ~IndexedTreeNodeBase() = default;
  // A plain flag, not a virtual call: every walk from the root asks it at each level.
  bool IsLeaf() const noexcept { return isLeaf_; }

  // Base values relative to the parent node. Invariant: the first child of every node has relative
  // values 0, so a node's base is its first paragraph's value minus the ancestors' bases.
  int32_t firstRelativeIndex_ = 0;
  int32_t relativeFirstRunIndex_ = 0;
  int32_t relativeLogPosition_ = 0;
  int32_t count_ = 0;  // paragraphs in this subtree
  IndexedTreeNodeMiddleLevel* parent_ = nullptr;

 protected:
  explicit IndexedTreeNodeBase(bool isLeaf) noexcept : isLeaf_(isLeaf) {}

 private:
  bool isLeaf_;
};

class IndexedTreeNodeLeafLevel final : public IndexedTreeNodeBase {
 public:
  IndexedTreeNodeLeafLevel() noexcept : IndexedTreeNodeBase(true) {}
  std::vector<Paragraph*> items_;
};

class IndexedTreeNodeMiddleLevel final : public IndexedTreeNodeBase {
 public:
  IndexedTreeNodeMiddleLevel() noexcept : IndexedTreeNodeBase(false) {}
  std::vector<std::unique_ptr<IndexedTreeNodeBase>> children_;
};

class ParagraphCollection {
 public:
  static constexpr int32_t MaxChildrenCount = 16;

  ParagraphCollection();
  ~ParagraphCollection();
  ParagraphCollection(const ParagraphCollection&) = delete;
  ParagraphCollection& operator=(const ParagraphCollection&) = delete;

  int32_t Count() const noexcept { return root_->count_; }
  Paragraph* operator[](ParagraphIndex index) const;
  Paragraph* First() const { return (*this)[0]; }
  Paragraph* Last() const { return (*this)[Count() - 1]; }

  // Takes ownership and places the paragraph at `index` with the given absolute run range and log
  // position. The positions of other paragraphs are not touched (see RecalcParagraphsPositions).
  void Insert(ParagraphIndex index, std::unique_ptr<Paragraph> paragraph, RunIndex firstRunIndex,
              RunIndex lastRunIndex, DocumentLogPosition logPosition);
  std::unique_ptr<Paragraph> Extract(ParagraphIndex index);
  void Clear();

  // Adds the deltas to the run range and log position of paragraphs [from, to].
  void RecalcParagraphsPositions(ParagraphIndex from, ParagraphIndex to, int32_t deltaRunIndex, int32_t deltaLength);
  // Adjusts one paragraph's own values.
  void ShiftParagraph(Paragraph* paragraph, int32_t deltaFirstRunIndex, int32_t deltaLastRunIndex,
                      int32_t deltaLogPosition);

  // The paragraph containing the position; -1 for a negative position, and the bitwise complement
  // of Count() for a position past the end of the last paragraph.
  ParagraphIndex SearchByLogPosition(DocumentLogPosition logPosition) const;

  // Calls f(ParagraphIndex, Paragraph*) for [from, to] in order.
  template <typename F>
  void ForEach(ParagraphIndex from, ParagraphIndex to, F&& f) const {
    for (ParagraphIndex i = from; i <= to;) {
      Paragraph* p = (*this)[i];
      auto* leaf = p->parent_;
      for (size_t k = static_cast<size_t>(p->relativeIndex_); k < leaf->items_.size() && i <= to; ++k, ++i)
        f(i, leaf->items_[k]);
    }
  }

  // Depth of the tree (1 for a single leaf); for tests and diagnostics.
  int32_t Depth() const noexcept;
  // Paragraph counts of the leaves in document order; for tests and diagnostics.
  std::vector<int32_t> LeafSizes() const;
  // Verifies every node invariant; returns an empty string or a description of the first fault.
  std::string CheckIntegrity() const;

 private:
  struct Base {
    int32_t index = 0, run = 0, log = 0;
  };
  IndexedTreeNodeLeafLevel* FindLeaf(ParagraphIndex index, int32_t& positionInLeaf, Base& base) const;
  void NormaliseUp(IndexedTreeNodeBase* node);
  static bool NormaliseLocal(IndexedTreeNodeBase* node);
  void SplitIfNeeded(IndexedTreeNodeBase* node, size_t insertedAt);
  void RemoveEmptyNode(IndexedTreeNodeBase* node);
  void Shift(IndexedTreeNodeBase* node, int32_t nodeStart, int32_t from, int32_t to, int32_t dRun, int32_t dLen);
  static void DeleteParagraphs(IndexedTreeNodeBase* node);

  void InvalidateCursor() const noexcept { cursors_[0].leaf = cursors_[1].leaf = nullptr; }
  void RememberLeaf(const IndexedTreeNodeLeafLevel* leaf, int32_t start) const noexcept {
    cursors_[1] = cursors_[0];
    cursors_[0] = {leaf, start};
  }

  std::unique_ptr<IndexedTreeNodeBase> root_;
  // The two leaves last looked up by index and the absolute index of each one's first paragraph, so
  // that reading along in order, or asking for the same paragraph again, skips the walk from the
  // root. Two, because an edit keeps going back and forth between the paragraph it changes and the
  // document's end. Any insertion or removal drops them; position shifts leave indices alone and
  // keep them.
  struct Cursor {
    const IndexedTreeNodeLeafLevel* leaf = nullptr;
    int32_t start = 0;
  };
  mutable Cursor cursors_[2];
};

}  // namespace zeda
