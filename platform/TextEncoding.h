// Character encodings: byte-order marks, statistical detection and conversion between bytes and
// UTF-16 text, over uchardet and iconv (with a hand-written UTF-8 path, the common case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zeda::platform {

// Raised for an encoding name that iconv does not know, or one with a conversion suffix
// ("//IGNORE", "//TRANSLIT"): those would drop or replace characters without a word.
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reported (not thrown at the caller) when decoding replaced malformed bytes with U+FFFD: the text
// loaded, but not all of it as written.
class DamagedTextWarning : public std::runtime_error {
 public:
  DamagedTextWarning(size_t count, size_t firstOffset, std::string_view encoding);
  size_t Count() const noexcept { return count_; }
  size_t FirstOffset() const noexcept { return firstOffset_; }

 private:
  size_t count_;
  size_t firstOffset_;
};

// Where decoding replaced malformed input with U+FFFD.
struct DecodeDamage {
  // Malformed sequences, each replaced by one U+FFFD.
  size_t count = 0;
  // Byte offset of the first one in the bytes decoded.
  size_t firstOffset = 0;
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

// Decodes bytes (without a byte-order mark) to UTF-16. Malformed sequences become U+FFFD and are
// counted in `damage` when given; the call never fails on content, only on an unknown encoding
// (EncodingError).
std::u16string Decode(std::span<const uint8_t> bytes, std::string_view encoding,
                      DecodeDamage* damage = nullptr);

// The malformed sequences DecodeUtf8Into would replace, without decoding: whether a whole file is
// UTF-8, at a few bytes per nanosecond.
DecodeDamage CheckUtf8(std::span<const uint8_t> bytes) noexcept;

// The detector tells DOS from Windows code pages by few bytes and may name a DOS page for a text
// whose bytes a Windows page of the same script reads as well (a Dutch text whose one non-ASCII
// byte is the Windows ellipsis came out as CP852 "u with ring"). Returns the Windows page when it
// explains the bytes at least as well as the detected DOS page, else `detected` unchanged.
std::string PreferWindowsCodePage(const std::string& detected, std::span<const uint8_t> bytes);

// Decodes UTF-8 into `out`, which has room for bytes.size() units, exactly as Decode does;
// returns the number of units written. Lets large inputs be decoded block by block. Replacements
// are added to `damage` when given, offsets counted from `firstOffset`.
size_t DecodeUtf8Into(std::span<const uint8_t> bytes, char16_t* out, DecodeDamage* damage = nullptr,
                      size_t firstOffset = 0) noexcept;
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
class IconvHandle;

// Encodes a text that arrives in blocks, as Encode encodes it whole, so a large document is never
// held as one more copy: unmappable characters are counted at their index in the whole text, and
// a stateful encoding keeps its state from block to block. A block must not end between the two
// halves of a surrogate pair. Unknown names and conversion suffixes raise EncodingError.
class BlockEncoder {
 public:
  explicit BlockEncoder(std::string_view encoding);
  ~BlockEncoder();
  BlockEncoder(const BlockEncoder&) = delete;
  BlockEncoder& operator=(const BlockEncoder&) = delete;

  void Append(std::u16string_view block, EncodeResult& result);
  // Ends the text: a stateful encoding returns to its initial state.
  void Finish(EncodeResult& result);
  // Whether bytes per character depend on the encoding's table (not UTF-8 or UTF-16).
  bool IsIconv() const noexcept { return kind_ == Kind::Iconv; }
  // The normalised name ("WINDOWS-1250").
  const std::string& Name() const noexcept { return name_; }

 private:
  enum class Kind { Utf8, Utf16Le, Utf16Be, Iconv };
  Kind kind_ = Kind::Utf8;
  std::string name_;
  std::string nameForErrors_;
  std::unique_ptr<IconvHandle> converter_;
  size_t index_ = 0;
};

// Appends the UTF-8 form of text that continues at UTF-16 index `firstIndex` to `result`, counting
// unpaired surrogates as Encode does; a text encoded block by block gives the bytes and counts of
// Encode, as long as no block ends between the two halves of a surrogate pair.
void AppendEncodedUtf8(std::u16string_view text, size_t firstIndex, EncodeResult& result);

// UTF-8 <-> UTF-16 helpers for the program's own strings.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace zeda::platform
