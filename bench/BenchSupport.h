// What the benchmark programs share: a generator whose numbers do not depend on the standard
// library's version, and a document of numbered paragraphs built through the importer path.
#pragma once

#include <mimalloc.h>

#include <cstdint>
#include <memory>
#include <string>

#include "formats/PlainText.h"
#include "model/document/DocumentModel.h"

namespace zeda::bench {

struct SplitMix64 {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  // Uniform in [0, n].
  int32_t UpTo(int32_t n) { return static_cast<int32_t>(Next() % (static_cast<uint64_t>(n) + 1)); }
};

// Bytes in live blocks of this thread's heap (mimalloc is the allocator of the whole process), like
// glibc's mallinfo "in use": the growth across an operation is what it allocated and kept. Huge
// blocks (over 32 MB) count by their page.
inline size_t HeapInUse() {
  size_t bytes = 0;
  mi_heap_visit_blocks(
      mi_heap_get_default(), false,
      [](const mi_heap_t*, const mi_heap_area_t* area, void*, size_t, void* arg) {
        *static_cast<size_t*>(arg) += area->used * area->block_size;
        return true;
      },
      &bytes);
  return bytes;
}

// "Paragraph number 0" ... one paragraph per number; loading is linear and far cheaper than editing
// the lines in.
inline std::unique_ptr<DocumentModel> MakeNumberedDocument(int64_t paragraphs) {
  std::u16string text;
  text.reserve(static_cast<size_t>(paragraphs) * 20);
  for (int64_t i = 0; i < paragraphs; ++i) {
    text += u"Paragraph number ";
    for (char c : std::to_string(i)) text.push_back(static_cast<char16_t>(c));
    text.push_back(u'\n');
  }
  auto model = std::make_unique<DocumentModel>();
  SetDocumentPlainTextContent(*model, text, DocumentModelChangeType::LoadNewDocument);
  return model;
}

}  // namespace zeda::bench
