// Allocation of the engine's small, numerous objects (runs, paragraphs) and of the text buffers'
// blocks, through mimalloc, which the whole process uses as its allocator.
//
// A hand-written arena carving objects out of huge-page slabs was measured against it: it loaded
// 10-25% faster only while it never gave memory back, and once it returned empty slabs to the kernel
// and let any thread free what another made (the layout worker and the user-interface thread), it
// was no faster than mimalloc, which does both already. Sanitizer builds use the ordinary heap so
// every object stays visible to the address sanitizer.
#pragma once

#include <cstddef>

namespace zeda::platform {

class SmallObjectArena {
 public:
  // Objects up to this size count as small.
  static constexpr size_t MaxPooledSize = 256;

  static void* Allocate(size_t size);
  static void Deallocate(void* pointer, size_t size) noexcept;
};

// 64 KB blocks for the text buffers of documents.
class LargeBlockPool {
 public:
  static constexpr size_t BlockSize = 64 * 1024;
  static void* Allocate();
  static void Deallocate(void* block) noexcept;
};

// Mix into a base class to give it and its subclasses this allocation (sized delete needs a virtual
// destructor in the base, or a final class).
struct PooledObject {
  static void* operator new(size_t size) { return SmallObjectArena::Allocate(size); }
  static void operator delete(void* pointer, size_t size) noexcept {
    SmallObjectArena::Deallocate(pointer, size);
  }
};

}  // namespace zeda::platform
