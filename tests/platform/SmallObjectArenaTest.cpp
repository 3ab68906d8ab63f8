#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/SmallObjectArena.h"

namespace zeda::platform {
namespace {

// Pooled objects of a few sizes, each filled with a pattern of its own so that memory handed out
// twice, or reused while still live, shows as a wrong pattern.
struct Small : PooledObject {
  explicit Small(uint8_t seed) { std::memset(bytes, seed, sizeof bytes); }
  virtual ~Small() = default;
  bool Intact(uint8_t seed) const {
    for (uint8_t b : bytes)
      if (b != seed) return false;
    return true;
  }
  uint8_t bytes[24];
};
struct Medium : Small {
  explicit Medium(uint8_t seed) : Small(seed) { std::memset(more, seed, sizeof more); }
  uint8_t more[72];
};
struct Large : Small {
  explicit Large(uint8_t seed) : Small(seed) { std::memset(more, seed, sizeof more); }
  uint8_t more[400];  // past the pooled sizes: the heap's
};

std::unique_ptr<Small> Make(int i) {
  const auto seed = static_cast<uint8_t>(i);
  switch (i % 3) {
    case 0:
      return std::make_unique<Small>(seed);
    case 1:
      return std::make_unique<Medium>(seed);
    default:
      return std::make_unique<Large>(seed);
  }
}

// The layout worker will free objects the user-interface thread made and the other way round;
// threads that end leave their objects behind. Every object must stay whole until it is freed, and
// memory freed on one thread must be fit for reuse by any.
TEST(SmallObjectArena, ObjectsFreedOnAnotherThreadStayCorrect) {
  constexpr int kObjects = 20'000;
  std::vector<std::unique_ptr<Small>> made(kObjects);
  std::thread maker([&] {
    for (int i = 0; i < kObjects; ++i) made[static_cast<size_t>(i)] = Make(i);
  });
  maker.join();  // the thread that made them is gone

  std::vector<std::unique_ptr<Small>> remade(kObjects);
  std::thread freer([&] {
    // Frees every other object made by the finished thread and allocates in between.
    for (int i = 0; i < kObjects; i += 2) {
      made[static_cast<size_t>(i)].reset();
      remade[static_cast<size_t>(i)] = Make(i + 1);
    }
  });
  // Meanwhile this thread makes objects of its own.
  std::vector<std::unique_ptr<Small>> mine;
  for (int i = 0; i < kObjects; ++i) mine.push_back(Make(i + 7));
  freer.join();

  for (int i = 0; i < kObjects; ++i) {
    const auto k = static_cast<size_t>(i);
    if (i % 2)
      ASSERT_TRUE(made[k]->Intact(static_cast<uint8_t>(i))) << i;
    else
      ASSERT_TRUE(remade[k]->Intact(static_cast<uint8_t>(i + 1))) << i;
    ASSERT_TRUE(mine[k]->Intact(static_cast<uint8_t>(i + 7))) << i;
  }
  // The rest goes on this thread, and yet another thread takes their memory back into use.
  made.clear();
  std::thread reuser([&] {
    for (int i = 0; i < kObjects; ++i) made.push_back(Make(i + 3));
    for (int i = 0; i < kObjects; ++i)
      ASSERT_TRUE(made[static_cast<size_t>(i)]->Intact(static_cast<uint8_t>(i + 3)));
  });
  reuser.join();
  remade.clear();
  mine.clear();
  made.clear();
}

TEST(SmallObjectArena, TextBlocksFreedOnAnotherThread) {
  std::vector<void*> blocks;
  std::thread maker([&] {
    for (int i = 0; i < 64; ++i) {
      void* b = LargeBlockPool::Allocate();
      std::memset(b, i, LargeBlockPool::BlockSize);
      blocks.push_back(b);
    }
  });
  maker.join();
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(static_cast<unsigned char*>(blocks[static_cast<size_t>(i)])[LargeBlockPool::BlockSize - 1], i);
  std::thread freer([&] {
    for (void* b : blocks) LargeBlockPool::Deallocate(b);
  });
  freer.join();
}

}  // namespace
}  // namespace zeda::platform
