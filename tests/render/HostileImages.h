// Pictures made in code to attack a decoder: a few kilobytes that claim huge sizes or endless work.
#pragma once

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zeda::render::testing::hostile {

inline std::string BigEndian(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

inline std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return BigEndian(static_cast<uint32_t>(data.size())) + body + BigEndian(static_cast<uint32_t>(crc));
}

// An 8-bit RGB PNG claiming `width` x `height`, its pixel stream `rowBytes` zero bytes (the rows'
// filter bytes and black pixels), compressed: a few kilobytes stand for megabytes of rows.
inline std::string Png(uint32_t width, uint32_t height, size_t rowBytes) {
  const std::vector<Bytef> rows(rowBytes, 0);
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, rows.data(),
                      static_cast<uLong>(rows.size()), 9),
            Z_OK);
  packed.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", BigEndian(width) + BigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5)) +
         PngChunk("IDAT", packed) + PngChunk("IEND", "");
}

inline std::string Jpeg(int width, int height, int flags) {
  std::vector<unsigned char> gray(static_cast<size_t>(width) * height, 128);
  tjhandle encoder = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(
      tjCompress2(encoder, gray.data(), width, 0, height, TJPF_GRAY, &out, &size, TJSAMP_GRAY, 90, flags), 0);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(encoder);
  return bytes;
}

// A progressive grey JPEG of `side` x `side` with its last scan repeated `copies` more times: each
// repetition is a refinement the decoder only warns about, a few bytes, and a whole pass over the
// image.
inline std::string JpegWithRepeatedScan(int copies, int side = 16) {
  const std::string jpeg = Jpeg(side, side, TJFLAG_PROGRESSIVE);
  const size_t lastScan = jpeg.rfind("\xFF\xDA");
  EXPECT_NE(lastScan, std::string::npos);
  EXPECT_EQ(jpeg.compare(jpeg.size() - 2, 2, "\xFF\xD9"), 0);
  const std::string scan = jpeg.substr(lastScan, jpeg.size() - 2 - lastScan);
  std::string bytes = jpeg.substr(0, jpeg.size() - 2);
  for (int i = 0; i < copies; ++i) bytes += scan;
  return bytes + "\xFF\xD9";
}

}  // namespace zeda::render::testing::hostile
