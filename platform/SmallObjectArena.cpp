#include "platform/SmallObjectArena.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace zeda::platform {

namespace {

constexpr size_t kGranule = 16;
constexpr size_t kClasses = SmallObjectArena::MaxPooledSize / kGranule;
constexpr size_t kSlabSize = 2u * 1024 * 1024;

#if defined(ZEDA_NO_POOLS)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif

struct FreeNode {
  FreeNode* next;
};

// Per-thread, because the model has no locks; an object freed on another thread simply joins that
// thread's free list. Slabs are kept for the life of the process and reused through the lists.
// Slabs are never given back: objects may outlive the thread's pools at exit.
struct Pools {
  FreeNode* freeLists[kClasses] = {};
  FreeNode* freeBlocks = nullptr;
  char* bump = nullptr;
  char* bumpEnd = nullptr;

  void* Carve(size_t bytes) {
    if (static_cast<size_t>(bumpEnd - bump) < bytes) {
      void* slab = std::aligned_alloc(kSlabSize, kSlabSize);
      if (!slab) throw std::bad_alloc();
      madvise(slab, kSlabSize, MADV_HUGEPAGE);
      bump = static_cast<char*>(slab);
      bumpEnd = bump + kSlabSize;
    }
    void* result = bump;
    bump += bytes;
    return result;
  }
};

Pools& ThreadPools() {
  static thread_local Pools pools;
  return pools;
}

}  // namespace

void* SmallObjectArena::Allocate(size_t size) {
  if (!kPooling || size == 0 || size > MaxPooledSize) return ::operator new(size);
  size_t cls = (size + kGranule - 1) / kGranule - 1;
  Pools& pools = ThreadPools();
  if (FreeNode* node = pools.freeLists[cls]) {
    pools.freeLists[cls] = node->next;
    return node;
  }
  return pools.Carve((cls + 1) * kGranule);
}

void SmallObjectArena::Deallocate(void* pointer, size_t size) noexcept {
  if (!pointer) return;
  if (!kPooling || size == 0 || size > MaxPooledSize) {
    ::operator delete(pointer);
    return;
  }
  size_t cls = (size + kGranule - 1) / kGranule - 1;
  Pools& pools = ThreadPools();
  auto* node = static_cast<FreeNode*>(pointer);
  node->next = pools.freeLists[cls];
  pools.freeLists[cls] = node;
}

void* LargeBlockPool::Allocate() {
  if (!kPooling) return ::operator new(BlockSize);
  Pools& pools = ThreadPools();
  if (FreeNode* node = pools.freeBlocks) {
    pools.freeBlocks = node->next;
    return node;
  }
  return pools.Carve(BlockSize);
}

void LargeBlockPool::Deallocate(void* block) noexcept {
  if (!block) return;
  if (!kPooling) {
    ::operator delete(block);
    return;
  }
  Pools& pools = ThreadPools();
  auto* node = static_cast<FreeNode*>(block);
  node->next = pools.freeBlocks;
  pools.freeBlocks = node;
}

}  // namespace zeda::platform
