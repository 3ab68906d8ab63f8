// Character encodings: byte-order marks, statistical detection and conversion between bytes and
// UTF-16 text, over uchardet and iconv (with a hand-written UTF-8 path, the common case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zeda::platform {

// Raised for an encoding name that iconv does not know.
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ByteOrderMark { None, Utf8, Utf16Le, Utf16Be };

// The mark the bytes start with, if any (UTF-8 EF BB BF, UTF-16 LE FF FE, UTF-16 BE FE FF).
ByteOrderMark DetectByteOrderMark(std::span<const uint8_t> bytes) noexcept;
size_t ByteOrderMarkLength(ByteOrderMark mark) noexcept;
// The encoding a mark announces ("UTF-8", "UTF-16LE", "UTF-16BE"); empty for None.
std::string_view ByteOrderMarkEncoding(ByteOrderMark mark) noexcept;
// The preamble written before text in `encoding`: the mark of UTF-8 and UTF-16, nothing otherwise.
std::string_view EncodingPreamble(std::string_view encoding) noexcept;

// Canonical upper-case name of an encoding ("utf8" -> "UTF-8", "cp1250" -> "WINDOWS-1250",
// "866" -> "CP866", "latin1" -> "ISO-8859-1"); unknown names are upper-cased and returned.
std::string NormalizeEncodingName(std::string_view name);
bool IsEncodingSupported(std::string_view name);

// The encoding a Linux user's text files are in: the locale's codeset, and UTF-8 when the
// locale is the C/POSIX one (ASCII) or unset. Never a lossy single-byte guess.
std::string SystemDefaultEncoding();

// Feeds bytes to the statistical detector. `Feed` returns true once the detector needs no more.
class CharsetDetector {
 public:
  CharsetDetector();
  ~CharsetDetector();
  CharsetDetector(const CharsetDetector&) = delete;
  CharsetDetector& operator=(const CharsetDetector&) = delete;

  bool Feed(std::span<const uint8_t> bytes);
  // The detected encoding, normalised; nullopt when the detector could not tell.
  std::optional<std::string> Result();

 private:
  void* handle_;
  bool finished_ = false;
};

// One-shot detection over the first `limit` bytes.
std::optional<std::string> DetectEncoding(std::span<const uint8_t> bytes, size_t limit = 4096);

// Decodes bytes (without a byte-order mark) to UTF-16. Malformed sequences become U+FFFD; the
// call never fails on content, only on an unknown encoding (EncodingError).
std::u16string Decode(std::span<const uint8_t> bytes, std::string_view encoding);

// Decodes UTF-8 into `out`, which has room for bytes.size() units, exactly as Decode does;
// returns the number of units written. Lets large inputs be decoded block by block.
size_t DecodeUtf8Into(std::span<const uint8_t> bytes, char16_t* out) noexcept;
// The largest cut point not after `at` such that decoding the bytes before it and the bytes after
// it separately gives the same text as decoding them together.
size_t Utf8BoundaryAtOrBefore(std::span<const uint8_t> bytes, size_t at) noexcept;

struct EncodeResult {
  std::string bytes;
  // Characters the target encoding cannot represent; each was written as '?'.
  size_t unmappableCount = 0;
  // UTF-16 index of the first such character, when there is one.
  size_t firstUnmappableIndex = 0;
};
// Encodes UTF-16 text (unpaired surrogates count as unmappable).
EncodeResult Encode(std::u16string_view text, std::string_view encoding);
// Appends the UTF-8 form of text that continues at UTF-16 index `firstIndex` to `result`, counting
// unpaired surrogates as Encode does; a text encoded block by block gives the bytes and counts of
// Encode, as long as no block ends between the two halves of a surrogate pair.
void AppendEncodedUtf8(std::u16string_view text, size_t firstIndex, EncodeResult& result);

// UTF-8 <-> UTF-16 helpers for the program's own strings.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace zeda::platform
