/*
 * Builds a long UTF-16 text in chunks of at most MaxChunkSize characters, so no single buffer has
 * to hold the whole text. Every chunk except the last is full, which lets an index be split into a
 * chunk number and an offset by plain division. Append fills the last chunk before it opens a new
 * one.
 */
#include "model/ChunkedStringBuilder.h"

#include <algorithm>
#include <limits>

#include "model/Exceptions.h"

namespace zeda {

// One empty chunk is kept because Append reads chunks_.back() without checking for an empty list.
void ChunkedStringBuilder::Clear() {
  chunks_.clear();
  chunks_.emplace_back();
  totalLength_ = 0;
}

void ChunkedStringBuilder::Append(char16_t ch) { Append(std::u16string_view(&ch, 1)); }

void ChunkedStringBuilder::Append(std::u16string_view text) {
  // The sum is taken in 64 bits so it cannot overflow, and the limit keeps every index and length
  // inside int32_t.
  if (totalLength_ + static_cast<int64_t>(text.size()) > std::numeric_limits<int32_t>::max())
    throw ArgumentOutOfRangeException("text", "text buffer would exceed 2^31 characters");
  while (!text.empty()) {
    auto* last = &chunks_.back();
    // A full chunk is never grown; a new chunk is opened instead, which keeps every earlier chunk
    // exactly MaxChunkSize long.
    if (last->size() == static_cast<size_t>(MaxChunkSize)) {
      chunks_.emplace_back();
      last = &chunks_.back();
    }
    size_t room = MaxChunkSize - last->size();
    size_t take = std::min(room, text.size());
    if (last->capacity() < last->size() + take)
      last->reserve(std::min<size_t>(MaxChunkSize, std::max<size_t>(last->size() + take, last->capacity() * 2)));
    last->insert(last->end(), text.begin(), text.begin() + static_cast<ptrdiff_t>(take));
    text.remove_prefix(take);
    totalLength_ += static_cast<int64_t>(take);
  }
}

void ChunkedStringBuilder::Append(const ChunkedStringBuilder& other) {
  for (const auto& chunk : other.chunks_) Append(std::u16string_view(chunk.data(), chunk.size()));
}

char16_t ChunkedStringBuilder::At(int32_t index) const {
  if (index < 0 || index >= Length()) throw ArgumentOutOfRangeException("index");
  return (*this)[index];
}

void ChunkedStringBuilder::SetChar(int32_t index, char16_t ch) {
  if (index < 0 || index >= Length()) throw ArgumentOutOfRangeException("index");
  // Relies on every chunk before the last being full; with MaxChunkSize 4, index 9 is chunk 2,
  // offset 1.
  chunks_[static_cast<size_t>(index) / MaxChunkSize][static_cast<size_t>(index) % MaxChunkSize] = ch;
}

std::u16string ChunkedStringBuilder::GetString(int32_t start, int32_t length) const {
  std::u16string result;
  AppendTo(result, start, length);
  return result;
}

void ChunkedStringBuilder::AppendTo(std::u16string& target, int32_t start, int32_t length) const {
  // The end is summed in 64 bits so a large start plus length cannot wrap around.
  if (start < 0 || length < 0 || static_cast<int64_t>(start) + length > totalLength_)
    throw ArgumentOutOfRangeException("start");
  target.reserve(target.size() + static_cast<size_t>(length));
  ForEachPiece(start, length, [&](std::u16string_view piece) { target.append(piece); });
}

}  // namespace zeda
