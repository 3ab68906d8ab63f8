#include "model/text/ChunkedStringBuilder.h"

#include <gtest/gtest.h>

#include <string>

#include "model/core/Exceptions.h"

namespace zeda {
namespace {

char16_t Pattern(int32_t i) { return static_cast<char16_t>(u'A' + i % 26 + (i / 26 % 7) * 0x100); }

TEST(ChunkedStringBuilder, NewAndClearedBuildersHoldOneEmptyChunk) {
  ChunkedStringBuilder b;
  EXPECT_EQ(b.ChunkCount(), 1);
  EXPECT_EQ(b.ChunkLength(0), 0);
  EXPECT_EQ(b.Length(), 0);
  b.Append(std::u16string(70000, u'x'));
  ASSERT_EQ(b.ChunkCount(), 3);
  b.Clear();
  EXPECT_EQ(b.ChunkCount(), 1);
  EXPECT_EQ(b.ChunkLength(0), 0);
  EXPECT_EQ(b.Length(), 0);
}

// The text buffer of a fresh piece table holds the initial paragraph mark; appended text must fill
// the first chunk exactly up to its capacity before starting the next one.
TEST(ChunkedStringBuilder, AppendAfterInitialMarkFillsChunksAndEveryCharacterIsReadable) {
  ChunkedStringBuilder b;
  b.Append(u'\r');
  std::u16string text;
  for (int32_t i = 0; i < 40000; ++i) text.push_back(Pattern(i));
  // Several appends of uneven size, so pieces straddle the chunk boundary.
  size_t at = 0;
  for (size_t step : {1u, 999u, 31000u, 5000u}) {
    b.Append(std::u16string_view(text).substr(at, step));
    at += step;
  }
  b.Append(std::u16string_view(text).substr(at));
  ASSERT_EQ(b.Length(), 40001);
  ASSERT_EQ(b.ChunkCount(), 2);
  EXPECT_EQ(b.ChunkLength(0), 32768);
  EXPECT_EQ(b.ChunkLength(1), 7233);
  EXPECT_EQ(b[0], u'\r');
  for (int32_t i = 0; i < 40000; ++i) {
    ASSERT_EQ(b[i + 1], text[static_cast<size_t>(i)]) << "index " << i + 1;
    ASSERT_EQ(b.At(i + 1), text[static_cast<size_t>(i)]) << "index " << i + 1;
  }
  // Reads across the chunk boundary.
  EXPECT_EQ(b.GetString(32760, 20), text.substr(32759, 20));
  EXPECT_EQ(b.ToString(), u"\r" + text);
  EXPECT_THROW(b.At(40001), ArgumentOutOfRangeException);
  EXPECT_THROW(b.At(-1), ArgumentOutOfRangeException);
  EXPECT_THROW(b.GetString(40000, 2), ArgumentOutOfRangeException);
}

TEST(ChunkedStringBuilder, AppendBuilderAndSetCharAcrossChunks) {
  ChunkedStringBuilder a;
  a.Append(std::u16string(32767, u'a'));
  ChunkedStringBuilder b;
  b.Append(u"xyz");
  a.Append(b);
  EXPECT_EQ(a.ChunkLength(0), 32768);
  EXPECT_EQ(a.GetString(32766, 4), u"axyz");
  a.SetChar(32768, u'Q');
  EXPECT_EQ(a.GetString(32767, 3), u"xQz");
}

}  // namespace
}  // namespace zeda
