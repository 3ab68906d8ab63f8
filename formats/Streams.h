// In-memory streams handed to importers and exporters. Files are read whole into an InputStream and
// written from an OutputStream only after an export succeeded, so a failed save never touches them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeda {

class InputStream {
 public:
  InputStream() = default;
  InputStream(std::vector<uint8_t> data, std::string fileName = {})
      : data_(std::move(data)), fileName_(std::move(fileName)) {}

  size_t Size() const noexcept { return data_.size(); }
  size_t Position() const noexcept { return position_; }
  void SetPosition(size_t position) noexcept { position_ = position < data_.size() ? position : data_.size(); }
  size_t Remaining() const noexcept { return data_.size() - position_; }
  // Copies up to `count` bytes from the current position and advances.
  size_t Read(uint8_t* buffer, size_t count) noexcept;
  std::span<const uint8_t> Bytes() const noexcept { return data_; }
  std::span<const uint8_t> RemainingBytes() const noexcept {
    return std::span<const uint8_t>(data_).subspan(position_);
  }
  // The name of the file the bytes came from; empty for other sources. Content rating of some formats
  // looks at it.
  const std::string& FileName() const noexcept { return fileName_; }
  bool IsFileStream() const noexcept { return !fileName_.empty(); }

 private:
  std::vector<uint8_t> data_;
  std::string fileName_;
  size_t position_ = 0;
};

class OutputStream {
 public:
  void Write(std::span<const uint8_t> bytes) { data_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }
  void Write(std::string_view bytes) { data_.append(bytes); }
  // Takes a whole encoded document over without copying it when nothing was written before.
  void Write(std::string&& bytes) {
    if (data_.empty())
      data_ = std::move(bytes);
    else
      data_.append(bytes);
  }
  std::span<const uint8_t> Data() const noexcept {
    return {reinterpret_cast<const uint8_t*>(data_.data()), data_.size()};
  }
  const std::string& Text() const noexcept { return data_; }

 private:
  std::string data_;
};

inline size_t InputStream::Read(uint8_t* buffer, size_t count) noexcept {
  size_t take = count < Remaining() ? count : Remaining();
  for (size_t i = 0; i < take; ++i) buffer[i] = data_[position_ + i];
  position_ += take;
  return take;
}

}  // namespace zeda
