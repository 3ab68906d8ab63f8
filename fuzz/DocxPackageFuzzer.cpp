// Arbitrary bytes as a DOCX package: the ZIP container, its size claims and whatever parts survive.
// Seed it with real documents; most mutations break the container, so DocxParts reaches further into
// the XML.
#include <cstddef>
#include <cstdint>

#include "fuzz/DocxFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeda::fuzz::LoadAndCheck(std::vector<uint8_t>(data, data + size));
  return 0;
}
