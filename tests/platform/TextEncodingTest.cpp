/*
 * Tests the text-encoding layer, which converts between bytes and UTF-16. The areas covered are
 * byte-order marks, encoding-name normalisation to names iconv accepts, the system default
 * encoding, Decode and Encode, a block encoder, charset detection, and a comparison with the iconv
 * program on a corpus. Decoding turns damaged input into U+FFFD and can report a DecodeDamage
 * count with the byte offset of the first replacement. Encoding writes '?' for each unmappable
 * character and records the count and the first index in EncodeResult. Names produced by the
 * detector are passed straight to Decode, so several tests check that path end to end.
 */
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <vector>

#include "platform/FileSystem.h"

namespace zeda::platform {
namespace {

using namespace std::string_view_literals;

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Decode without a damage report, for tests that only look at the text.
std::u16string DecodeText(std::string_view bytes, std::string_view encoding) {
  return Decode(AsBytes(bytes), encoding);
}

// Readable failure messages for UTF-16 strings.
std::string Show(std::u16string_view text) {
  // Printable ASCII is kept; every other code unit, surrogates included, becomes its four-digit
  // hex in angle brackets, so U+FFFD shows as "<FFFD>". The buffer of 8 fits those six characters
  // plus the terminator. Comparing Show output makes gtest failure messages legible.
  std::string out;
  char buffer[8];
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      std::snprintf(buffer, sizeof buffer, "<%04X>", static_cast<unsigned>(unit));
      out += buffer;
    }
  }
  return out;
}

// Czech text with every letter that distinguishes windows-1250 from its neighbours.
constexpr std::u16string_view kCzech = u"Příliš žluťoučký kůň úpěl ďábelské ódy";
// Expected windows-1250 bytes for kCzech, used in both directions below.
constexpr std::string_view kCzech1250 =
    "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1\x62\x65lsk\xE9 \xF3\x64y";

TEST(ByteOrderMarkTest, DetectsMarksAndIgnoresPartialOnes) {
  // A byte string shorter than a full mark must give None, length 0 and an empty encoding name,
  // and so must plain text and empty input.
  struct Case {
    std::string_view bytes;
    ByteOrderMark mark;
    size_t length;
    std::string_view encoding;
  };
  // clang-format off
  const Case cases[] = {
      {"\xEF\xBB\xBFtext", ByteOrderMark::Utf8, 3, "UTF-8"},
      {"\xEF\xBB\xBF", ByteOrderMark::Utf8, 3, "UTF-8"},
      {"\xFF\xFE" "a\0"sv, ByteOrderMark::Utf16Le, 2, "UTF-16LE"},
      {"\xFE\xFF\0a"sv, ByteOrderMark::Utf16Be, 2, "UTF-16BE"},
      {"\xEF\xBB", ByteOrderMark::None, 0, ""},
      {"\xFF", ByteOrderMark::None, 0, ""},
      {"", ByteOrderMark::None, 0, ""},
      {"plain", ByteOrderMark::None, 0, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // PrintToString escapes non-printable bytes so the trace is readable.
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const ByteOrderMark mark = DetectByteOrderMark(AsBytes(c.bytes));
    EXPECT_EQ(mark, c.mark);
    // The length is how many bytes a caller skips before decoding, as the corpus test does with
    // the body span.
    EXPECT_EQ(ByteOrderMarkLength(mark), c.length);
    EXPECT_EQ(ByteOrderMarkEncoding(mark), c.encoding);
  }
  // EncodingPreamble accepts aliases in any case and returns an empty string for encodings without
  // a mark.
  EXPECT_EQ(EncodingPreamble("utf8"), "\xEF\xBB\xBF");
  EXPECT_EQ(EncodingPreamble("UTF-16LE"), "\xFF\xFE");
  EXPECT_EQ(EncodingPreamble("utf-16be"), "\xFE\xFF");
  EXPECT_EQ(EncodingPreamble("cp1250"), "");
}

// Every canonical name must be one iconv accepts: the detector's names flow straight into Decode.
TEST(EncodingNameTest, AliasesAndDetectorNamesBecomeIconvNames) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"utf8", "UTF-8"},
      {"Utf-8", "UTF-8"},
      {"utf16le", "UTF-16LE"},
      {"utf-16le", "UTF-16LE"},
      {"utf16be", "UTF-16BE"},
      {"utf16", "UTF-16"},
      {"cp1250", "WINDOWS-1250"},
      {"windows1250", "WINDOWS-1250"},
      {"1250", "WINDOWS-1250"},
      {"Windows-1250", "WINDOWS-1250"},
      {"cp1251", "WINDOWS-1251"},
      {"1252", "WINDOWS-1252"},
      {"windows-1258", "WINDOWS-1258"},
      {"cp866", "CP866"},
      {"866", "CP866"},
      {"ibm866", "CP866"},
      {"latin1", "ISO-8859-1"},
      {"latin-1", "ISO-8859-1"},
      {"iso88591", "ISO-8859-1"},
      {"ascii", "US-ASCII"},
      {"us-ascii", "US-ASCII"},
      // Names the detector answers with.
      {"WINDOWS-1252", "WINDOWS-1252"},
      {"UTF-8", "UTF-8"},
      {"IBM866", "CP866"},
      {"IBM852", "CP852"},
      {"IBM855", "CP855"},
      {"ISO-8859-2", "ISO-8859-2"},
      {"MAC-CYRILLIC", "MAC-CYRILLIC"},
      {"MAC-CENTRALEUROPE", "MAC-CENTRALEUROPE"},
      {"ASCII", "US-ASCII"},
      {"KOI8-R", "KOI8-R"},
      {"SHIFT_JIS", "SHIFT_JIS"},
      {"euc-kr", "EUC-KR"},
      {"gb18030", "GB18030"},
  };
  // Each alias must both normalise to the expected name and be accepted by iconv.
  for (const auto& [alias, canonical] : cases) {
    SCOPED_TRACE(std::string(alias));
    EXPECT_EQ(NormalizeEncodingName(alias), canonical);
    EXPECT_TRUE(IsEncodingSupported(alias));
  }
  // An unknown name is still uppercased but is reported as unsupported.
  EXPECT_EQ(NormalizeEncodingName("no-such-thing"), "NO-SUCH-THING");
  EXPECT_FALSE(IsEncodingSupported("no-such-thing"));
}

