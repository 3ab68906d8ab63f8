/*
 * Stores owned runs in a list of blocks, with a Fenwick tree over block sizes mapping a run index
 * to its block. A cached block and its first run index let sequential access skip the tree search.
 * Inserts split a block once it reaches twice kBlockSize, and removals drop a block they empty
 * unless it is the only one. Changes to the block list rebuild the tree, while size-only changes
 * adjust it in place. fenwick_ holds one more entry than blocks_, and RebuildIndex restores that
 * and a valid cache.
 */
#include "model/text/RunCollection.h"

#include "model/core/Exceptions.h"

namespace zeda {

// Keeps one empty block so blocks_ is never empty; Insert's append path and Locate index into it
// without checking.
void RunCollection::Clear() {
  blocks_.clear();
  blocks_.emplace_back();
  count_ = 0;
  RebuildIndex();
}

TextRunBase* RunCollection::At(RunIndex index) const {
  if (index < 0 || index >= count_) throw ArgumentOutOfRangeException("index");
  return (*this)[index];
}

// Linear-time build where each node adds its total into its parent i + lowbit(i), and ~i + 1
// isolates the lowest set bit. Sizes 3, 4, 5 give entries 3, 7, 5, so the prefix of 3 blocks is
// f[3] + f[2] = 12. The cache resets to block 0, which always exists.
void RunCollection::RebuildIndex() {
  fenwick_.assign(blocks_.size() + 1, 0);
  for (size_t i = 1; i <= blocks_.size(); ++i) {
    fenwick_[i] += static_cast<int32_t>(blocks_[i - 1].size());
    size_t parent = i + (i & (~i + 1));
    if (parent <= blocks_.size()) fenwick_[parent] += fenwick_[i];
  }
  cacheBlock_ = 0;
  cacheStart_ = 0;
}

// Blocks are 0-based and tree nodes 1-based, hence block + 1.
void RunCollection::FenwickAdd(size_t block, int32_t delta) noexcept {
  for (size_t i = block + 1; i < fenwick_.size(); i += i & (~i + 1)) fenwick_[i] += delta;
}

int32_t RunCollection::FenwickPrefix(size_t blockCount) const noexcept {
  int32_t sum = 0;
  for (size_t i = blockCount; i > 0; i -= i & (~i + 1)) sum += fenwick_[i];
  return sum;
}

// Does not check index, so callers validate it; the result is left in cacheBlock_ and cacheStart_.
void RunCollection::Locate(RunIndex index) const noexcept {
  // Sequential walks stay in the cached block or step to the next one.
  if (index >= cacheStart_) {
    int32_t end = cacheStart_ + static_cast<int32_t>(blocks_[cacheBlock_].size());
    if (index < end) return;
    if (cacheBlock_ + 1 < blocks_.size() && index < end + static_cast<int32_t>(blocks_[cacheBlock_ + 1].size())) {
      ++cacheBlock_;
      cacheStart_ = end;
      return;
    }
  }
  // Fenwick descent: the largest block prefix whose run count is <= index.
  size_t pos = 0;
  int32_t remaining = index;
  size_t step = 1;
  while (step * 2 < fenwick_.size()) step *= 2;
  // With sizes 3, 4, 5 and index 8, f[2] = 7 fits, leaving 1, but f[3] = 5 does not, so block 2,
  // starting at run 7, holds it at offset 1.
  for (; step > 0; step /= 2) {
    if (pos + step < fenwick_.size() && fenwick_[pos + step] <= remaining) {
      pos += step;
      remaining -= fenwick_[pos];
    }
  }
  // Skip empty blocks (only the single block of an empty collection can be empty).
  while (pos + 1 < blocks_.size() && remaining >= static_cast<int32_t>(blocks_[pos].size())) {
    remaining -= static_cast<int32_t>(blocks_[pos].size());
    ++pos;
  }
  cacheBlock_ = pos;
  cacheStart_ = index - remaining;
}

void RunCollection::Insert(RunIndex index, std::unique_ptr<TextRunBase> run) {
  if (index < 0 || index > count_) throw ArgumentOutOfRangeException("index");
  if (!run) throw ArgumentNilException("run");
  size_t block;
  size_t offset;
  // Appending skips Locate, since the last block starts at count_ minus its size.
  if (index == count_) {
    block = blocks_.size() - 1;
    offset = blocks_[block].size();
    cacheBlock_ = block;
    cacheStart_ = count_ - static_cast<int32_t>(offset);
  } else {
    Locate(index);
    block = cacheBlock_;
    offset = static_cast<size_t>(index - cacheStart_);
  }
  auto& items = blocks_[block];
  items.insert(items.begin() + static_cast<ptrdiff_t>(offset), std::move(run));
  ++count_;
  // Below the threshold only this block's size changes, so the cached start stays valid.
  if (items.size() < 2 * kBlockSize) {
    FenwickAdd(block, 1);
    return;
  }
  if (block + 1 == blocks_.size() && offset + 2 >= items.size()) {
    // Growing at the end of the document (loading appends before the final paragraph mark): the
    // last one or two runs start a new block, so neither the block list nor the index is rebuilt.
    size_t splitAt = offset + 1 < items.size() ? offset + 1 : offset;
    std::vector<std::unique_ptr<TextRunBase>> tail;
    tail.reserve(2 * kBlockSize);
    for (size_t i = splitAt; i < items.size(); ++i) tail.push_back(std::move(items[i]));
    int32_t moved = static_cast<int32_t>(tail.size());
    items.resize(splitAt);
    // Must precede FenwickPushBack, which derives the new node from prefix sums of the existing
    // ones.
    FenwickAdd(block, 1 - moved);
    blocks_.push_back(std::move(tail));
    FenwickPushBack(moved);
    return;
  }
  // Otherwise the block is halved, and later blocks shift, so the tree is rebuilt.
  std::vector<std::unique_ptr<TextRunBase>> tail;
  tail.reserve(2 * kBlockSize);
  for (size_t i = kBlockSize; i < items.size(); ++i) tail.push_back(std::move(items[i]));
  items.resize(kBlockSize);
  blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(block) + 1, std::move(tail));
  RebuildIndex();
}

