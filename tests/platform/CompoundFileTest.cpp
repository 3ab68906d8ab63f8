// Compound files: what is written reads back stream for stream, and what is not a compound file,
// or claims more than it holds, is refused with an error rather than read past its end.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <numeric>
#include <string_view>

#include "platform/CompoundFile.h"

namespace zeda::platform {
namespace {

std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), uint8_t{7});
  return bytes;
}

TEST(CompoundFile, StreamsInNestedStoragesReadBackAsWritten) {
  // Small streams live in the mini stream, large ones in sectors of their own: both kinds, an
  // empty one, and storages two levels deep made on the way.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> streams = {
      {"EncryptionInfo", Counting(200)},
      {"EncryptedPackage", Counting(70'000)},
      {"\x06" "DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace", Counting(64)},
      {"\x06" "DataSpaces/Version", Counting(76)},
      {"Empty", {}},
  };
  CompoundFileWriter writer;
  for (auto& [path, data] : streams) writer.AddStream(path, data);
  const std::vector<uint8_t> file = writer.Finish();
  ASSERT_TRUE(HasCompoundFileSignature(file));

  CompoundFileReader reader(file);
  for (auto& [path, data] : streams) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(reader.HasStream(path));
    auto read = reader.ReadStream(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, data);
  }
  // A storage is not a stream, and what is not there is none.
  EXPECT_FALSE(reader.HasStream("\x06" "DataSpaces"));
  EXPECT_FALSE(reader.ReadStream("\x06" "DataSpaces/DataSpaceInfo").has_value());
  EXPECT_FALSE(reader.ReadStream("Missing").has_value());
  EXPECT_FALSE(reader.ReadStream("EncryptionInfo/Below").has_value());
  EXPECT_THROW(reader.ReadStream("EncryptedPackage", 1000), CompoundFileError);
}

TEST(CompoundFile, WhatIsNoCompoundFileIsRefused) {
  CompoundFileWriter writer;
  writer.AddStream("EncryptedPackage", Counting(20'000));
  const std::vector<uint8_t> file = writer.Finish();
  std::vector<uint8_t> header(file.begin(), file.begin() + 512);
  std::vector<uint8_t> garbage(4096, 0xAB);
  std::copy(file.begin(), file.begin() + 8, garbage.begin());
  for (const auto& bytes : {std::vector<uint8_t>{}, Counting(4096), header, garbage}) {
    EXPECT_THROW(CompoundFileReader reader(bytes), CompoundFileError);
  }
  // Cut after the directory was read: the stream's sectors are gone.
  std::vector<uint8_t> cut(file.begin(), file.begin() + file.size() / 2);
  try {
    CompoundFileReader reader(cut);
    EXPECT_THROW(reader.ReadStream("EncryptedPackage"), CompoundFileError);
  } catch (const CompoundFileError&) {
    SUCCEED() << "refused as a whole";
  }
}

long PeakRssKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The directory's word for a stream's size is only a claim: one that the file cannot hold is not
// read, and no memory is taken for it.
TEST(CompoundFile, AStreamClaimingMoreThanTheFileHoldsIsNotRead) {
  CompoundFileWriter writer;
  writer.AddStream("EncryptedPackage", Counting(20'000));
  std::vector<uint8_t> file = writer.Finish();
  // The directory entry: the name in UTF-16, its size 120 bytes on.
  std::vector<uint8_t> name;
  for (char c : std::string_view("EncryptedPackage")) name.insert(name.end(), {static_cast<uint8_t>(c), 0});
  const auto entry = std::search(file.begin(), file.end(), name.begin(), name.end());
  ASSERT_NE(entry, file.end());
  for (const uint32_t claimed : {static_cast<uint32_t>(file.size() + 1), 900u << 20}) {
    SCOPED_TRACE(claimed);
    for (int b = 0; b < 4; ++b) entry[120 + b] = static_cast<uint8_t>(claimed >> (8 * b));
    const long before = PeakRssKilobytes();
    bool read = false;
    try {
      read = CompoundFileReader(file).ReadStream("EncryptedPackage").has_value();
    } catch (const CompoundFileError&) {
    }
    EXPECT_FALSE(read);
    EXPECT_LT(PeakRssKilobytes() - before, 64 * 1024) << "memory was taken for the claim";
  }
}

}  // namespace
}  // namespace zeda::platform
