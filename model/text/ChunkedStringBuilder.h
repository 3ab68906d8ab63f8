// The append-only UTF-16 text buffer of a piece table: runs are windows into it, so characters are
// never moved once appended and run start indices stay valid for the life of the document.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeda {

class ChunkedStringBuilder {
 public:
  // Chunk size in code units; character i lives in chunk i / MaxChunkSize at offset i % MaxChunkSize.
  static constexpr int32_t MaxChunkSize = 0x8000;

  ChunkedStringBuilder() { Clear(); }
  ~ChunkedStringBuilder() { FreeChunks(); }
  ChunkedStringBuilder(const ChunkedStringBuilder&) = delete;
  ChunkedStringBuilder& operator=(const ChunkedStringBuilder&) = delete;

  int32_t Length() const noexcept { return static_cast<int32_t>(totalLength_); }
  int32_t ChunkCount() const noexcept { return static_cast<int32_t>(chunks_.size()); }
  int32_t ChunkLength(int32_t chunk) const { return chunks_.at(static_cast<size_t>(chunk)).length; }

  void Append(char16_t ch);
  void Append(std::u16string_view text);
  void Append(const ChunkedStringBuilder& other);
  // Appending in place, for producers such as decoders that write straight into the buffer: the
  // free room of the last chunk (a new chunk is opened when it is full), to be followed by
  // CommitAppend with the number of units written at its start.
  std::span<char16_t> AppendRoom();
  void CommitAppend(size_t units);

  char16_t operator[](int32_t index) const noexcept {
    return chunks_[static_cast<size_t>(index) / MaxChunkSize].data[static_cast<size_t>(index) % MaxChunkSize];
  }
  char16_t At(int32_t index) const;  // range-checked
  // Overwrites one character in place; only case conversion of a run does this.
  void SetChar(int32_t index, char16_t ch);

  std::u16string GetString(int32_t start, int32_t length) const;
  void AppendTo(std::u16string& target, int32_t start, int32_t length) const;
  std::u16string ToString() const { return GetString(0, Length()); }
  // Calls f(std::u16string_view) for each contiguous piece of [start, start + length).
  template <typename F>
  void ForEachPiece(int32_t start, int32_t length, F&& f) const {
    while (length > 0) {
      size_t chunk = static_cast<size_t>(start) / MaxChunkSize;
      size_t offset = static_cast<size_t>(start) % MaxChunkSize;
      size_t take = std::min<size_t>(static_cast<size_t>(length), chunks_[chunk].length - offset);
      f(std::u16string_view(chunks_[chunk].data + offset, take));
      start += static_cast<int32_t>(take);
      length -= static_cast<int32_t>(take);
    }
  }

  // Leaves exactly one empty chunk.
  void Clear();

 private:
  struct Chunk {
    char16_t* data;
    uint32_t length;
    uint32_t capacity;
  };
  void AddChunk();
  void GrowFirstChunk(size_t needed);
  void FreeChunks() noexcept;

  // The first chunk grows by doubling, so a small document does not pay for a full chunk; later
  // chunks are full-size blocks from the platform's block pool.
  std::vector<Chunk> chunks_;
  int64_t totalLength_ = 0;
};

}  // namespace zeda
