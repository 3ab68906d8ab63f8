#include "platform/TextEncoding.h"

#include <cstdlib>

#include "platform/Memory.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/mman.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace zeda::platform {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// Lower case with '-', '_', ' ' and '.' removed, so "Windows_1250", "cp-1250" and "CP1250" all
// compare alike.
std::string AliasKey(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char c : text) {
    if (c == '-' || c == '_' || c == ' ' || c == '.') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    key.push_back(c);
  }
  return key;
}

bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}
bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void NoteDamage(DecodeDamage* damage, size_t offset) {
  if (damage && damage->count++ == 0) damage->firstOffset = offset;
}

// iconv reads "NAME//IGNORE" and "NAME//TRANSLIT" as requests to drop or approximate what the
// encoding cannot hold; both would bypass the count of unmappable characters (and IGNORE makes
// iconv report an error only after it consumed the whole input).
bool HasConversionSuffix(std::string_view name) {
  return name.find('/') != std::string_view::npos;
}

[[noreturn]] void RejectConversionSuffix(std::string_view nameForErrors) {
  throw EncodingError(
      "unsupported encoding '" + std::string(nameForErrors) +
      "': suffixes such as //IGNORE and //TRANSLIT are not accepted; name the encoding alone");
}

}  // namespace

// Owns an iconv descriptor so that every exit path closes it.
class IconvHandle {
 public:
  IconvHandle(const std::string& to, const std::string& from, std::string_view nameForErrors)
      : cd_(reinterpret_cast<iconv_t>(-1)) {
    if (HasConversionSuffix(to) || HasConversionSuffix(from)) RejectConversionSuffix(nameForErrors);
    cd_ = iconv_open(to.c_str(), from.c_str());
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      if (errno == EINVAL) throw EncodingError("unknown encoding '" + std::string(nameForErrors) + "'");
      throw std::bad_alloc();
    }
  }
  ~IconvHandle() { iconv_close(cd_); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

DamagedTextWarning::DamagedTextWarning(size_t count, size_t firstOffset, std::string_view encoding)
    : std::runtime_error(std::to_string(count) +
                         (count == 1 ? " malformed byte sequence" : " malformed byte sequences") + " in " +
                         std::string(encoding) + " text replaced by U+FFFD (the first at byte " +
                         std::to_string(firstOffset) + ")"),
      count_(count),
      firstOffset_(firstOffset) {}

// ---- UTF-8 -> UTF-16 ----------------------------------------------------------------------------

// Decodes with the "maximal subpart" rule: a lead byte followed by the longest run of bytes that
// could still begin a well-formed sequence becomes one U+FFFD, so a damaged character never eats
// the valid text after it and every decoder following the rule agrees on the count.
namespace {

// The shape of a well-formed sequence starting with `lead` (>= 0x80): its length and the range of
// its second byte. False for a byte that cannot start one: a stray continuation byte, C0/C1
// (always overlong) or F5..FF.
bool Utf8SequenceShape(uint8_t lead, size_t& length, uint8_t& secondLow, uint8_t& secondHigh) noexcept {
  secondLow = 0x80;
  secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;   // overlong
    if (lead == 0xED) secondHigh = 0x9F;  // UTF-16 surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;   // overlong
    if (lead == 0xF4) secondHigh = 0x8F;  // beyond U+10FFFF
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Decodes with the "maximal subpart" rule: a lead byte followed by the longest run of bytes that
// could still begin a well-formed sequence becomes one U+FFFD, so a damaged character never eats
// the valid text after it and every decoder following the rule agrees on the count.
size_t DecodeUtf8Into(std::span<const uint8_t> bytes, char16_t* const begin, DecodeDamage* damage,
                      size_t firstOffset) noexcept {
  const size_t size = bytes.size();
  char16_t* out = begin;
  const uint8_t* const data = bytes.data();
  size_t i = 0;

  while (i < size) {
    // Mostly-ASCII text is the common case for large files: widen eight bytes per step.
    while (i + 8 <= size) {
      uint64_t block;
      std::memcpy(&block, data + i, 8);
      if (block & 0x8080808080808080ULL) break;
      for (int k = 0; k < 8; ++k) out[k] = data[i + k];
      out += 8;
      i += 8;
    }
    if (i >= size) break;

    const uint8_t lead = data[i];
    if (lead < 0x80) {
      *out++ = lead;
      ++i;
      continue;
    }

    size_t length;
    uint8_t secondLow, secondHigh;
    if (!Utf8SequenceShape(lead, length, secondLow, secondHigh)) {
      NoteDamage(damage, firstOffset + i);
      *out++ = kReplacement;
      ++i;
      continue;
    }
    uint32_t codePoint = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);

    size_t taken = 1;
    bool complete = true;
    for (; taken < length; ++taken) {
      if (i + taken >= size) {
        complete = false;
        break;
      }
      const uint8_t next = data[i + taken];
      const uint8_t low = taken == 1 ? secondLow : 0x80;
      const uint8_t high = taken == 1 ? secondHigh : 0xBF;
      if (next < low || next > high) {
        complete = false;
        break;
      }
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (!complete) NoteDamage(damage, firstOffset + i);
    i += taken;
    if (!complete) {
      *out++ = kReplacement;
    } else if (codePoint >= 0x10000) {
      codePoint -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(codePoint);
    }
  }
  return static_cast<size_t>(out - begin);
}

size_t Utf8BoundaryAtOrBefore(std::span<const uint8_t> bytes, size_t at) noexcept {
  if (at >= bytes.size()) return bytes.size();
  // A cut before a byte that is not a continuation byte never changes decoding; a lead byte more
  // than three bytes back cannot reach past the cut either.
  for (size_t back = 0; back < 4 && at - back > 0; ++back) {
    if ((bytes[at - back] & 0xC0) != 0x80) return at - back;
  }
  return at;
}

DecodeDamage CheckUtf8(std::span<const uint8_t> bytes) noexcept {
  DecodeDamage damage;
  const size_t size = bytes.size();
  const uint8_t* const data = bytes.data();
  auto note = [&damage](size_t offset) {
    if (damage.count++ == 0) damage.firstOffset = offset;
  };
  size_t i = 0;
  while (i < size) {
    while (i + 8 <= size) {
      uint64_t block;
      std::memcpy(&block, data + i, 8);
      if (block & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= size) break;
    const uint8_t lead = data[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The common two-byte letters (Latin, Greek, Cyrillic) without the general walk.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (data[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    size_t length;
    uint8_t secondLow, secondHigh;
    if (!Utf8SequenceShape(lead, length, secondLow, secondHigh)) {
      note(i);
      ++i;
      continue;
    }
    // The same walk as the decoder's, so the count is the number of U+FFFD it writes.
    size_t taken = 1;
    for (; taken < length; ++taken) {
      if (i + taken >= size) break;
      const uint8_t next = data[i + taken];
      if (next < (taken == 1 ? secondLow : 0x80) || next > (taken == 1 ? secondHigh : 0xBF)) break;
    }
    if (taken < length) note(i);
    i += taken;
  }
  return damage;
}

namespace {

std::u16string DecodeUtf8(std::span<const uint8_t> bytes) {
  // Every input byte yields at most one UTF-16 unit (four bytes give a surrogate pair), so one
  // allocation is enough.
  std::u16string result;
  ReserveLarge(result, bytes.size());
  result.resize(bytes.size());
  result.resize(DecodeUtf8Into(bytes, result.data()));
  return result;
}

// ---- UTF-16 bytes -> UTF-16 ---------------------------------------------------------------------

// Unpaired surrogates become U+FFFD so that every decoder hands the model well-formed text.
std::u16string DecodeUtf16(std::span<const uint8_t> bytes, bool bigEndian, DecodeDamage* damage) {
  const size_t units = bytes.size() / 2;
  std::u16string result;
  ReserveLarge(result, units + bytes.size() % 2);
  result.resize(units + bytes.size() % 2);
  const uint8_t* data = bytes.data();
  const int highShift = bigEndian ? 0 : 1;
  for (size_t k = 0; k < units; ++k) {
    result[k] = static_cast<char16_t>((data[2 * k + highShift] << 8) | data[2 * k + 1 - highShift]);
  }
  for (size_t k = 0; k < units; ++k) {
    const char16_t unit = result[k];
    if (!IsSurrogate(unit)) continue;
    if (IsHighSurrogate(unit) && k + 1 < units && IsLowSurrogate(result[k + 1])) {
      ++k;
    } else {
      result[k] = kReplacement;
      NoteDamage(damage, 2 * k);
    }
  }
  if (bytes.size() % 2) {
    result[units] = kReplacement;
    NoteDamage(damage, 2 * units);
  }
  return result;
}

// ---- Other encodings via iconv ------------------------------------------------------------------

void AppendUtf16LeBytes(std::u16string& result, const char* bytes, size_t count) {
  const size_t start = result.size();
  result.resize(start + count / 2);
  for (size_t k = 0; k < count / 2; ++k) {
    result[start + k] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * k]) |
                                              (static_cast<uint8_t>(bytes[2 * k + 1]) << 8));
  }
}

std::u16string DecodeWithIconv(std::span<const uint8_t> bytes, const std::string& encoding,
                               std::string_view nameForErrors, DecodeDamage* damage) {
  IconvHandle cd("UTF-16LE", encoding, nameForErrors);
  std::u16string result;
  ReserveLarge(result, bytes.size());

  // iconv never reads past inLeft, and a fixed output window keeps memory flat for big files.
  char buffer[64 * 1024];
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  size_t inLeft = bytes.size();
  bool flushed = false;
  while (!flushed) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    // With the input used up, a last call lets a stateful encoding emit a pending shift state.
    const bool flushing = inLeft == 0;
    const size_t status = flushing ? iconv(cd.Get(), nullptr, nullptr, &out, &outLeft)
                                   : iconv(cd.Get(), &in, &inLeft, &out, &outLeft);
    const int error = status == static_cast<size_t>(-1) ? errno : 0;
    AppendUtf16LeBytes(result, buffer, static_cast<size_t>(out - buffer));
    if (flushing) {
      flushed = error != E2BIG;
      continue;
    }
    if (error == 0 || error == E2BIG) continue;
    if (error == EILSEQ) {
      NoteDamage(damage, bytes.size() - inLeft);
      result.push_back(kReplacement);
      ++in;
      --inLeft;
    } else if (error == EINVAL) {
      // An incomplete sequence is only possible at the end of the input.
      NoteDamage(damage, bytes.size() - inLeft);
      result.push_back(kReplacement);
      inLeft = 0;
    } else {
      throw EncodingError("cannot convert from '" + std::string(nameForErrors) +
                          "': " + std::generic_category().message(error));
    }
  }
  return result;
}

// ---- UTF-16 -> bytes ----------------------------------------------------------------------------

void NoteUnmappable(EncodeResult& result, size_t index) {
  if (result.unmappableCount++ == 0) result.firstUnmappableIndex = index;
}

}  // namespace

void AppendEncodedUtf8(std::u16string_view text, size_t firstIndex, EncodeResult& result) {
  std::string& out = result.bytes;
  const size_t size = text.size();
  const size_t written = out.size();
  // Sized for the worst case (3 bytes per unit) and written through a pointer: push_back's
  // capacity check per byte was most of the cost of saving a large document.
  if (written == 0) ReserveLarge(out, size * 3);
  out.resize(written + size * 3);
  char* dst = out.data() + written;
  const char16_t* src = text.data();
  size_t i = 0;
  while (i < size) {
    // Runs of ASCII, four units at a time.
    while (i + 4 <= size) {
      uint64_t four;
      std::memcpy(&four, src + i, sizeof four);
      if (four & 0xFF80FF80FF80FF80ull) break;
      dst[0] = static_cast<char>(src[i]);
      dst[1] = static_cast<char>(src[i + 1]);
      dst[2] = static_cast<char>(src[i + 2]);
      dst[3] = static_cast<char>(src[i + 3]);
      dst += 4;
      i += 4;
    }
    if (i >= size) break;
    const char16_t unit = src[i];
    if (unit < 0x80) {
      *dst++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
      *dst++ = static_cast<char>(0xC0 | (unit >> 6));
      *dst++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else if (!IsSurrogate(unit)) {
      *dst++ = static_cast<char>(0xE0 | (unit >> 12));
      *dst++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      *dst++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(src[i + 1])) {
      const uint32_t codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (src[i + 1] - 0xDC00u);
      *dst++ = static_cast<char>(0xF0 | (codePoint >> 18));
      *dst++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
      *dst++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      *dst++ = static_cast<char>(0x80 | (codePoint & 0x3F));
      ++i;
    } else {
      NoteUnmappable(result, firstIndex + i);
      *dst++ = '?';
    }
    ++i;
  }
  out.resize(static_cast<size_t>(dst - out.data()));
}

namespace {

void AppendEncodedUtf16(std::u16string_view text, size_t firstIndex, bool bigEndian, EncodeResult& result) {
  std::string& out = result.bytes;
  const size_t written = out.size();
  if (written == 0) ReserveLarge(out, text.size() * 2);
  out.resize(written + text.size() * 2);
  char* const dst = out.data() + written;
  auto put = [&](size_t index, char16_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    dst[2 * index] = bigEndian ? high : low;
    dst[2 * index + 1] = bigEndian ? low : high;
  };
  const size_t size = text.size();
  for (size_t i = 0; i < size; ++i) {
    const char16_t unit = text[i];
    if (!IsSurrogate(unit)) {
      put(i, unit);
    } else if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(text[i + 1])) {
      put(i, unit);
      put(i + 1, text[i + 1]);
      ++i;
    } else {
      NoteUnmappable(result, firstIndex + i);
      put(i, u'?');
    }
  }
}

// One iconv call in a loop over a fixed output window; `text` null flushes the shift state.
void AppendWithIconv(iconv_t cd, const std::u16string_view* text, size_t firstIndex,
                     std::string_view nameForErrors, EncodeResult& result) {
  // The text already is UTF-16LE in memory on little-endian machines: no copy of a large document.
  std::string swapped;
  char* inStart = nullptr;
  size_t inLeft = 0;
  if (text) {
    if constexpr (std::endian::native == std::endian::little) {
      inStart = const_cast<char*>(reinterpret_cast<const char*>(text->data()));
    } else {
      swapped.resize(text->size() * 2);
      for (size_t k = 0; k < text->size(); ++k) {
        swapped[2 * k] = static_cast<char>((*text)[k] & 0xFF);
        swapped[2 * k + 1] = static_cast<char>((*text)[k] >> 8);
      }
      inStart = swapped.data();
    }
    inLeft = text->size() * 2;
  }
  char buffer[64 * 1024];
  char* in = inStart;

  // Writes '?' through the converter itself, so a stateful target first returns to a state in
  // which '?' means '?'.
  auto writeQuestionMark = [&] {
    char question[2] = {'?', '\0'};
    char* qIn = question;
    size_t qLeft = 2;
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd, &qIn, &qLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
      result.bytes.push_back('?');
    } else {
      result.bytes.append(buffer, static_cast<size_t>(out - buffer));
    }
  };

  for (;;) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t status =
        text ? iconv(cd, &in, &inLeft, &out, &outLeft) : iconv(cd, nullptr, nullptr, &out, &outLeft);
    const int error = status == static_cast<size_t>(-1) ? errno : 0;
    result.bytes.append(buffer, static_cast<size_t>(out - buffer));
    if (error == E2BIG) continue;
    if (!text || error == 0) {
      if (!text || inLeft == 0) return;
      continue;
    }
    if (error == EILSEQ || error == EINVAL) {
      // EILSEQ: the target lacks the character, or a lone surrogate; EINVAL: a high surrogate
      // at the very end. Either way one character, one or two units long, becomes '?'.
      const size_t index = static_cast<size_t>(in - inStart) / 2;
      // The converter must stop at the character it could not take; anything else (a converter
      // that consumed the input and still failed) would send the skip below past the end.
      if (inLeft < 2 || index >= text->size() || static_cast<size_t>(in - inStart) % 2 != 0) {
        throw EncodingError("cannot convert to '" + std::string(nameForErrors) + "': the converter failed");
      }
      size_t units = 1;
      if (inLeft >= 4 && IsHighSurrogate((*text)[index]) && IsLowSurrogate((*text)[index + 1])) units = 2;
      NoteUnmappable(result, firstIndex + index);
      writeQuestionMark();
      in += 2 * units;
      inLeft -= 2 * units;
      if (inLeft == 0) return;
    } else {
      throw EncodingError("cannot convert to '" + std::string(nameForErrors) +
                          "': " + std::generic_category().message(error));
    }
  }
}

}  // namespace

BlockEncoder::BlockEncoder(std::string_view encoding)
    : name_(NormalizeEncodingName(encoding)), nameForErrors_(encoding) {
  if (name_ == "UTF-8") {
    kind_ = Kind::Utf8;
  } else if (name_ == "UTF-16LE") {
    kind_ = Kind::Utf16Le;
  } else if (name_ == "UTF-16BE" || name_ == "UTF-16") {
    kind_ = Kind::Utf16Be;
  } else {
    kind_ = Kind::Iconv;
    converter_ = std::make_unique<IconvHandle>(name_, "UTF-16LE", nameForErrors_);
  }
}

BlockEncoder::~BlockEncoder() = default;

void BlockEncoder::Append(std::u16string_view block, EncodeResult& result) {
  switch (kind_) {
    case Kind::Utf8:
      AppendEncodedUtf8(block, index_, result);
      break;
    case Kind::Utf16Le:
    case Kind::Utf16Be:
      AppendEncodedUtf16(block, index_, kind_ == Kind::Utf16Be, result);
      break;
    case Kind::Iconv:
      if (!block.empty()) AppendWithIconv(converter_->Get(), &block, index_, nameForErrors_, result);
      break;
  }
  index_ += block.size();
}

void BlockEncoder::Finish(EncodeResult& result) {
  if (kind_ == Kind::Iconv) AppendWithIconv(converter_->Get(), nullptr, index_, nameForErrors_, result);
}

// ---- Byte-order marks ---------------------------------------------------------------------------

ByteOrderMark DetectByteOrderMark(std::span<const uint8_t> bytes) noexcept {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return ByteOrderMark::Utf8;
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return ByteOrderMark::Utf16Le;
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return ByteOrderMark::Utf16Be;
  return ByteOrderMark::None;
}

size_t ByteOrderMarkLength(ByteOrderMark mark) noexcept {
  switch (mark) {
    case ByteOrderMark::Utf8:
      return 3;
    case ByteOrderMark::Utf16Le:
    case ByteOrderMark::Utf16Be:
      return 2;
    case ByteOrderMark::None:
      break;
  }
  return 0;
}

std::string_view ByteOrderMarkEncoding(ByteOrderMark mark) noexcept {
  switch (mark) {
    case ByteOrderMark::Utf8:
      return "UTF-8";
    case ByteOrderMark::Utf16Le:
      return "UTF-16LE";
    case ByteOrderMark::Utf16Be:
      return "UTF-16BE";
    case ByteOrderMark::None:
      break;
  }
  return {};
}

std::string_view EncodingPreamble(std::string_view encoding) noexcept {
  try {
    const std::string name = NormalizeEncodingName(encoding);
    if (name == "UTF-8") return "\xEF\xBB\xBF";
    if (name == "UTF-16LE") return "\xFF\xFE";
    // Plain "UTF-16" is written big-endian, as Decode reads it without a mark.
    if (name == "UTF-16BE" || name == "UTF-16") return "\xFE\xFF";
  } catch (...) {
  }
  return {};
}

// ---- Names --------------------------------------------------------------------------------------

std::string NormalizeEncodingName(std::string_view name) {
  const std::string key = AliasKey(name);
  if (key == "utf8") return "UTF-8";
  if (key == "utf16le") return "UTF-16LE";
  if (key == "utf16be") return "UTF-16BE";
  if (key == "utf16") return "UTF-16";
  if (key == "latin1" || key == "iso88591") return "ISO-8859-1";
  if (key == "ascii" || key == "usascii" || key == "ansix341968") return "US-ASCII";

  // Windows code pages, spelled "cp1250", "windows-1250" or just "1250".
  for (std::string_view prefix : {"windows", "cp", "xcp", ""}) {
    if (key.size() == prefix.size() + 4 && key.starts_with(prefix)) {
      const std::string_view digits = std::string_view(key).substr(prefix.size());
      if (digits.starts_with("125") && digits[3] >= '0' && digits[3] <= '8') {
        return "WINDOWS-" + std::string(digits);
      }
    }
  }
  // DOS code pages: the detector says "IBM866", people say "866" or "cp866"; iconv takes "CP866".
  for (std::string_view prefix : {"cp", "ibm", ""}) {
    if (key.size() == prefix.size() + 3 && key.starts_with(prefix)) {
      const std::string_view digits = std::string_view(key).substr(prefix.size());
      if (digits == "437" || digits == "850" || digits == "852" || digits == "855" || digits == "866") {
        return "CP" + std::string(digits);
      }
    }
  }
  if (key == "maccyrillic" || key == "xmaccyrillic") return "MAC-CYRILLIC";
  if (key == "maccentraleurope" || key == "xmacce") return "MAC-CENTRALEUROPE";
  if (key == "shiftjis" || key == "sjis") return "SHIFT_JIS";
  return AsciiUpper(name);
}

bool IsEncodingSupported(std::string_view name) {
  if (HasConversionSuffix(name)) return false;
  const std::string normalized = NormalizeEncodingName(name);
  if (normalized == "UTF-8" || normalized == "UTF-16LE" || normalized == "UTF-16BE" ||
      normalized == "UTF-16") {
    return true;
  }
  const iconv_t cd = iconv_open("UTF-16LE", normalized.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

namespace {
std::string ReadSystemDefaultEncoding() {
  // A private locale object: setlocale would change the codeset for every thread in the process.
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return "UTF-8";
  const char* codeset = nl_langinfo_l(CODESET, locale);
  std::string name = codeset ? codeset : "";
  freelocale(locale);
  if (name.empty() || name == "ANSI_X3.4-1968" || name == "C" || name == "POSIX") return "UTF-8";
  const std::string normalized = NormalizeEncodingName(name);
  return normalized == "US-ASCII" ? "UTF-8" : normalized;
}
}  // namespace

std::string SystemDefaultEncoding() {
  // Every new document asks (its options name the encoding); loading the locale each time cost
  // more than building the document. The answer is kept while the variables that choose it stay.
  auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "\x01");
  };
  const std::string key = variable("LC_ALL") + '\0' + variable("LC_CTYPE") + '\0' + variable("LANG");
  thread_local std::string cachedKey;
  thread_local std::string cachedEncoding;
  if (cachedEncoding.empty() || key != cachedKey) {
    cachedEncoding = ReadSystemDefaultEncoding();
    cachedKey = key;
  }
  return cachedEncoding;
}

// ---- Detection ----------------------------------------------------------------------------------

namespace {

constexpr size_t kDetectorEnough = 4096;

struct DetectorState {
  uchardet_t detector;
  size_t fed = 0;
};

}  // namespace

CharsetDetector::CharsetDetector() {
  const uchardet_t detector = uchardet_new();
  if (!detector) throw std::bad_alloc();
  handle_ = new DetectorState{detector};
}

CharsetDetector::~CharsetDetector() {
  auto* state = static_cast<DetectorState*>(handle_);
  uchardet_delete(state->detector);
  delete state;
}

bool CharsetDetector::Feed(std::span<const uint8_t> bytes) {
  auto* state = static_cast<DetectorState*>(handle_);
  if (finished_) return true;
  if (!bytes.empty()) {
    uchardet_handle_data(state->detector, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    state->fed += bytes.size();
  }
  return state->fed >= kDetectorEnough;
}

std::optional<std::string> CharsetDetector::Result() {
  auto* state = static_cast<DetectorState*>(handle_);
  if (!finished_) {
    uchardet_data_end(state->detector);
    finished_ = true;
  }
  const char* charset = uchardet_get_charset(state->detector);
  if (!charset || !*charset) return std::nullopt;
  const std::string name = NormalizeEncodingName(charset);
  // Pure ASCII is valid UTF-8, and UTF-8 is what the user's later edits will need.
  if (name == "US-ASCII") return "UTF-8";
  return name;
}

std::optional<std::string> DetectEncoding(std::span<const uint8_t> bytes, size_t limit) {
  CharsetDetector detector;
  const std::span<const uint8_t> sample = bytes.first(std::min(limit, bytes.size()));
  for (size_t offset = 0; offset < sample.size(); offset += 1024) {
    if (detector.Feed(sample.subspan(offset, std::min<size_t>(1024, sample.size() - offset)))) break;
  }
  return detector.Result();
}

namespace {

bool IsLetter(char16_t ch) {
  if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z')) return true;
  if (ch == 0xAA || ch == 0xB5 || ch == 0xBA) return true;
  if (ch >= 0xC0 && ch <= 0x24F) return ch != 0xD7 && ch != 0xF7;
  return (ch >= 0x386 && ch <= 0x3FF) || (ch >= 0x400 && ch <= 0x52F);
}

bool IsTypographicMark(char16_t ch) {
  switch (ch) {
    case 0xA0:
    case 0xAB:
    case 0xBB:
    case 0xB0:
    case 0x2013:
    case 0x2014:
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2022:
    case 0x2026:
    case 0x2039:
    case 0x203A:
    case 0x20AC:
      return true;
    default:
      return false;
  }
}

// How many non-ASCII characters of `text` read like text: letters next to a letter, and
// punctuation that does not sit inside a word. Box drawing, symbols in the middle of words and
// lone letters count for nothing.
size_t PlausibleCharacters(std::u16string_view text) {
  size_t plausible = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch < 0x80) continue;
    const bool letterBefore = i > 0 && IsLetter(text[i - 1]);
    const bool letterAfter = i + 1 < text.size() && IsLetter(text[i + 1]);
    if (IsLetter(ch) ? (letterBefore || letterAfter)
                     : (IsTypographicMark(ch) && !(letterBefore && letterAfter))) {
      ++plausible;
    }
  }
  return plausible;
}

}  // namespace