TEST(EncodingNameTest, SystemDefaultIsUtf8UnderTheCLocaleAndLeavesTheProcessLocaleAlone) {
  // Copied into a string because the pointer getenv returns may not survive the setenv calls
  // below.
  const char* saved = getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  // Querying with nullptr does not change the locale; the copy keeps the answer stable across
  // later setlocale calls.
  const std::string before = setlocale(LC_CTYPE, nullptr);

  for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    // LC_ALL is changed between calls, so SystemDefaultEncoding must read the environment each
    // time instead of caching.
    setenv("LC_ALL", locale, 1);
    EXPECT_EQ(SystemDefaultEncoding(), "UTF-8");
  }
  // A locale that is not installed must not produce a single-byte guess either.
  setenv("LC_ALL", "xx_XX.ISO-8859-2", 1);
  EXPECT_EQ(SystemDefaultEncoding(), "UTF-8");

  // The process's own LC_CTYPE must be what it was before SystemDefaultEncoding was called.
  EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before);
  if (saved) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// A truncated but otherwise well-formed prefix collapses into one U+FFFD, while a byte that cannot
// begin or continue a sequence at that point gives one each. That is why an overlong three-byte
// form gives three replacements but a sequence cut at the end gives one.
TEST(DecodeUtf8Test, MalformedSequencesBecomeOneReplacementPerMaximalSubpart) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::u16string_view expected;
  };
  // clang-format off
  const Case cases[] = {
      {"stray continuation", "a\x80" "b", u"a\uFFFDb"},
      {"invalid lead bytes", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"two-byte overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"three-byte overlong", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"four-byte overlong", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated at end", "ab\xF0\x9F\x98", u"ab\uFFFD"},
      {"truncated before ASCII", "\xE2\x82" "A", u"\uFFFDA"},
      {"truncated before lead", "\xE2\x82\xE2\x82\xAC", u"\uFFFD\u20AC"},
      // The example the Unicode standard gives for substituting maximal subparts.
      {"mixed", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      {"largest valid", "\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80", u"\U0010FFFF\uD7FF\uE000"},
      {"supplementary", "a\xF0\x9F\x98\x80" "b", u"a\U0001F600b"},
      // Multibyte characters straddling the eight-byte ASCII blocks.
      {"across block", "abcdefg\xC3\xA9hijklmnopq\xE2\x82\xAC", u"abcdefgéhijklmnopq€"},
      {"bad byte after blocks", "0123456789abcdef\xC3", u"0123456789abcdef\uFFFD"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string decoded = DecodeText(c.bytes, "UTF-8");
    EXPECT_EQ(Show(decoded), Show(c.expected));
  }
}

// Random text of every UTF-8 length, with ASCII runs so characters land at every block offset.
TEST(DecodeUtf8Test, RandomValidTextRoundTrips) {
  // A fixed seed makes every run produce the same text.
  std::mt19937 random(20240611);
  // Values 3 to 5 fall to the default case, so half the draws are printable ASCII and multibyte
  // characters land at varied offsets.
  std::uniform_int_distribution<int> kind(0, 5);
  std::string utf8;
  std::u16string utf16;
  for (int n = 0; n < 20000; ++n) {
    uint32_t cp;
    switch (kind(random)) {
      case 0:
        cp = std::uniform_int_distribution<uint32_t>(0x80, 0x7FF)(random);
        break;
      case 1:
        cp = std::uniform_int_distribution<uint32_t>(0x800, 0xFFFF)(random);
        // Surrogate code points have no valid UTF-8 form, so they are swapped for a fixed
        // non-surrogate value to keep the input well-formed.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0x4E2D;
        break;
      case 2:
        cp = std::uniform_int_distribution<uint32_t>(0x10000, 0x10FFFF)(random);
        break;
      default:
        cp = std::uniform_int_distribution<uint32_t>(0x20, 0x7E)(random);
    }
    if (cp < 0x80) {
      utf8 += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // Hand-written UTF-8 as the reference: U+00E9 gives 0xC0|0x03 = 0xC3 and 0x80|0x29 = 0xA9.
      utf8 += {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
      utf8 += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
               static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      utf8 += {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
               static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
    if (cp < 0x10000) {
      utf16 += static_cast<char16_t>(cp);
    } else {
      // Surrogate pair as the reference: U+1F600 minus 0x10000 is 0xF600; 0xF600>>10 = 0x3D gives
      // 0xD83D, and 0xF600&0x3FF = 0x200 gives 0xDE00.
      utf16 += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  // EXPECT_TRUE on == avoids gtest printing two very long strings on failure.
  EXPECT_TRUE(DecodeText(utf8, "UTF-8") == utf16);
  EXPECT_TRUE(Utf8ToUtf16(utf8) == utf16);
  const EncodeResult encoded = Encode(utf16, "UTF-8");
  EXPECT_TRUE(encoded.bytes == utf8);
  EXPECT_EQ(encoded.unmappableCount, 0u);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

TEST(DecodeUtf16Test, ByteOrdersPairsAndDamage) {
  struct Case {
    std::string_view bytes;
    std::string_view encoding;
    std::u16string_view expected;
  };
  // clang-format off
  const Case cases[] = {
      {"A\0\x0D\x01"sv, "UTF-16LE", u"Ač"},
      {"\0A\x01\x0D"sv, "UTF-16BE", u"Ač"},
      {"\x3D\xD8\x00\xDE"sv, "utf-16le", u"\U0001F600"},
      {"\xD8\x3D\xDE\x00"sv, "UTF-16BE", u"\U0001F600"},
      {"A\0B"sv, "UTF-16LE", u"A\uFFFD"},
      {"\x3D\xD8" "A\0"sv, "UTF-16LE", u"\uFFFDA"},
      {"\x00\xDE\x3D\xD8"sv, "UTF-16LE", u"\uFFFD\uFFFD"},
      // Unmarked plain UTF-16 is big-endian; a mark overrides that.
      {"\0A"sv, "UTF-16", u"A"},
      {"\xFF\xFE" "A\0"sv, "UTF-16", u"A"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + " " + std::string(c.encoding));
    EXPECT_EQ(Show(DecodeText(c.bytes, c.encoding)), Show(c.expected));
  }
  // Index 0 is "A", indices 1 and 2 are the pair, and the lone low surrogate at index 3 is the
  // only unmappable unit; its '?' is itself written in UTF-16LE.
  const EncodeResult le = Encode(u"A\U0001F600\xDC00", "UTF-16LE");
  EXPECT_EQ(le.bytes, "A\0\x3D\xD8\x00\xDE?\0"sv);
  EXPECT_EQ(le.unmappableCount, 1u);
  EXPECT_EQ(le.firstUnmappableIndex, 3u);
  EXPECT_EQ(Encode(u"A\U0001F600", "UTF-16BE").bytes, "\0A\xD8\x3D\xDE\x00"sv);
}

TEST(LegacyEncodingTest, CzechRoundTripsThroughWindows1250) {
  // The encoder takes the "cp1250" alias and the decoder "windows-1250"; both must name the same
  // table.
  const EncodeResult encoded = Encode(kCzech, "cp1250");
  EXPECT_EQ(encoded.bytes, kCzech1250);
  EXPECT_EQ(encoded.unmappableCount, 0u);
  EXPECT_EQ(Show(DecodeText(kCzech1250, "windows-1250")), Show(kCzech));
}

TEST(LegacyEncodingTest, CyrillicFromCp866) {
  // Checks the short alias "866" for decoding and the detector-style "IBM866" for encoding.
  EXPECT_EQ(Show(DecodeText("\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0!", "866")), Show(u"Привет, мир!"));
  EXPECT_EQ(Encode(u"Привет", "IBM866").bytes, "\x8F\xE0\xA8\xA2\xA5\xE2");
}

TEST(LegacyEncodingTest, UnmappableCharactersBecomeQuestionMarksAndAreCounted) {
  // Windows-1252 has í, š, ž, ý but not ř, ť, č, ů, ň, ě, ď.
  const EncodeResult czech = Encode(u"Příliš žluťoučký kůň", "WINDOWS-1252");
  // The first unmappable character is ř at index 1, and the five missing letters each give one
  // '?'.
  EXPECT_EQ(czech.bytes, "P?\xEDli\x9A \x9Elu?ou?k\xFD k??");
  EXPECT_EQ(czech.unmappableCount, 5u);
  EXPECT_EQ(czech.firstUnmappableIndex, 1u);

  // A supplementary character is one unmappable character, not two; a lone surrogate is one too,
  // also at the very end where iconv reports it as incomplete input.
  const EncodeResult mixed = Encode(
      u"a\U0001F600b\xDC00"
      u"c\xD800",
      "WINDOWS-1252");
  // The supplementary character counts once, at index 1, though it spans two code units; the lone
  // surrogates at the middle and at the end count once each.
  EXPECT_EQ(mixed.bytes, "a?b?c?");
  EXPECT_EQ(mixed.unmappableCount, 3u);
  EXPECT_EQ(mixed.firstUnmappableIndex, 1u);

  // The UTF-8 target refuses lone surrogates the same way, giving '?' and a count.
  const EncodeResult utf8 = Encode(u"x\xDC00y\xD800", "UTF-8");
  EXPECT_EQ(utf8.bytes, "x?y?");
  EXPECT_EQ(utf8.unmappableCount, 2u);
  EXPECT_EQ(utf8.firstUnmappableIndex, 1u);
}

TEST(LegacyEncodingTest, DamagedInputThroughIconvBecomesReplacementCharacters) {
  // 0x81 is unassigned in windows-1250; a lone EUC-JP lead byte at the end is truncated.
  EXPECT_EQ(Show(DecodeText("a\x81"
                            "b",
                            "WINDOWS-1250")),
            Show(u"a\uFFFDb"));
  // Under US-ASCII every byte of 0x80 or above is invalid on its own, so two bytes give two
  // replacements.
  EXPECT_EQ(Show(DecodeText("a\xC3\xA9", "US-ASCII")), Show(u"a\uFFFD\uFFFD"));
  EXPECT_EQ(Show(DecodeText("\xA4\xA2\xA4", "EUC-JP")), Show(u"あ\uFFFD"));
}

// Larger than the conversion buffers, so output crosses chunk boundaries both ways.
TEST(LegacyEncodingTest, LargeInputsConvertCompletely) {
  std::string bytes;
  std::u16string text;
  // Repeated 20000 times so that both directions exceed the conversion buffers and must continue
  // across chunks.
  for (int i = 0; i < 20000; ++i) {
    bytes += kCzech1250;
    bytes += '\n';
    text += kCzech;
    text += u'\n';
  }
  EXPECT_TRUE(DecodeText(bytes, "WINDOWS-1250") == text);
  const EncodeResult encoded = Encode(text, "WINDOWS-1250");
  EXPECT_TRUE(encoded.bytes == bytes);
  EXPECT_EQ(encoded.unmappableCount, 0u);
}

// iconv reads a "//IGNORE" suffix as "drop what does not fit" (and then fails only after consuming
// everything, which sent the encoder's skip past the end) and "//TRANSLIT" as "write '?' quietly".
TEST(LegacyEncodingTest, ConversionSuffixesAreRejected) {
  // Even a single trailing slash is refused, not only the full suffixes.
  for (std::string_view name : {"ISO-8859-1//IGNORE", "ISO-8859-1//TRANSLIT", "latin1//TRANSLIT//IGNORE",
                                "UTF-8//IGNORE", "WINDOWS-1250/"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsEncodingSupported(name));
    try {
      Encode(u"Příliš", name);
      ADD_FAILURE() << "Encode accepted the suffix";
    } catch (const EncodingError& error) {
      // Only the key phrase is checked, so the surrounding wording of the message may vary.
      EXPECT_NE(std::string(error.what()).find("//IGNORE and //TRANSLIT are not accepted"),
                std::string::npos);
    }
    // Decode must refuse the same names as Encode.
    EXPECT_THROW(DecodeText("abc", name), EncodingError);
  }
}

// Every decoder counts what it replaced, with the byte offset of the first replacement.
TEST(DecodeDamageTest, ReplacementsAreCountedWithTheirFirstOffset) {
  // firstOffset is a byte offset into the input, not an index into the decoded text.
  struct Case {
    std::string_view bytes, encoding;
    size_t count, firstOffset;
  } cases[] = {
      {"plain", "UTF-8", 0, 0},
      {"ab\xC3\x28 \xE2\x82 \xF0\x90\x28", "UTF-8", 3, 2},
      {"a\x81"
       "b\x8D",
       "WINDOWS-1250", 1, 1},  // 0x8D is Ť in windows-1250, 0x81 unassigned
      {"a\0\0\xD8"
       "b\0"sv,
       "UTF-16LE", 1, 2},
      {"\0a\0"sv, "UTF-16BE", 1, 2},
  };
  for (const Case& c : cases) {
    // Utf8ToUtf16 is used only to make the trace printable; its own replacements do not affect the
    // check.
    SCOPED_TRACE(std::string(c.encoding) + " " + Show(Utf8ToUtf16(c.bytes)));
    DecodeDamage damage;
    const std::u16string text = Decode(AsBytes(c.bytes), c.encoding, &damage);
    EXPECT_EQ(damage.count, c.count);
    EXPECT_EQ(damage.firstOffset, c.firstOffset);
    // None of the inputs contains U+FFFD, so every one in the output came from damage.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), u'\uFFFD')), c.count);
  }
}

// The check without decoding agrees with the decoder on every byte soup.
TEST(DecodeDamageTest, CheckUtf8CountsWhatTheDecoderReplaces) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    // Lengths from 1 to 300 bytes.
    std::string bytes(1 + random() % 300, '\0');
    // About one byte in four takes any value and the rest are lowercase letters, so malformed
    // sequences sit between ASCII runs.
    for (char& b : bytes) b = static_cast<char>(random() % 4 == 0 ? random() : 'a' + random() % 26);
    const std::u16string text = DecodeText(bytes, "UTF-8");
    const DecodeDamage damage = CheckUtf8(AsBytes(bytes));
    ASSERT_EQ(damage.count, static_cast<size_t>(std::count(text.begin(), text.end(), u'\uFFFD'))) << round;
    if (damage.count > 0) {
      // The prefix ending at firstOffset must be clean, so firstOffset is where the first damage
      // starts.
      ASSERT_EQ(CheckUtf8(AsBytes(bytes).first(damage.firstOffset)).count, 0u);
      // Adding four bytes, the longest UTF-8 sequence, must take in that damage; the end is
      // clamped to the input size.
      ASSERT_GT(CheckUtf8(AsBytes(bytes).first(damage.firstOffset + 4 <= bytes.size() ? damage.firstOffset + 4
                                                                                      : bytes.size()))
                    .count,
                0u);
    }
  }
}

TEST(DetectionTest, WindowsCodePageWinsWhenItReadsTheBytesAsWell) {
  struct Case {
    std::string_view bytes, detected, expected;
  } cases[] = {
      // Dutch: the one non-ASCII byte is the Windows ellipsis, "u with ring" in CP852.
      {"dat zij al\x85. Ach, het moest alles zoo komen", "IBM852", "WINDOWS-1252"},
      // Real CP852 Czech: letters inside words that Windows pages read as symbols.
      {"P\xFD\xA1li\xE7 \xA7lu\x9Cou\x9Fk\xEC k\x85\xE5 \xA3p\xD8l \xD4\xA0\x62\x65lsk\x82 \xA2\x64y",
       "IBM852", "IBM852"},
      // Russian in CP866 stays CP866.
      {"\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0! \x8A\xA0\xAA \xA4\xA5\xAB\xA0?", "IBM866", "IBM866"},
      // Not a DOS page: nothing to compare.
      {"Gr\xFC\xDF"
       "e",
       "WINDOWS-1252", "WINDOWS-1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // PreferWindowsCodePage takes the detector's answer and the bytes, and returns the Windows
    // page only when it reads the same bytes as well.
    EXPECT_EQ(PreferWindowsCodePage(std::string(c.detected), AsBytes(c.bytes)), c.expected);
  }
}

// A text encoded in blocks cut anywhere but inside a surrogate pair gives Encode's bytes and
// counts, stateful encodings included (ISO-2022-JP shifts in and out of kana).
TEST(LegacyEncodingTest, BlocksEncodeAsTheWholeText) {
  // The lone high surrogate ensures unmappable characters appear, CRLF and é add more variety, and
  // the kana and CJK pieces make stateful encoders switch modes.
  const std::u16string pieces[] = {u"ab ",        u"č",      u"ř",    u"日本", u"カナ",
                                   u"\U0001F600", u"\xD800", u"\r\n", u"é"};
  std::mt19937 random(5);
  std::u16string text;
  while (text.size() < 20000) text += pieces[random() % std::size(pieces)];
  for (std::string_view encoding : {"UTF-8", "UTF-16BE", "WINDOWS-1250", "ISO-2022-JP", "SHIFT_JIS"}) {
    SCOPED_TRACE(encoding);
    const EncodeResult whole = Encode(text, encoding);
    BlockEncoder encoder(encoding);
    EncodeResult blocks;
    for (size_t at = 0; at < text.size();) {
      // Block lengths from 1 to 700 code units.
      size_t next = std::min(text.size(), at + 1 + random() % 700);
      // If the cut falls between a high and a low surrogate, the block is extended by one so that
      // the pair stays together.
      if (next < text.size() && (text[next - 1] & 0xFC00) == 0xD800 && (text[next] & 0xFC00) == 0xDC00)
        ++next;
      encoder.Append(std::u16string_view(text).substr(at, next - at), blocks);
      at = next;
    }
    // Finish flushes what the encoder still holds, such as a final shift back for stateful
    // encodings.
    encoder.Finish(blocks);
    EXPECT_TRUE(blocks.bytes == whole.bytes);
    EXPECT_EQ(blocks.unmappableCount, whole.unmappableCount);
    EXPECT_EQ(blocks.firstUnmappableIndex, whole.firstUnmappableIndex);
    // Ensures the count and first-index comparisons are actually exercised.
    EXPECT_GT(whole.unmappableCount, 0u);
  }
}

TEST(LegacyEncodingTest, UnknownEncodingThrows) {
  try {
    DecodeText("abc", "x-no-such-encoding");
    FAIL() << "Decode accepted an unknown encoding";
  } catch (const EncodingError& error) {
    // The full message is compared, quotes included.
    EXPECT_EQ(std::string(error.what()), "unknown encoding 'x-no-such-encoding'");
  }
  EXPECT_THROW(Encode(u"abc", "x-no-such-encoding"), EncodingError);
}

TEST(DetectionTest, RecognisesUtf8AndWindows1250Czech) {
  // Long enough to give the detector a clear signal in both encodings.
  const std::u16string paragraph =
      u"Příliš žluťoučký kůň úpěl ďábelské ódy. Večer se nad městem snášela mlha a v ulicích "
      u"bylo slyšet jen kroky opožděných chodců. Na náměstí před radnicí stála stará kašna, "
      u"kolem níž si děti hrály až do tmy, zatímco jejich rodiče diskutovali o počasí, úrodě "
      u"a o tom, kdo zvítězí v letošních volbách do obecního zastupitelstva.";
  const std::string utf8 = Utf16ToUtf8(paragraph);
  const std::string cp1250 = Encode(paragraph, "WINDOWS-1250").bytes;
  EXPECT_EQ(DetectEncoding(AsBytes(utf8)), "UTF-8");
  EXPECT_EQ(DetectEncoding(AsBytes(cp1250)), "WINDOWS-1250");
  // ASCII is reported as UTF-8, the encoding later edits will need.
  EXPECT_EQ(DetectEncoding(AsBytes("plain ASCII text\n")), "UTF-8");
  // Empty input yields no answer at all, rather than a default.
  EXPECT_EQ(DetectEncoding({}), std::nullopt);
}

TEST(DetectionTest, FeedSaysEnoughAfterFourKilobytes) {
  CharsetDetector detector;
  const std::string block(1024, 'a');
  // Feed returns false until 4096 bytes have been seen, so three 1024-byte blocks are not enough
  // and the fourth is.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(detector.Feed(AsBytes(block)));
  EXPECT_TRUE(detector.Feed(AsBytes(block)));
  EXPECT_EQ(detector.Result(), "UTF-8");
  // Calling Result twice must give the same answer, so reading it does not consume the detector's
  // state.
  EXPECT_EQ(detector.Result(), "UTF-8");
}

// Compares the decoders with the system's iconv program on real files in many encodings.
TEST(CorpusTest, DecodingMatchesTheIconvProgram) {
  const std::filesystem::path folder = std::filesystem::path(ZEDA_CORPUS_DIR) / "txt";
  // The test is skipped, not failed, when the corpus or the iconv program is absent.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  if (system("iconv --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no iconv program";

  // The first fragment found in a file's name, in this order, decides its encoding.
  const std::pair<std::string_view, std::string_view> encodingsByName[] = {
      {"utf16le", "UTF-16LE"},          {"utf16be", "UTF-16BE"},          {"utf8", "UTF-8"},
      {"windows-1250", "WINDOWS-1250"}, {"windows-1252", "WINDOWS-1252"}, {"cp866", "CP866"},
  };
  char scratchName[] = "/tmp/zeda-corpus-XXXXXX";
  // mkstemp creates the file and returns a descriptor; it is closed at once because only the name
  // is handed to iconv.
  const int scratch = mkstemp(scratchName);
  ASSERT_GE(scratch, 0);
  close(scratch);

  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    std::string_view encoding;
    for (const auto& [fragment, candidate] : encodingsByName) {
      if (name.find(fragment) != std::string::npos) {
        encoding = candidate;
        break;
      }
    }
    if (encoding.empty()) {
      std::cout << "[ corpus   ] " << name << ": encoding unknown from the name, skipped\n";
      continue;
    }
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadFileBytes(entry.path().string());
    // The mark is stripped so that both decoders receive exactly the same bytes.
    const std::span<const uint8_t> body =
        std::span(bytes).subspan(ByteOrderMarkLength(DetectByteOrderMark(bytes)));
    const std::u16string decoded = Decode(body, encoding);

    WriteFileAtomically(scratchName, body);
    // iconv's output is always UTF-16LE, which is then decoded by the library's own UTF-16LE
    // decoder for comparison.
    const std::string command = "iconv -f " + std::string(encoding) + " -t UTF-16LE " + scratchName;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    const std::vector<uint8_t> reference = ReadDescriptorBytes(fileno(pipe), "iconv");
    // pclose returns iconv's exit status, which is non-zero if it could not convert the file.
    ASSERT_EQ(pclose(pipe), 0) << command;

    EXPECT_TRUE(decoded == Decode(reference, "UTF-16LE")) << "differs from " << command;
    // Detection is only printed, not asserted, since corpus files can be ambiguous.
    const std::optional<std::string> detected = DetectEncoding(bytes);
    std::cout << "[ corpus   ] " << name << ": " << encoding << ", detected " << detected.value_or("nothing")
              << "\n";
    ++compared;
  }
  unlink(scratchName);
  // Fails if no file had a recognisable encoding name, so an empty corpus does not pass silently.
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace zeda::platform
