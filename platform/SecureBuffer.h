// Bytes that must not stay behind in memory once used: password copies, the hashes spun from
// them and the keys they lead to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace zeda::platform {

// Overwrites the bytes in a way the compiler may not leave out as a dead store.
void Cleanse(void* data, size_t size) noexcept;

// Overwrites every block before giving it back. A vector on it wipes the old block when it grows
// as well as when it is destroyed, exceptions unwinding included, so no copy of a secret is left
// behind by a reallocation.
template <typename T>
struct CleansingAllocator {
  using value_type = T;

  CleansingAllocator() noexcept = default;
  template <typename U>
  CleansingAllocator(const CleansingAllocator<U>&) noexcept {}

  T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
  void deallocate(T* block, size_t count) noexcept {
    Cleanse(block, count * sizeof(T));
    ::operator delete(block);
  }

  template <typename U>
  bool operator==(const CleansingAllocator<U>&) const noexcept {
    return true;
  }
};

using SecureBuffer = std::vector<uint8_t, CleansingAllocator<uint8_t>>;

}  // namespace zeda::platform
