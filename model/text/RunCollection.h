// The runs of a piece table in document order. Stored as a list of blocks with a Fenwick tree over
// the block sizes, so that inserting or removing a run costs O(block + log n) instead of moving
// every later run, and a sequential walk costs O(1) per run through a one-block cursor cache.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/text/Runs.h"
#include "model/core/Types.h"

namespace zeda {

class RunCollection {
 public:
  RunCollection() { Clear(); }
  RunCollection(const RunCollection&) = delete;
  RunCollection& operator=(const RunCollection&) = delete;

  int32_t Count() const noexcept { return count_; }
  bool Empty() const noexcept { return count_ == 0; }

  TextRunBase* operator[](RunIndex index) const noexcept {
    Locate(index);
    return blocks_[cacheBlock_][static_cast<size_t>(index - cacheStart_)].get();
  }
  TextRunBase* At(RunIndex index) const;  // range-checked
  TextRunBase* Last() const noexcept { return count_ ? (*this)[count_ - 1] : nullptr; }

  void Insert(RunIndex index, std::unique_ptr<TextRunBase> run);
  void Add(std::unique_ptr<TextRunBase> run) { Insert(count_, std::move(run)); }
  std::unique_ptr<TextRunBase> Extract(RunIndex index);
  // Swaps in another run object at the same index, returning the old one.
  std::unique_ptr<TextRunBase> Replace(RunIndex index, std::unique_ptr<TextRunBase> run);
  // Index of `run` searched within [from, to], or -1.
  RunIndex IndexOf(const TextRunBase* run, RunIndex from, RunIndex to) const noexcept;
  void Clear();

  // Calls f(RunIndex, TextRunBase*) for runs [from, to], walking blocks directly.
  template <typename F>
  void ForEach(RunIndex from, RunIndex to, F&& f) const {
    if (from > to) return;
    Locate(from);
    size_t block = cacheBlock_;
    size_t offset = static_cast<size_t>(from - cacheStart_);
    for (RunIndex i = from; i <= to; ++i) {
      while (offset >= blocks_[block].size()) {
        ++block;
        offset = 0;
      }
      f(i, blocks_[block][offset].get());
      ++offset;
    }
  }

 private:
  static constexpr size_t kBlockSize = 256;  // a block splits when it reaches twice this size

  void Locate(RunIndex index) const noexcept;
  void RebuildIndex();
  void FenwickAdd(size_t block, int32_t delta) noexcept;
  void FenwickPushBack(int32_t blockSize);
  int32_t FenwickPrefix(size_t blockCount) const noexcept;  // runs in blocks [0, blockCount)

  std::vector<std::vector<std::unique_ptr<TextRunBase>>> blocks_;
  std::vector<int32_t> fenwick_;  // 1-based Fenwick tree of block sizes
  int32_t count_ = 0;
  // The block last located and the run index of its first run.
  mutable size_t cacheBlock_ = 0;
  mutable int32_t cacheStart_ = 0;
};

}  // namespace zeda
