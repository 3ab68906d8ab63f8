/*
 * Keeps the text buffer as a list of chunks: the first is a plain heap array that doubles as it
 * fills, up to MaxChunkSize, and every later chunk is a full-size block from the large-block pool.
 * Appends fill the last chunk and add a new one when it is full, so each chunk but the last always
 * holds exactly MaxChunkSize units. Append and AppendRoom read the last chunk, so Clear must have
 * left at least one. The total length is held below 2^31 so int32 indices stay valid.
 */
#include "model/text/ChunkedStringBuilder.h"

#include <cstring>
#include <limits>

#include "model/core/Exceptions.h"
#include "platform/SmallObjectArena.h"

namespace zeda {

static_assert(platform::LargeBlockPool::BlockSize == ChunkedStringBuilder::MaxChunkSize * sizeof(char16_t));

void ChunkedStringBuilder::FreeChunks() noexcept {
  for (size_t i = 0; i < chunks_.size(); ++i) {
    // The first chunk was made with new[] even when it has grown to full size, so it goes back
    // through delete[]; only later chunks go back to the pool.
    if (chunks_[i].capacity == static_cast<uint32_t>(MaxChunkSize) && i > 0)
      platform::LargeBlockPool::Deallocate(chunks_[i].data);
    else
      delete[] chunks_[i].data;
  }
  chunks_.clear();
}

void ChunkedStringBuilder::Clear() {
  FreeChunks();
  constexpr uint32_t kInitialCapacity = 64;
  chunks_.push_back({new char16_t[kInitialCapacity], 0, kInitialCapacity});
  totalLength_ = 0;
}

void ChunkedStringBuilder::AddChunk() {
  chunks_.push_back({static_cast<char16_t*>(platform::LargeBlockPool::Allocate()), 0,
                     static_cast<uint32_t>(MaxChunkSize)});
}

void ChunkedStringBuilder::GrowFirstChunk(size_t needed) {
  Chunk& first = chunks_.front();
  size_t capacity = first.capacity;
  while (capacity < needed) capacity *= 2;
  capacity = std::min<size_t>(capacity, MaxChunkSize);
  auto* data = new char16_t[capacity];
  std::memcpy(data, first.data, first.length * sizeof(char16_t));
  delete[] first.data;
  first.data = data;
  first.capacity = static_cast<uint32_t>(capacity);
}

void ChunkedStringBuilder::Append(char16_t ch) { Append(std::u16string_view(&ch, 1)); }

void ChunkedStringBuilder::Append(std::u16string_view text) {
  if (totalLength_ + static_cast<int64_t>(text.size()) > std::numeric_limits<int32_t>::max())
    throw ArgumentOutOfRangeException("text", "text buffer would exceed 2^31 characters");
  while (!text.empty()) {
    if (chunks_.back().length == static_cast<uint32_t>(MaxChunkSize)) AddChunk();
    Chunk* last = &chunks_.back();
    size_t room = MaxChunkSize - last->length;
    size_t take = std::min(room, text.size());
    // Only the first chunk can have less capacity than MaxChunkSize, and it is then still the only
    // chunk, so growing the front chunk grows this one.
    if (last->length + take > last->capacity) {
      GrowFirstChunk(last->length + take);
      last = &chunks_.back();
    }
    std::memcpy(last->data + last->length, text.data(), take * sizeof(char16_t));
    last->length += static_cast<uint32_t>(take);
    text.remove_prefix(take);
    totalLength_ += static_cast<int64_t>(take);
  }
}

// The caller writes straight into the returned free tail of the last chunk and then reports the
// units written to CommitAppend. The first chunk is grown to full size first, so the whole tail is
// allocated.
std::span<char16_t> ChunkedStringBuilder::AppendRoom() {
  if (chunks_.back().length == static_cast<uint32_t>(MaxChunkSize)) AddChunk();
  if (chunks_.back().capacity < static_cast<uint32_t>(MaxChunkSize)) GrowFirstChunk(MaxChunkSize);
  Chunk& last = chunks_.back();
  return {last.data + last.length, static_cast<size_t>(MaxChunkSize) - last.length};
}

void ChunkedStringBuilder::CommitAppend(size_t units) {
  Chunk& last = chunks_.back();
  if (units > static_cast<size_t>(MaxChunkSize) - last.length) throw ArgumentOutOfRangeException("units");
  if (totalLength_ + static_cast<int64_t>(units) > std::numeric_limits<int32_t>::max())
    throw ArgumentOutOfRangeException("units", "text buffer would exceed 2^31 characters");
  last.length += static_cast<uint32_t>(units);
  totalLength_ += static_cast<int64_t>(units);
}

void ChunkedStringBuilder::Append(const ChunkedStringBuilder& other) {
  for (const auto& chunk : other.chunks_) Append(std::u16string_view(chunk.data, chunk.length));
}

char16_t ChunkedStringBuilder::At(int32_t index) const {
  if (index < 0 || index >= Length()) throw ArgumentOutOfRangeException("index");
  return (*this)[index];
}

void ChunkedStringBuilder::SetChar(int32_t index, char16_t ch) {
  if (index < 0 || index >= Length()) throw ArgumentOutOfRangeException("index");
  // Every chunk before the last is full, so for example index MaxChunkSize + 3 is unit 3 of chunk
  // 1.
  chunks_[static_cast<size_t>(index) / MaxChunkSize].data[static_cast<size_t>(index) % MaxChunkSize] = ch;
}

std::u16string ChunkedStringBuilder::GetString(int32_t start, int32_t length) const {
  std::u16string result;
  AppendTo(result, start, length);
  return result;
}

void ChunkedStringBuilder::AppendTo(std::u16string& target, int32_t start, int32_t length) const {
  // The sum is taken in 64 bits, so a large start plus length cannot wrap past the check.
  if (start < 0 || length < 0 || static_cast<int64_t>(start) + length > totalLength_)
    throw ArgumentOutOfRangeException("start");
  target.reserve(target.size() + static_cast<size_t>(length));
  ForEachPiece(start, length, [&](std::u16string_view piece) { target.append(piece); });
}

}  // namespace zeda
