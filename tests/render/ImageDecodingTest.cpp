// Hostile pictures: sizes claimed beyond the pixel limit are refused before anything that large is
// allocated, and a progressive JPEG of endless scans is refused instead of decoded pass after pass.
#include "render/ImageDecoding.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/text/Runs.h"
#include "tests/render/HostileImages.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEDA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZEDA_ASAN 1
#endif
#ifdef ZEDA_ASAN
// The sanitizer runtime's hook (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace zeda::render::testing {
namespace {

using hostile::Jpeg;
using hostile::JpegWithRepeatedScan;
using hostile::Png;

std::string LittleEndian16(uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// A GIF of a logical screen with a global palette of two colours, and one frame's descriptor and
// nothing of its pixels.
std::string Gif(uint16_t screenWidth, uint16_t screenHeight, uint16_t frameWidth, uint16_t frameHeight) {
  return "GIF89a" + LittleEndian16(screenWidth) + LittleEndian16(screenHeight) +
         std::string("\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00", 14) +
         LittleEndian16(frameWidth) + LittleEndian16(frameHeight) + std::string("\x00\x02\x00;", 4);
}

cairo_surface_t* Decode(const std::string& mimeType, const std::string& bytes) {
  ImageContent image;
  image.mimeType = mimeType;
  image.bytes = bytes;
  return DecodeImage(image);
}

#ifdef ZEDA_ASAN
// The sanitizer's allocator calls these for every block; hooks cannot be removed once installed.
bool recording = false;
size_t largestAllocation = 0;
void RecordAllocation(const volatile void*, size_t size) {
  if (recording && size > largestAllocation) largestAllocation = size;
}
void IgnoreFree(const volatile void*) {}
#endif

TEST(ImageDecoding, ClaimedSizesBeyondTheLimitAreRefusedBeforeAllocating) {
  struct Case {
    const char* name;
    const char* mimeType;
    std::string bytes;
  };
  const Case cases[] = {
      // About 8 KB: 8 MB of rows (a hundred of them) under a header of 23000 x 23000.
      {"png 23000 x 23000", "image/png", Png(23000, 23000, 8u << 20)},
      {"png 12000 x 12000", "image/png", Png(12000, 12000, 1u << 20)},
      {"png of a side past 65535", "image/png", Png(70000, 16, 1u << 10)},
      {"jpeg 60000 x 60000", "image/jpeg",
       [] {
         // The frame header's height and width, patched into a small image.
         std::string jpeg = Jpeg(8, 8, 0);
         const size_t frame = jpeg.find("\xFF\xC0");
         jpeg.replace(frame + 5, 4, std::string("\xEA\x60\xEA\x60", 4));
         return jpeg;
       }()},
      {"gif screen 65535 x 65535", "image/gif", Gif(65535, 65535, 1, 1)},
      {"gif frame 65535 x 65535", "image/gif", Gif(1, 1, 65535, 65535)},
  };
#ifdef ZEDA_ASAN
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(RecordAllocation, IgnoreFree) != 0;
  EXPECT_TRUE(hooked);
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef ZEDA_ASAN
    largestAllocation = 0;
    recording = true;
#endif
    cairo_surface_t* surface = Decode(c.mimeType, c.bytes);
#ifdef ZEDA_ASAN
    recording = false;
    EXPECT_LT(largestAllocation, size_t{16} << 20);
#endif
    EXPECT_EQ(surface, nullptr);
    if (surface) cairo_surface_destroy(surface);
  }
  // The same headers within the limit decode: the refusal is the size's.
  cairo_surface_t* small = Decode("image/png", Png(16, 4, 4 * (1 + 16 * 3)));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(small), 16);
  cairo_surface_destroy(small);
}

TEST(ImageDecoding, ProgressiveJpegOfEndlessScansIsRefused) {
  // Hundreds of repeated scans of a small image still decode (warnings are no failures), past 500
  // the decoder gives up; a large image is refused before decoding once its scans would pass over
  // more than 32 times the largest picture's pixels.
  const struct {
    int copies;
    int side;
    bool decodes;
  } cases[] = {{0, 16, true}, {400, 16, true}, {2000, 16, false}, {0, 2896, true}, {300, 2896, false}};
  for (const auto& [copies, side, decodes] : cases) {
    SCOPED_TRACE(std::to_string(copies) + " copies of the last scan, " + std::to_string(side) +
                 " pixels a side");
    cairo_surface_t* surface = Decode("image/jpeg", JpegWithRepeatedScan(copies, side));
    EXPECT_EQ(surface != nullptr, decodes);
    if (surface) cairo_surface_destroy(surface);
  }
}

}  // namespace
}  // namespace zeda::render::testing