std::string PreferWindowsCodePage(const std::string& detected, std::span<const uint8_t> bytes) {
  struct Alternatives {
    std::string_view dos;
    std::string_view windows[2];
  };
  // The Windows pages of the same script, the more common one first: a tie goes to it.
  static constexpr Alternatives kAlternatives[] = {
      {"CP437", {"WINDOWS-1252", {}}},
      {"CP850", {"WINDOWS-1252", {}}},
      {"CP852", {"WINDOWS-1252", "WINDOWS-1250"}},
      {"CP855", {"WINDOWS-1251", {}}},
      {"CP866", {"WINDOWS-1251", {}}},
  };
  const std::string name = NormalizeEncodingName(detected);
  const Alternatives* alternatives = nullptr;
  for (const auto& entry : kAlternatives) {
    if (entry.dos == name) alternatives = &entry;
  }
  if (!alternatives) return detected;

  // A sample is enough to compare readings; a whole large file would only cost time.
  const std::span<const uint8_t> sample = bytes.first(std::min<size_t>(bytes.size(), 256 * 1024));
  const size_t dosScore = PlausibleCharacters(Decode(sample, name));
  std::string best;
  size_t bestScore = 0;
  for (std::string_view windows : alternatives->windows) {
    if (windows.empty()) continue;
    DecodeDamage damage;
    const std::u16string text = Decode(sample, windows, &damage);
    // A byte the Windows page leaves undefined is evidence for the DOS page.
    if (damage.count > 0) continue;
    const size_t score = PlausibleCharacters(text);
    if (score >= dosScore && (best.empty() || score > bestScore)) {
      best = windows;
      bestScore = score;
    }
  }
  return best.empty() ? detected : best;
}

