// Pictures of a document as Cairo image surfaces: PNG through Cairo, JPEG through libjpeg-turbo,
// GIF through giflib. A JPEG keeps its own bytes beside the pixels, so that a PDF embeds it as it
// is instead of a larger re-encoding.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace zeda {
struct ImageContent;
}  // namespace zeda

namespace zeda::render {

// Pictures beyond this many pixels are not decoded: a few bytes must not claim gigabytes.
inline constexpr int64_t kMaxDecodedPixels = 64ll << 20;

// A new surface the caller destroys, or null for a format without a decoder here, a damaged
// image, or one larger than the limit. The image's bytes must outlive the surface.
cairo_surface_t* DecodeImage(const ImageContent& image);

}  // namespace zeda::render
