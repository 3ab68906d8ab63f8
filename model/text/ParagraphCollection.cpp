/*
 * Keeps the document's paragraphs in a tree whose nodes store their first paragraph index, run
 * index and log position relative to their parent, so an absolute value is the sum of offsets
 * along the path to the root. Lookups by index descend through FindLeaf and cache the leaf in two
 * cursors. Insert and Extract update counts and later siblings' index offsets up the tree, then
 * restore the first-child-at-zero rule with NormaliseUp and split or unlink nodes. Range shifts
 * change only the bases of wholly covered subtrees. Leaves hold raw Paragraph pointers that the
 * collection deletes itself, while nodes are owned through unique_ptr.
 */
#include "model/text/ParagraphCollection.h"

#include <algorithm>
#include <string>

#include "model/core/Exceptions.h"

namespace zeda {

namespace {

// Searches from the back: loading appends at the end of the document, where the node is the last child.
size_t IndexInParent(const IndexedTreeNodeBase* node) {
  // Callers use the result to insert into or erase from the parent's child list, so a node missing
  // from its parent throws InternalException instead of yielding an index.
  const auto& siblings = node->parent_->children_;
  for (size_t k = siblings.size(); k-- > 0;)
    if (siblings[k].get() == node) return k;
  throw InternalException("paragraph tree node not found in its parent");
}

// Adds the chosen offset field of the node and of each ancestor up to the root; a paragraph's
// absolute value is its own relative value plus this sum over its leaf's chain.
int32_t SumBases(const IndexedTreeNodeBase* node, int32_t IndexedTreeNodeBase::*member) noexcept {
  int32_t sum = 0;
  for (; node; node = node->parent_) sum += node->*member;
  return sum;
}

}  // namespace

// Example: relative index 3 in a leaf whose firstRelativeIndex_ is 16, under a root at 0, gives
// 19.
ParagraphIndex Paragraph::GetIndex() const {
  if (!parent_) throw InternalException("paragraph is not in a paragraph tree");
  return relativeIndex_ + SumBases(parent_, &IndexedTreeNodeBase::firstRelativeIndex_);
}

RunIndex Paragraph::GetFirstRunIndex() const {
  if (!parent_) throw InternalException("paragraph is not in a paragraph tree");
  return relativeFirstRunIndex_ + SumBases(parent_, &IndexedTreeNodeBase::relativeFirstRunIndex_);
}

// The last run is stored against the same base as the first run, so both add the chain's
// relativeFirstRunIndex_.
RunIndex Paragraph::GetLastRunIndex() const {
  if (!parent_) throw InternalException("paragraph is not in a paragraph tree");
  return relativeLastRunIndex_ + SumBases(parent_, &IndexedTreeNodeBase::relativeFirstRunIndex_);
}

DocumentLogPosition Paragraph::GetLogPosition() const noexcept {
  // Unlike the other getters, a detached paragraph yields -1 here instead of throwing, which keeps
  // this method noexcept.
  if (!parent_) return -1;
  return relativeLogPosition_ + SumBases(parent_, &IndexedTreeNodeBase::relativeLogPosition_);
}

// An empty collection is one empty leaf, so root_ is never null and Count() can read it directly.
ParagraphCollection::ParagraphCollection() : root_(std::make_unique<IndexedTreeNodeLeafLevel>()) {}

// Leaves hold raw Paragraph pointers, so the paragraphs are deleted by hand before root_'s
// unique_ptr chain frees the nodes.
ParagraphCollection::~ParagraphCollection() { DeleteParagraphs(root_.get()); }

void ParagraphCollection::DeleteParagraphs(IndexedTreeNodeBase* node) {
  if (node->IsLeaf()) {
    for (Paragraph* p : static_cast<IndexedTreeNodeLeafLevel*>(node)->items_) delete p;
    return;
  }
  for (auto& child : static_cast<IndexedTreeNodeMiddleLevel*>(node)->children_) DeleteParagraphs(child.get());
}

void ParagraphCollection::Clear() {
  // The cursors point into leaves that are about to be freed, so they are dropped first.
  InvalidateCursor();
  DeleteParagraphs(root_.get());
  // A fresh leaf also brings every base offset back to zero.
  root_ = std::make_unique<IndexedTreeNodeLeafLevel>();
}

// Descends by paragraph index and returns the leaf, the index within it, and in `base` the
// absolute index, run and log position of the leaf's origin, summed over every node on the path.
// Example: root children starting at 0, 16 and 25 and index 20 pick the child at 16, leaving rem
// 4. Index Count() follows the last child at each level and lands one past the last item, which
// Insert uses to append.
IndexedTreeNodeLeafLevel* ParagraphCollection::FindLeaf(ParagraphIndex index, int32_t& positionInLeaf,
                                                        Base& base) const {
  IndexedTreeNodeBase* node = root_.get();
  base = {node->firstRelativeIndex_, node->relativeFirstRunIndex_, node->relativeLogPosition_};
  int32_t rem = index;
  while (!node->IsLeaf()) {
    auto& children = static_cast<IndexedTreeNodeMiddleLevel*>(node)->children_;
    // The last child starting at or before `rem`; appending, the most common case, takes the last.
    IndexedTreeNodeBase* child;
    if (rem >= children.back()->firstRelativeIndex_) {
      child = children.back().get();
    } else {
      auto it = std::upper_bound(children.begin(), children.end(), rem,
                                 [](int32_t value, const auto& c) { return value < c->firstRelativeIndex_; });
      child = (it == children.begin() ? children.front() : *(it - 1)).get();
    }
    rem -= child->firstRelativeIndex_;
    base.index += child->firstRelativeIndex_;
    base.run += child->relativeFirstRunIndex_;
    base.log += child->relativeLogPosition_;
    node = child;
  }
  positionInLeaf = rem;
  return static_cast<IndexedTreeNodeLeafLevel*>(node);
}

Paragraph* ParagraphCollection::operator[](ParagraphIndex index) const {
  if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index");
  // Checks the most recent leaf first; a hit in the older one swaps the two so that it becomes the
  // most recent.
  for (int k = 0; k < 2; ++k) {
    const Cursor& cursor = cursors_[k];
    if (cursor.leaf && index >= cursor.start &&
        index < cursor.start + static_cast<int32_t>(cursor.leaf->items_.size())) {
      Paragraph* found = cursor.leaf->items_[static_cast<size_t>(index - cursor.start)];
      if (k == 1) std::swap(cursors_[0], cursors_[1]);
      return found;
    }
  }
  int32_t pos;
  Base base;
  const IndexedTreeNodeLeafLevel* leaf = FindLeaf(index, pos, base);
  // index - pos is the absolute index of the leaf's first paragraph, which is the cursor's start.
  RememberLeaf(leaf, index - pos);
  return leaf->items_[static_cast<size_t>(pos)];
}

// Moves the first child's run and log offsets into the node's own base and subtracts them from
// every child, restoring the first-child-at-zero rule without changing any absolute value.
// Example: leaf items at runs 3, 5, 8 become 0, 2, 5 and the leaf's base grows by 3. Index offsets
// are left alone because the first child's index is always 0. Returns whether anything changed.
bool ParagraphCollection::NormaliseLocal(IndexedTreeNodeBase* node) {
  int32_t dRun, dLog;
  if (node->IsLeaf()) {
    auto& items = static_cast<IndexedTreeNodeLeafLevel*>(node)->items_;
    if (items.empty()) return false;
    dRun = items[0]->relativeFirstRunIndex_;
    dLog = items[0]->relativeLogPosition_;
    if (dRun == 0 && dLog == 0) return false;
    for (Paragraph* p : items) {
      p->relativeFirstRunIndex_ -= dRun;
      p->relativeLastRunIndex_ -= dRun;
      p->relativeLogPosition_ -= dLog;
    }
  } else {
    auto& children = static_cast<IndexedTreeNodeMiddleLevel*>(node)->children_;
    if (children.empty()) return false;
    dRun = children[0]->relativeFirstRunIndex_;
    dLog = children[0]->relativeLogPosition_;
    if (dRun == 0 && dLog == 0) return false;
    for (auto& child : children) {
      child->relativeFirstRunIndex_ -= dRun;
      child->relativeLogPosition_ -= dLog;
    }
  }
  node->relativeFirstRunIndex_ += dRun;
  node->relativeLogPosition_ += dLog;
  return true;
}

void ParagraphCollection::NormaliseUp(IndexedTreeNodeBase* node) {
  // A change to a node's base only breaks its parent's rule when the node is the parent's first
  // child, so the climb stops at the first node that is not, or when nothing changed.
  while (node && NormaliseLocal(node)) {
    auto* parent = node->parent_;
    if (!parent || parent->children_.front().get() != node) break;
    node = parent;
  }
}

void ParagraphCollection::Insert(ParagraphIndex index, std::unique_ptr<Paragraph> paragraph, RunIndex firstRunIndex,
                                 RunIndex lastRunIndex, DocumentLogPosition logPosition) {
  if (index < 0 || index > Count()) throw ArgumentOutOfRangeException("index");
  if (!paragraph) throw ArgumentNilException("paragraph");
  InvalidateCursor();
  int32_t pos;
  Base base;
  IndexedTreeNodeLeafLevel* leaf = FindLeaf(index, pos, base);
  Paragraph* p = paragraph.release();
  // Stored values are relative to the leaf's absolute base from FindLeaf; for example, run 40 in a
  // leaf whose base is run 32 is stored as 8.
  p->parent_ = leaf;
  p->relativeIndex_ = pos;
  p->relativeFirstRunIndex_ = firstRunIndex - base.run;
  p->relativeLastRunIndex_ = lastRunIndex - base.run;
  p->relativeLogPosition_ = logPosition - base.log;
  auto& items = leaf->items_;
  items.insert(items.begin() + pos, p);
  // Later items in the leaf move up one index; each ancestor counts one more paragraph, and its
  // later children start one index further on.
  for (size_t k = static_cast<size_t>(pos) + 1; k < items.size(); ++k) ++items[k]->relativeIndex_;
  ++leaf->count_;
  for (IndexedTreeNodeBase* child = leaf; child->parent_; child = child->parent_) {
    auto* parent = child->parent_;
    ++parent->count_;
    for (size_t k = IndexInParent(child) + 1; k < parent->children_.size(); ++k)
      ++parent->children_[k]->firstRelativeIndex_;
  }
  // At pos 0 the new paragraph is the leaf's first, and its run and log offsets are generally
  // nonzero until they are normalised.
  if (pos == 0) NormaliseUp(leaf);
  // A split moves items into another leaf, so in that case the cursors stay invalidated.
  if (items.size() > static_cast<size_t>(MaxChildrenCount)) {
    SplitIfNeeded(leaf, static_cast<size_t>(pos));
  } else {
    // Callers look at the paragraph they just inserted and its neighbours next.
    RememberLeaf(leaf, index - pos);
  }
}

// Recurses upward, so one insertion can split nodes all the way until a node has room or the root
// itself splits.
void ParagraphCollection::SplitIfNeeded(IndexedTreeNodeBase* node, size_t insertedAt) {
  std::unique_ptr<IndexedTreeNodeBase> sibling;
  const bool leaf = node->IsLeaf();
  size_t size = leaf ? static_cast<IndexedTreeNodeLeafLevel*>(node)->items_.size()
                     : static_cast<IndexedTreeNodeMiddleLevel*>(node)->children_.size();
  if (size <= static_cast<size_t>(MaxChildrenCount)) return;
  // A full node splits 8/9: the new node takes the old items 8..15 and the inserted one goes to the
  // half it falls in, so that half has nine. An item added at the end (a document being loaded, or
  // typed at its end) starts a node of its own instead, so that appending leaves every node full
  // rather than every node half empty.
  const size_t splitAt = insertedAt + 1 == size ? size - 1 : insertedAt <= 8 ? 9 : 8;
  int32_t movedIndex, movedRun, movedLog, movedCount = 0;
  if (leaf) {
    auto* from = static_cast<IndexedTreeNodeLeafLevel*>(node);
    auto to = std::make_unique<IndexedTreeNodeLeafLevel>();
    to->items_.reserve(MaxChildrenCount + 1);
    // The first moved entry becomes the new node's origin; subtracting its offsets puts it at 0
    // there, which keeps the first-child rule.
    Paragraph* first = from->items_[splitAt];
    movedIndex = first->relativeIndex_;
    movedRun = first->relativeFirstRunIndex_;
    movedLog = first->relativeLogPosition_;
    for (size_t k = splitAt; k < from->items_.size(); ++k) {
      Paragraph* p = from->items_[k];
      p->parent_ = to.get();
      p->relativeIndex_ -= movedIndex;
      p->relativeFirstRunIndex_ -= movedRun;
      p->relativeLastRunIndex_ -= movedRun;
      p->relativeLogPosition_ -= movedLog;
      to->items_.push_back(p);
      ++movedCount;
    }
    // Absolute values are unchanged, because whatever is subtracted from the moved entries is
    // added back into the sibling's base below.
    from->items_.resize(splitAt);
    sibling = std::move(to);
  } else {
    auto* from = static_cast<IndexedTreeNodeMiddleLevel*>(node);
    auto to = std::make_unique<IndexedTreeNodeMiddleLevel>();
    IndexedTreeNodeBase* first = from->children_[splitAt].get();
    movedIndex = first->firstRelativeIndex_;
    movedRun = first->relativeFirstRunIndex_;
    movedLog = first->relativeLogPosition_;
    for (size_t k = splitAt; k < from->children_.size(); ++k) {
      auto child = std::move(from->children_[k]);
      child->parent_ = to.get();
      child->firstRelativeIndex_ -= movedIndex;
      child->relativeFirstRunIndex_ -= movedRun;
      child->relativeLogPosition_ -= movedLog;
      // A middle node's count is the sum of its children's counts, not the number of its children.
      movedCount += child->count_;
      to->children_.push_back(std::move(child));
    }
    from->children_.resize(splitAt);
    sibling = std::move(to);
  }
  // The sibling's base, relative to the shared parent, is the node's base plus the first moved
  // entry's offsets.
  sibling->firstRelativeIndex_ = node->firstRelativeIndex_ + movedIndex;
  sibling->relativeFirstRunIndex_ = node->relativeFirstRunIndex_ + movedRun;
  sibling->relativeLogPosition_ = node->relativeLogPosition_ + movedLog;
  sibling->count_ = movedCount;
  // The parent's count stays as it is, since the moved paragraphs remain in its subtree.
  node->count_ -= movedCount;

  if (!node->parent_) {
    // The root split: a new middle node above both halves becomes the root and carries the base.
    auto newRoot = std::make_unique<IndexedTreeNodeMiddleLevel>();
    newRoot->relativeFirstRunIndex_ = node->relativeFirstRunIndex_;
    newRoot->relativeLogPosition_ = node->relativeLogPosition_;
    newRoot->count_ = node->count_ + sibling->count_;
    // The new root takes over the old root's base, so both halves are re-expressed against it, and
    // the old root drops to 0 as the first child.
    sibling->firstRelativeIndex_ -= node->firstRelativeIndex_;
    sibling->relativeFirstRunIndex_ -= newRoot->relativeFirstRunIndex_;
    sibling->relativeLogPosition_ -= newRoot->relativeLogPosition_;
    node->firstRelativeIndex_ = 0;
    node->relativeFirstRunIndex_ = 0;
    node->relativeLogPosition_ = 0;
    node->parent_ = newRoot.get();
    sibling->parent_ = newRoot.get();
    newRoot->children_.push_back(std::move(root_));
    newRoot->children_.push_back(std::move(sibling));
    root_ = std::move(newRoot);
    return;
  }
  auto* parent = node->parent_;
  size_t k = IndexInParent(node);
  sibling->parent_ = parent;
  parent->children_.insert(parent->children_.begin() + static_cast<ptrdiff_t>(k) + 1, std::move(sibling));
  // The parent now has one more child, at k + 1, which may push it over capacity.
  SplitIfNeeded(parent, k + 1);
}

std::unique_ptr<Paragraph> ParagraphCollection::Extract(ParagraphIndex index) {
  if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index");
  InvalidateCursor();
  int32_t pos;
  Base base;
  IndexedTreeNodeLeafLevel* leaf = FindLeaf(index, pos, base);
  auto& items = leaf->items_;
  // Ownership of the paragraph passes back to the caller through this unique_ptr.
  std::unique_ptr<Paragraph> p(items[static_cast<size_t>(pos)]);
  items.erase(items.begin() + pos);
  for (size_t k = static_cast<size_t>(pos); k < items.size(); ++k) --items[k]->relativeIndex_;
  --leaf->count_;
  for (IndexedTreeNodeBase* child = leaf; child->parent_; child = child->parent_) {
    auto* parent = child->parent_;
    --parent->count_;
    for (size_t k = IndexInParent(child) + 1; k < parent->children_.size(); ++k)
      --parent->children_[k]->firstRelativeIndex_;
  }
  // Once detached, the paragraph's index getters throw and GetLogPosition returns -1.
  p->parent_ = nullptr;
  p->relativeIndex_ = p->relativeFirstRunIndex_ = p->relativeLastRunIndex_ = p->relativeLogPosition_ = 0;
  // An emptied leaf is unlinked; otherwise, removing the first paragraph leaves a new first one
  // whose offsets still need normalising.
  if (items.empty())
    RemoveEmptyNode(leaf);
  else if (pos == 0)
    NormaliseUp(leaf);
  return p;
}

// Unlinks an empty node and climbs while each parent in turn is left with no children.
void ParagraphCollection::RemoveEmptyNode(IndexedTreeNodeBase* node) {
  auto* parent = node->parent_;
  if (!parent) {
    // An empty root becomes a fresh empty leaf.
    if (!node->IsLeaf()) root_ = std::make_unique<IndexedTreeNodeLeafLevel>();
    else root_->relativeFirstRunIndex_ = root_->relativeLogPosition_ = 0;
    return;
  }
  size_t k = IndexInParent(node);
  parent->children_.erase(parent->children_.begin() + static_cast<ptrdiff_t>(k));
  if (parent->children_.empty()) {
    RemoveEmptyNode(parent);
    return;
  }
  // The next child becomes first and takes index offset 0; NormaliseUp then moves its run and log
  // offsets into the parent and beyond.
  if (k == 0) {
    parent->children_.front()->firstRelativeIndex_ = 0;
    NormaliseUp(parent);
  }
}

// Adds the deltas to paragraphs [from, to] under node, whose first paragraph has absolute index
// nodeStart. Children wholly inside the range change only their base, children that overlap partly
// are recursed into, and children outside it are skipped. Example: for the range 20..40, a child
// covering 16..31 is recursed into, and one covering 32..40 takes the deltas in its base alone.
void ParagraphCollection::Shift(IndexedTreeNodeBase* node, int32_t nodeStart, int32_t from, int32_t to, int32_t dRun,
                                int32_t dLen) {
  if (node->IsLeaf()) {
    auto& items = static_cast<IndexedTreeNodeLeafLevel*>(node)->items_;
    size_t first = static_cast<size_t>(std::max(0, from - nodeStart));
    size_t last = static_cast<size_t>(std::min<int32_t>(static_cast<int32_t>(items.size()) - 1, to - nodeStart));
    for (size_t k = first; k <= last && k < items.size(); ++k) {
      items[k]->relativeFirstRunIndex_ += dRun;
      items[k]->relativeLastRunIndex_ += dRun;
      items[k]->relativeLogPosition_ += dLen;
    }
  } else {
    for (auto& child : static_cast<IndexedTreeNodeMiddleLevel*>(node)->children_) {
      int32_t childStart = nodeStart + child->firstRelativeIndex_;
      int32_t childEnd = childStart + child->count_ - 1;
      if (childEnd < from || childStart > to) continue;
      if (childStart >= from && childEnd <= to) {
        // Wholly inside: only the child's own base changes.
        child->relativeFirstRunIndex_ += dRun;
        child->relativeLogPosition_ += dLen;
      } else {
        Shift(child.get(), childStart, from, to, dRun, dLen);
      }
    }
  }
  // Children are handled first, so normalising afterwards fixes this node's first child, and the
  // parent's own call fixes this node in turn.
  NormaliseLocal(node);
}

void ParagraphCollection::RecalcParagraphsPositions(ParagraphIndex from, ParagraphIndex to, int32_t deltaRunIndex,
                                                    int32_t deltaLength) {
  // The range is clamped to existing paragraphs; an empty range or zero deltas leave everything
  // unchanged.
  from = std::max(from, 0);
  to = std::min(to, Count() - 1);
  if (from > to || (deltaRunIndex == 0 && deltaLength == 0)) return;
  // When the range covers every paragraph, shifting the root's base alone moves all of them.
  if (from == 0 && to == Count() - 1) {
    root_->relativeFirstRunIndex_ += deltaRunIndex;
    root_->relativeLogPosition_ += deltaLength;
    return;
  }
  Shift(root_.get(), 0, from, to, deltaRunIndex, deltaLength);
}

void ParagraphCollection::ShiftParagraph(Paragraph* paragraph, int32_t deltaFirstRunIndex, int32_t deltaLastRunIndex,
                                         int32_t deltaLogPosition) {
  if (!paragraph->parent_) throw InternalException("paragraph is not in a paragraph tree");
  paragraph->relativeFirstRunIndex_ += deltaFirstRunIndex;
  paragraph->relativeLastRunIndex_ += deltaLastRunIndex;
  paragraph->relativeLogPosition_ += deltaLogPosition;
  // Only a leaf's first paragraph must sit at 0, and only the first-run and log deltas move it;
  // the last run index is not part of any base.
  if (paragraph->relativeIndex_ == 0 && (deltaFirstRunIndex != 0 || deltaLogPosition != 0))
    NormaliseUp(paragraph->parent_);
}

ParagraphIndex ParagraphCollection::SearchByLogPosition(DocumentLogPosition logPosition) const {
  if (logPosition < 0) return -1;
  const IndexedTreeNodeBase* node = root_.get();
  // rem is computed in 64 bits, so the subtractions of base offsets are not done in int32.
  int64_t rem = static_cast<int64_t>(logPosition) - node->relativeLogPosition_;
  int32_t index = 0;
  // alwaysLast stays true only while the search takes the last child at every level, that is, when
  // the position is at or after the start of the last paragraph.
  bool alwaysLast = true;
  while (!node->IsLeaf()) {
    const auto& children = static_cast<const IndexedTreeNodeMiddleLevel*>(node)->children_;
    auto it = std::upper_bound(children.begin(), children.end(), rem,
                               [](int64_t value, const auto& child) { return value < child->relativeLogPosition_; });
    if (it != children.end()) alwaysLast = false;
    // This is the same descent as FindLeaf, but by log position: it takes the last child whose
    // offset is at or below rem.
    const IndexedTreeNodeBase* child = (it == children.begin() ? children.front() : *(it - 1)).get();
    rem -= child->relativeLogPosition_;
    index += child->firstRelativeIndex_;
    node = child;
  }
  const auto& items = static_cast<const IndexedTreeNodeLeafLevel*>(node)->items_;
  // Only the root leaf can be empty, so this case is an empty collection, where ~0 equals
  // ~Count().
  if (items.empty()) return ~0;
  auto it = std::upper_bound(items.begin(), items.end(), rem,
                             [](int64_t value, const Paragraph* p) { return value < p->relativeLogPosition_; });
  if (it != items.end()) alwaysLast = false;
  const Paragraph* p = it == items.begin() ? items.front() : *(it - 1);
  int32_t pos = static_cast<int32_t>((it == items.begin() ? items.begin() : it - 1) - items.begin());
  // Example: a last paragraph at relative position 10 with length 5 covers 10..14, so rem 15
  // returns ~Count().
  if (alwaysLast && rem > static_cast<int64_t>(p->relativeLogPosition_) + p->Length() - 1) return ~Count();
  return index + pos;
}

// Follows first children only; splits add levels only at the root, and RemoveEmptyNode removes
// whole empty chains, so every leaf sits at the same depth.
int32_t ParagraphCollection::Depth() const noexcept {
  int32_t depth = 1;
  for (const IndexedTreeNodeBase* node = root_.get(); !node->IsLeaf(); ++depth)
    node = static_cast<const IndexedTreeNodeMiddleLevel*>(node)->children_.front().get();
  return depth;
}

std::vector<int32_t> ParagraphCollection::LeafSizes() const {
  std::vector<int32_t> sizes;
  // A generic lambda cannot name itself, so it receives itself as self in order to recurse.
  auto walk = [&](auto&& self, const IndexedTreeNodeBase* node) -> void {
    if (node->IsLeaf()) {
      sizes.push_back(static_cast<int32_t>(static_cast<const IndexedTreeNodeLeafLevel*>(node)->items_.size()));
      return;
    }
    for (const auto& child : static_cast<const IndexedTreeNodeMiddleLevel*>(node)->children_) self(self, child.get());
  };
  walk(walk, root_.get());
  return sizes;
}

std::string ParagraphCollection::CheckIntegrity() const {
  std::string fault;
  // Returns the number of paragraphs under the node, so the parent can check its children's index
  // offsets and its own count; once a fault has been recorded, further calls return at once.
  auto check = [&](auto&& self, const IndexedTreeNodeBase* node) -> int32_t {
    if (!fault.empty()) return 0;
    if (node->IsLeaf()) {
      const auto& items = static_cast<const IndexedTreeNodeLeafLevel*>(node)->items_;
      if (items.size() > static_cast<size_t>(MaxChildrenCount)) fault = "leaf over capacity";
      for (size_t k = 0; k < items.size(); ++k) {
        const Paragraph* p = items[k];
        if (p->parent_ != node) fault = "paragraph parent mismatch";
        if (p->relativeIndex_ != static_cast<int32_t>(k)) fault = "paragraph relative index mismatch";
        if (p->relativeFirstRunIndex_ < 0 || p->relativeLogPosition_ < 0) fault = "negative relative value";
      }
      if (!items.empty() && (items[0]->relativeFirstRunIndex_ != 0 || items[0]->relativeLogPosition_ != 0))
        fault = "first paragraph of a leaf is not at the leaf base";
      if (node->count_ != static_cast<int32_t>(items.size())) fault = "leaf count mismatch";
      return static_cast<int32_t>(items.size());
    }
    const auto& children = static_cast<const IndexedTreeNodeMiddleLevel*>(node)->children_;
    if (children.empty() || children.size() > static_cast<size_t>(MaxChildrenCount)) fault = "middle node size";
    int32_t total = 0;
    for (size_t k = 0; k < children.size() && fault.empty(); ++k) {
      const auto* child = children[k].get();
      if (child->parent_ != node) fault = "node parent mismatch";
      if (child->firstRelativeIndex_ != total) fault = "node first index mismatch";
      if (child->relativeFirstRunIndex_ < 0 || child->relativeLogPosition_ < 0) fault = "negative node value";
      if (k == 0 && (child->relativeFirstRunIndex_ != 0 || child->relativeLogPosition_ != 0))
        fault = "first child is not at the node base";
      total += self(self, child);
    }
    if (node->count_ != total) fault = "middle count mismatch";
    return total;
  };
  check(check, root_.get());
  if (!fault.empty()) return fault;
  // Geometry: paragraphs are contiguous in both run indices and log positions.
  for (int32_t i = 0; i + 1 < Count(); ++i) {
    Paragraph* a = (*this)[i];
    Paragraph* b = (*this)[i + 1];
    if (b->GetIndex() != i + 1) return "absolute index mismatch at " + std::to_string(i + 1);
    if (b->GetFirstRunIndex() != a->GetLastRunIndex() + 1) return "run ranges not contiguous at " + std::to_string(i);
    if (b->GetLogPosition() != a->GetLogPosition() + a->Length())
      return "log positions not contiguous at " + std::to_string(i);
  }
  return {};
}

}  // namespace zeda
