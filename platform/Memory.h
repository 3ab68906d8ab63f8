// Memory helpers for large buffers.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace zeda::platform {

// Reserves room for `length` elements and asks for huge pages on the buffer. On some machines the
// first write to each fresh 4 KB page costs microseconds, which dominated loading and saving of
// large documents; one fault per 2 MB makes that cost vanish. Reserve first, fill afterwards.
template <typename Container>
void ReserveLarge(Container& container, size_t length) {
  container.reserve(length);
  constexpr size_t kHugePage = 2 * 1024 * 1024;
  const size_t bytes = length * sizeof(typename Container::value_type);
  if (bytes < 4 * kHugePage) return;
  const auto address = reinterpret_cast<uintptr_t>(container.data());
  const uintptr_t start = (address + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (address + bytes) & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace zeda::platform
