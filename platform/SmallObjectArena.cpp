#include "platform/SmallObjectArena.h"

#include <new>

#if !defined(ZEDA_NO_POOLS)
#include <mimalloc.h>
#endif

namespace zeda::platform {

#if defined(ZEDA_NO_POOLS)

void* SmallObjectArena::Allocate(size_t size) {
  return ::operator new(size);
}
void SmallObjectArena::Deallocate(void* pointer, size_t) noexcept {
  ::operator delete(pointer);
}
void* LargeBlockPool::Allocate() {
  return ::operator new(BlockSize);
}
void LargeBlockPool::Deallocate(void* block) noexcept {
  ::operator delete(block);
}

#else

namespace {
// Asked for before the engine allocates; where the kernel has no 2 MB pages reserved mimalloc falls
// back to ordinary ones.
[[maybe_unused]] const bool kLargePages = [] {
  mi_option_enable(mi_option_large_os_pages);
  return true;
}();

void* Checked(void* pointer) {
  if (!pointer) throw std::bad_alloc();
  return pointer;
}
}  // namespace

void* SmallObjectArena::Allocate(size_t size) {
  return Checked(mi_malloc(size));
}
void SmallObjectArena::Deallocate(void* pointer, size_t size) noexcept {
  mi_free_size(pointer, size);
}
void* LargeBlockPool::Allocate() {
  return Checked(mi_malloc(BlockSize));
}
void LargeBlockPool::Deallocate(void* block) noexcept {
  mi_free_size(block, BlockSize);
}

#endif

}  // namespace zeda::platform