// ---- Conversion ---------------------------------------------------------------------------------

std::u16string Decode(std::span<const uint8_t> bytes, std::string_view encoding, DecodeDamage* damage) {
  const std::string name = NormalizeEncodingName(encoding);
  if (name == "UTF-8") {
    if (damage) *damage = CheckUtf8(bytes);
    return DecodeUtf8(bytes);
  }
  if (name == "UTF-16LE") return DecodeUtf16(bytes, false, damage);
  if (name == "UTF-16BE") return DecodeUtf16(bytes, true, damage);
  if (name == "UTF-16") {
    // Without a mark the byte order is big-endian, as the Unicode standard prescribes. The mark is
    // only taken off here, where it decides the order; a U+FEFF after it is text.
    const ByteOrderMark mark = DetectByteOrderMark(bytes);
    if (mark == ByteOrderMark::Utf16Le || mark == ByteOrderMark::Utf16Be) {
      std::u16string text = DecodeUtf16(bytes.subspan(2), mark == ByteOrderMark::Utf16Be, damage);
      if (damage && damage->count > 0) damage->firstOffset += 2;
      return text;
    }
    return DecodeUtf16(bytes, true, damage);
  }
  return DecodeWithIconv(bytes, name, encoding, damage);
}

EncodeResult Encode(std::u16string_view text, std::string_view encoding) {
  BlockEncoder encoder(encoding);
  EncodeResult result;
  if (encoder.IsIconv()) ReserveLarge(result.bytes, text.size());
  encoder.Append(text, result);
  encoder.Finish(result);
  return result;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  return DecodeUtf8({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::string Utf16ToUtf8(std::u16string_view text) {
  EncodeResult result;
  AppendEncodedUtf8(text, 0, result);
  return std::move(result.bytes);
}

}  // namespace zeda::platform
