/*
 * Checks RunCollection against a plain std::vector of the same raw pointers, used as a reference
 * model. The first test applies over a hundred thousand random inserts and extractions, and after
 * each one it compares random access, a short sequential walk and an IndexOf lookup, with a full
 * CheckAll pass every 5000 operations and at the end of each phase. The second test covers
 * Replace, inclusive IndexOf ranges, out-of-range and null arguments, and reuse after Clear.
 */
#include "model/text/RunCollection.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/core/Exceptions.h"

namespace zeda {
namespace {

// Runs are told apart by pointer identity, and the id also becomes the start index, so StartIndex
// reads it back (the last test relies on this).
std::unique_ptr<TextRunBase> MakeRun(int32_t id) { return std::make_unique<TextRun>(nullptr, id, 1); }

// Compares the count, every element in order through operator[], then ForEach over the whole
// range, which must visit indices 0, 1, 2… with the same pointers, and finally Last.
void CheckAll(const RunCollection& runs, const std::vector<TextRunBase*>& ref) {
  ASSERT_EQ(runs.Count(), static_cast<int32_t>(ref.size()));
  // Sequential through operator[] (the cursor cache path), then through ForEach.
  for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(runs[static_cast<int32_t>(i)], ref[i]) << "run " << i;
  size_t seen = 0;
  runs.ForEach(0, runs.Count() - 1, [&](RunIndex i, TextRunBase* run) {
    ASSERT_EQ(i, static_cast<RunIndex>(seen));
    ASSERT_EQ(run, ref[seen]);
    ++seen;
  });
  // Failed ASSERTs inside the ForEach lambda return only from the lambda, so this count is what
  // catches a ForEach that visits too few or too many runs.
  ASSERT_EQ(seen, ref.size());
  if (!ref.empty()) {
    EXPECT_EQ(runs.Last(), ref.back());
  }
}

TEST(RunCollection, RandomInsertExtractMatchesVector) {
  // A fixed seed makes a failure replay with exactly the same sequence of operations.
  std::mt19937 rng(7331);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  RunCollection runs;
  std::vector<TextRunBase*> ref;
  int32_t nextId = 0;
  int32_t maxCount = 0;
  // Grow well past several block splits, churn, drain to empty (blocks disappear), grow again.
  struct Phase {
    int32_t ops;
    int32_t insertPercent;
  };
  int32_t op = 0;
  // Insert shares of 75, 50, 20 and 60 percent grow the collection, churn it, drain it towards
  // empty and then grow it again, for 135000 operations in all.
  for (Phase phase : {Phase{40000, 75}, Phase{40000, 50}, Phase{40000, 20}, Phase{15000, 60}}) {
    for (int32_t k = 0; k < phase.ops; ++k, ++op) {
      int32_t n = runs.Count();
      int32_t choice = uniform(0, 99);
      // An empty collection always takes an insert, since there is nothing to extract.
      if (n == 0 || choice < phase.insertPercent) {
        // Appends, inserts near the last touched place (typing) and anywhere.
        int32_t index = choice % 3 == 0 ? n : uniform(0, n);
        auto run = MakeRun(nextId++);
        ref.insert(ref.begin() + index, run.get());
        runs.Insert(index, std::move(run));
      } else if (n > 300 && uniform(0, 399) == 0) {
        // A long stretch deleted from the middle empties whole blocks.
        int32_t index = uniform(0, n - 300);
        // Extracting at the same index 300 times removes one contiguous stretch, because each
        // extraction shifts the later runs down, and index ≤ n − 300 keeps every extraction in
        // range.
        for (int32_t j = 0; j < 300; ++j) {
          auto run = runs.Extract(index);
          ASSERT_EQ(run.get(), ref[static_cast<size_t>(index)]);
          ref.erase(ref.begin() + index);
        }
      } else {
        int32_t index = uniform(0, n - 1);
        auto run = runs.Extract(index);
        ASSERT_EQ(run.get(), ref[static_cast<size_t>(index)]) << "op " << op;
        ref.erase(ref.begin() + index);
      }
      maxCount = std::max(maxCount, runs.Count());
      ASSERT_EQ(runs.Count(), static_cast<int32_t>(ref.size()));
      if (!ref.empty()) {
        // Random access, then a short sequential walk from there, then a lookup.
        int32_t at = uniform(0, runs.Count() - 1);
        ASSERT_EQ(runs[at], ref[static_cast<size_t>(at)]) << "op " << op;
        for (int32_t j = at; j < std::min(at + 20, runs.Count()); ++j)
          ASSERT_EQ(runs[j], ref[static_cast<size_t>(j)]) << "op " << op;
        // The search window runs from at − 5 (clamped at 0) to at + 5, which may pass the last
        // index, so IndexOf has to accept an end beyond Count() − 1.
        int32_t from = std::max(0, at - 5);
        ASSERT_EQ(runs.IndexOf(ref[static_cast<size_t>(at)], from, at + 5), at);
      }
      // op 0 also passes this test, so the first full check runs after the very first operation.
      if (op % 5000 == 0) {
        ASSERT_NO_FATAL_FAILURE(CheckAll(runs, ref)) << "op " << op;
      }
    }
    ASSERT_NO_FATAL_FAILURE(CheckAll(runs, ref));
  }
  EXPECT_GT(op, 100000);
  // The peak must exceed 2048 runs, so the random walk has to build a genuinely large collection
  // and not just churn a small one.
  EXPECT_GT(maxCount, 4 * 512);
}

// Checks the operations the random test leaves out, with 1200 runs so that index 700 lies well
// inside the collection.
TEST(RunCollection, ReplaceIndexOfAndBounds) {
  RunCollection runs;
  EXPECT_TRUE(runs.Empty());
  // On an empty collection Last gives null rather than throwing, and IndexOf gives −1.
  EXPECT_EQ(runs.Last(), nullptr);
  EXPECT_EQ(runs.IndexOf(nullptr, 0, 10), -1);
  for (int32_t i = 0; i < 1200; ++i) runs.Add(MakeRun(i));
  TextRunBase* r700 = runs[700];
  auto fresh = MakeRun(-1);
  TextRunBase* raw = fresh.get();
  // Replace hands back ownership of the displaced run and puts the new one at the same index.
  auto old = runs.Replace(700, std::move(fresh));
  EXPECT_EQ(old.get(), r700);
  EXPECT_EQ(runs[700], raw);
  EXPECT_EQ(runs.IndexOf(raw, 0, 1199), 700);
  // IndexOf ranges are inclusive: [0, 699] stops just short of index 700, and [701, 5000] is
  // accepted even though its end lies past the last index.
  EXPECT_EQ(runs.IndexOf(raw, 0, 699), -1);
  EXPECT_EQ(runs.IndexOf(raw, 701, 5000), -1);
  EXPECT_THROW(runs.At(1200), ArgumentOutOfRangeException);
  // Inserting at Count() (1200) would append, so 1201 is the first index out of range.
  EXPECT_THROW(runs.Insert(1201, MakeRun(0)), ArgumentOutOfRangeException);
  EXPECT_THROW(runs.Insert(0, nullptr), ArgumentNilException);
  EXPECT_THROW(runs.Extract(-1), ArgumentOutOfRangeException);
  runs.Clear();
  EXPECT_EQ(runs.Count(), 0);
  runs.Add(MakeRun(5));
  EXPECT_EQ(runs[0]->StartIndex(), 5);
}

}  // namespace
}  // namespace zeda
