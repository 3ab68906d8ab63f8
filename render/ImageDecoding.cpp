#include "render/ImageDecoding.h"

#include <gif_lib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/text/Runs.h"

namespace zeda::render {

namespace {

bool UsableSize(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= 65535 && height <= 65535 && width * height <= kMaxDecodedPixels;
}

cairo_surface_t* Checked(cairo_surface_t* surface) {
  if (surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      UsableSize(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)))
    return surface;
  if (surface) cairo_surface_destroy(surface);
  return nullptr;
}

// The size a PNG's header (IHDR, always the first chunk) claims, or 0 x 0 when there is none: the
// decoder would allocate the whole image before reading a row, so a few bytes of header and a
// short compressed stream could otherwise cost gigabytes.
std::pair<int64_t, int64_t> PngHeaderSize(const std::string& bytes) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto bigEndian = [&](size_t at) {
    int64_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {bigEndian(16), bigEndian(20)};
}

cairo_surface_t* DecodePng(const std::string& bytes) {
  const auto [width, height] = PngHeaderSize(bytes);
  if (!UsableSize(width, height)) return nullptr;
  struct Reader {
    const std::string& bytes;
    size_t at = 0;
  } reader{bytes};
  return Checked(cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes.data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader));
}

// The scans of a JPEG, counted by walking its marker segments and the coded data after each scan's
// header, before any of it is decoded.
int64_t CountScans(const unsigned char* data, size_t size) {
  int64_t scans = 0;
  for (size_t at = 2; at + 1 < size;) {
    // Coded data, a fill byte, a stuffed zero, a restart marker: nothing to count.
    const unsigned char marker = data[at + 1];
    if (data[at] != 0xFF || marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || at + 3 >= size) break;
    if (marker == 0xDA) ++scans;
    at += 2 + (static_cast<size_t>(data[at + 2]) << 8 | data[at + 3]);
  }
  return scans;
}

struct TurboJpegFree {
  void operator()(void* handle) const noexcept { tjDestroy(handle); }
};

cairo_surface_t* DecodeJpeg(const std::string& bytes) {
  std::unique_ptr<void, TurboJpegFree> decoder(tjInitDecompress());
  if (!decoder) return nullptr;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(decoder.get(), data, size, &width, &height, &subsampling, &colorspace) != 0 ||
      !UsableSize(width, height))
    return nullptr;
  // Every scan of a progressive image is a pass over all of it: a few bytes each, thousands of
  // them would hold the processor for minutes (7 ms a scan of 16 megapixels). Encoders write about
  // ten; the work of 32 scans of the largest picture (a second) is the most allowed.
  if (CountScans(data, size) * width * height > kMaxDecodedPixels * 32) return nullptr;
  cairo_surface_t* surface = Checked(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (!surface) return nullptr;
  cairo_surface_flush(surface);
  // Cairo's 32-bit pixels are native-endian words; on a little-endian machine their bytes are
  // blue, green, red and the unused alpha.
  const int pixelFormat = std::endian::native == std::endian::little ? TJPF_BGRX : TJPF_XRGB;
  // A damaged tail still gives the rows before it: warnings are not failures. More than 500 scans
  // is an error even in a small image, where the count above would allow them.
  if (tjDecompress2(decoder.get(), data, size, cairo_image_surface_get_data(surface), width,
                    cairo_image_surface_get_stride(surface), height, pixelFormat,
                    TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS) != 0 &&
      tjGetErrorCode(decoder.get()) != TJERR_WARNING) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_mark_dirty(surface);
  // The vector backends embed the original; the bytes live as long as the document's image.
  cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG, data, size, nullptr, nullptr);
  return surface;
}

struct GifClose {
  void operator()(GifFileType* file) const noexcept {
    int error = 0;
    DGifCloseFile(file, &error);
  }
};

// The first frame over the logical screen, transparent where the frame says so or does not reach.
cairo_surface_t* DecodeGif(const std::string& bytes) {
  struct Reader {
    const std::string& bytes;
    size_t at = 0;
  } reader{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(
      &reader,
      [](GifFileType* file, GifByteType* out, int length) -> int {
        auto* r = static_cast<Reader*>(file->UserData);
        const size_t take = std::min(static_cast<size_t>(std::max(length, 0)), r->bytes.size() - r->at);
        std::memcpy(out, r->bytes.data() + r->at, take);
        r->at += take;
        return static_cast<int>(take);
      },
      &error));
  if (!gif || !UsableSize(gif->SWidth, gif->SHeight)) return nullptr;
  // Only the first image is read: an animation's later frames would cost time and memory for nothing.
  GifRecordType record;
  int transparent = -1;
  do {
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return nullptr;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (DGifGetExtension(gif.get(), &code, &extension) == GIF_ERROR) return nullptr;
      while (extension) {
        if (code == GRAPHICS_EXT_FUNC_CODE && extension[0] >= 4 && (extension[1] & 1)) transparent = extension[4];
        if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR) return nullptr;
        code = 0;
      }
    }
  } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
  if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR) return nullptr;
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colors || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
      static_cast<int64_t>(frame.Width) * frame.Height > kMaxDecodedPixels)
    return nullptr;
  const int width = gif->SWidth, height = gif->SHeight;
  cairo_surface_t* surface = Checked(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (!surface) return nullptr;
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::memset(pixels, 0, static_cast<size_t>(stride) * static_cast<size_t>(height));
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  auto putRow = [&](int row) {
    const int y = frame.Top + row;
    if (y >= height) return;
    auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (int x = 0; x < frame.Width && frame.Left + x < width; ++x) {
      const int index = line[static_cast<size_t>(x)];
      if (index == transparent || index >= colors->ColorCount) continue;
      const GifColorType& c = colors->Colors[index];
      out[frame.Left + x] = 0xFF000000u | static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
    }
  };
  // Interlaced images come in four passes over every eighth, fourth and second row.
  static constexpr int kOffsets[] = {0, 4, 2, 1}, kSteps[] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  // Rows below the screen are not shown: a frame taller than its screen is read only as far as it.
  const int rows = frame.Interlace ? frame.Height : std::min(frame.Height, std::max(0, height - frame.Top));
  for (int pass = 0; pass < passes; ++pass) {
    for (int row = frame.Interlace ? kOffsets[pass] : 0; row < rows; row += frame.Interlace ? kSteps[pass] : 1) {
      if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
        // What arrived stays; a cut file shows its top part.
        cairo_surface_mark_dirty(surface);
        return surface;
      }
      putRow(row);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

cairo_surface_t* DecodeImage(const ImageContent& image) {
  if (image.mimeType == "image/png") return DecodePng(image.bytes);
  if (image.mimeType == "image/jpeg") return DecodeJpeg(image.bytes);
  if (image.mimeType == "image/gif") return DecodeGif(image.bytes);
  return nullptr;
}

}  // namespace zeda::render
