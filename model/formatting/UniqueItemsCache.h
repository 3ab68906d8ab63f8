// A list of unique records referred to by index. Item 0 is the cache's default; an item once given an
// index keeps it until the document is cleared, and equal records always get the same index.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>

#include "model/core/Exceptions.h"

namespace zeda {

enum class CacheLookup : uint8_t {
  // Hash index beside the list: loading thousands of distinct formats stays linear.
  Hashed,
  // Only the scan from the newest item backwards (for comparison in benchmarks).
  BackwardScan,
};

// T needs operator== and size_t Hash() const, consistent with each other.
template <typename T>
class UniqueItemsCache {
 public:
  explicit UniqueItemsCache(T defaultItem) { Append(std::move(defaultItem)); }

  int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
  // References stay valid while the cache grows.
  const T& operator[](int32_t index) const {
    if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index");
    return items_[static_cast<size_t>(index)];
  }
  const T& DefaultItem() const noexcept { return items_.front(); }

  // The index of an item equal to `item`, appending a copy when there is none. Of several equal
  // items (only possible through AddItem) the newest wins, as a scan from the end would find it.
  int32_t GetItemIndex(const T& item) {
    const int32_t found = lookup_ == CacheLookup::Hashed ? FindHashed(item) : FindByScan(item);
    return found >= 0 ? found : Append(item);
  }
  // Appends without looking for an equal item (the formatting caches' fixed first entries).
  int32_t AddItem(T item) { return Append(std::move(item)); }

  int32_t FindByScan(const T& item) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
      if (items_[static_cast<size_t>(i)] == item) return i;
    return -1;
  }
  void SetLookup(CacheLookup lookup) noexcept { lookup_ = lookup; }

 private:
  int32_t FindHashed(const T& item) const {
    int32_t best = -1;
    auto [first, last] = index_.equal_range(item.Hash());
    for (auto it = first; it != last; ++it)
      if (it->second > best && items_[static_cast<size_t>(it->second)] == item) best = it->second;
    return best;
  }
  int32_t Append(T item) {
    const int32_t index = Count();
    index_.emplace(item.Hash(), index);
    items_.push_back(std::move(item));
    return index;
  }

  std::deque<T> items_;
  std::unordered_multimap<size_t, int32_t> index_;
  CacheLookup lookup_ = CacheLookup::Hashed;
};

}  // namespace zeda
