// Pools for the engine's small, numerous objects (runs, paragraphs). A document of a million runs
// would otherwise cost a million heap allocations and, on machines where touching fresh memory is
// expensive, a page fault every few dozen objects; the pools carve objects out of 2 MB slabs that
// ask the kernel for huge pages. Sanitizer builds bypass the pools so every object stays visible to
// the address sanitizer.
#pragma once

#include <cstddef>

namespace zeda::platform {

class SmallObjectArena {
 public:
  // Objects up to this size are pooled; larger ones go to the heap.
  static constexpr size_t MaxPooledSize = 256;

  static void* Allocate(size_t size);
  static void Deallocate(void* pointer, size_t size) noexcept;
};

// 64 KB blocks for the text buffers of documents, carved from huge-page slabs and reused.
class LargeBlockPool {
 public:
  static constexpr size_t BlockSize = 64 * 1024;
  static void* Allocate();
  static void Deallocate(void* block) noexcept;
};

// Mix into a base class to give it and its subclasses pooled allocation (sized delete needs a
// virtual destructor in the base).
struct PooledObject {
  static void* operator new(size_t size) { return SmallObjectArena::Allocate(size); }
  static void operator delete(void* pointer, size_t size) noexcept { SmallObjectArena::Deallocate(pointer, size); }
};

}  // namespace zeda::platform
