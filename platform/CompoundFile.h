// Compound files (structured storage): the container of encrypted office packages and of older
// word-processor documents. Streams are named by their path of storages, joined with "/".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zeda::platform {

// The bytes are not a readable compound file, or one of its streams cannot be read or written.
class CompoundFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when the bytes start with the compound-file signature.
bool HasCompoundFileSignature(std::span<const uint8_t> bytes) noexcept;

class CompoundFileReader {
 public:
  // Raises CompoundFileError when the bytes are not a readable compound file. The bytes must
  // outlive the reader.
  explicit CompoundFileReader(std::span<const uint8_t> bytes);
  ~CompoundFileReader();
  CompoundFileReader(const CompoundFileReader&) = delete;
  CompoundFileReader& operator=(const CompoundFileReader&) = delete;

  bool HasStream(std::string_view path) const;
  // The whole stream; none when there is no stream of that path. A stream that claims more than
  // `maxBytes` or than the whole file, or whose sectors cannot be read, raises CompoundFileError.
  std::optional<std::vector<uint8_t>> ReadStream(std::string_view path, uint64_t maxBytes = 1ull << 30) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Builds a compound file in memory. Storages on a stream's path are made as needed.
class CompoundFileWriter {
 public:
  CompoundFileWriter();
  ~CompoundFileWriter();
  CompoundFileWriter(const CompoundFileWriter&) = delete;
  CompoundFileWriter& operator=(const CompoundFileWriter&) = delete;

  void AddStream(std::string_view path, std::span<const uint8_t> data);
  // The finished file; the writer cannot be used afterwards.
  std::vector<uint8_t> Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zeda::platform