void RunCollection::FenwickPushBack(int32_t blockSize) {
  size_t i = fenwick_.size();  // the new block's 1-based index
  size_t low = i & (~i + 1);
  // Node i covers blocks i-low+1 to i, so its value is the new size plus the earlier blocks in
  // that range; for i = 4 that is all previous blocks.
  fenwick_.push_back(blockSize + FenwickPrefix(i - 1) - FenwickPrefix(i - low));
}

std::unique_ptr<TextRunBase> RunCollection::Extract(RunIndex index) {
  if (index < 0 || index >= count_) throw ArgumentOutOfRangeException("index");
  Locate(index);
  size_t block = cacheBlock_;
  auto& items = blocks_[block];
  auto it = items.begin() + (index - cacheStart_);
  auto run = std::move(*it);
  items.erase(it);
  --count_;
  // Dropping an emptied block shifts the tree and invalidates the cache, so both are rebuilt.
  if (items.empty() && blocks_.size() > 1) {
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(block));
    RebuildIndex();
  } else {
    FenwickAdd(block, -1);
  }
  return run;
}

std::unique_ptr<TextRunBase> RunCollection::Replace(RunIndex index, std::unique_ptr<TextRunBase> run) {
  if (index < 0 || index >= count_) throw ArgumentOutOfRangeException("index");
  if (!run) throw ArgumentNilException("run");
  Locate(index);
  auto& slot = blocks_[cacheBlock_][static_cast<size_t>(index - cacheStart_)];
  // Sizes are unchanged, so neither tree nor cache needs updating; the displaced run goes back to
  // the caller.
  std::swap(slot, run);
  return run;
}

// Matches by pointer identity; returns -1 when the clamped range is empty or the run is absent.
RunIndex RunCollection::IndexOf(const TextRunBase* run, RunIndex from, RunIndex to) const noexcept {
  if (from < 0) from = 0;
  if (to >= count_) to = count_ - 1;
  RunIndex found = -1;
  if (from > to) return found;
  // A manual block walk so the search can stop early.
  Locate(from);
  size_t block = cacheBlock_;
  size_t offset = static_cast<size_t>(from - cacheStart_);
  for (RunIndex i = from; i <= to; ++i, ++offset) {
    // Also steps over empty blocks; the cache is not moved during the walk.
    while (offset >= blocks_[block].size()) {
      ++block;
      offset = 0;
    }
    if (blocks_[block][offset].get() == run) return i;
  }
  return found;
}

}  // namespace zeda
