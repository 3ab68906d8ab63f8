// Formatting at scale: a million runs sharing ten formattings, the cost of resolving a run's
// effective formatting (resolved and from the run's cache), of a property setter, and of interning
// thousands of distinct formats with the backward scan alone and with the hash index beside it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "bench/BenchSupport.h"
#include "model/formatting/DocumentCache.h"
#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"
#include "model/formatting/PropertyObjects.h"

// Counts allocations so the benchmark can prove a cached resolution allocates nothing.
static std::atomic<int64_t> gAllocations{0};
// Every allocation through the global operator new bumps the counter, including the standard
// containers', and default array new calls this form too; a zero size is asked of malloc as one
// byte so a distinct non-null pointer comes back.
void* operator new(size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both the plain and the sized form go to free, so every block from the new above is given back to
// the same allocator.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace zeda {
namespace {

// One million runs cycle through ten formats, so each format is shared by 100,000 runs.
constexpr int32_t kRuns = 1'000'000;
constexpr int32_t kFormats = 10;

// The doubled size 20 + 2k differs for each k, so k = 0 to 9 give ten distinct formats; for
// example k = 3 gives 26, bold, Cambria.
CharacterFormattingBase Format(int32_t k) {
  CharacterFormattingBase f;
  f.SetDoubleFontSize(20 + 2 * k);
  f.SetFontBold(k % 2 == 1);
  f.SetFontName(k % 3 ? u"Calibri" : u"Cambria");
  return f;
}

// Built once, it records the heap growth of the whole load divided by the run count: interned
// records, runs, text and paragraphs together.
struct MillionRuns {
  std::unique_ptr<DocumentModel> model = std::make_unique<DocumentModel>();
  double bytesPerRun = 0;

  MillionRuns() {
    const size_t before = bench::HeapInUse();
    model->BeginSetContent();
    PieceTable* table = model->MainPieceTable();
    // The ten formats are interned before the loop, which then only stamps their indexes on the
    // input position.
    int32_t indexes[kFormats];
    for (int32_t k = 0; k < kFormats; ++k)
      indexes[k] = model->Cache().CharacterFormattingCache().GetItemIndex(Format(k));
    InputPosition position{table, 0, 0, 0, 0};
    // Neighbouring runs differ, so none join and none can borrow a neighbour's result.
    for (int32_t i = 0; i < kRuns; ++i) {
      position.characterPropertiesIndex = indexes[i % kFormats];
      table->InsertTextCore(position, u"abcd");
    }
    model->EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
    // For example, a growth of 120,000,000 bytes gives 120 bytes per run.
    bytesPerRun = static_cast<double>(bench::HeapInUse() - before) / kRuns;
  }
};

// Built on the first call, before either timed loop, and shared by both benchmarks below.
MillionRuns& Document() {
  static MillionRuns document;
  return document;
}

void BM_MillionRunsTenFormats(benchmark::State& state) {
  MillionRuns& document = Document();
  DocumentModel& model = *document.model;
  PieceTable* table = model.MainPieceTable();
  for (auto _ : state) {
    // Dropping the runs' cached results each iteration makes every lookup below resolve from
    // scratch.
    table->ResetMergedFormattingCaches();
    for (RunIndex r = 0; r < table->Runs().Count(); ++r) benchmark::DoNotOptimize(&table->GetMergedCharacterFormatting(r));
  }
  // Interning equal formats must return the same record, so after the two fixed records exactly
  // ten remain.
  const int32_t records = model.Cache().CharacterFormattingCache().Count() - 2;  // two fixed first records
  if (records != kFormats) state.SkipWithError("the cache does not hold exactly ten character records");
  state.counters["characterRecords"] = records;
  state.counters["mergedRecords"] = model.Cache().MergedCharacterFormattingInfoCache().Count();
  state.counters["bytesPerRun"] = document.bytesPerRun;
  state.counters["runs"] = table->Runs().Count();
  state.counters["nsPerUncachedLookup"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * table->Runs().Count(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MillionRunsTenFormats)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CachedLookup(benchmark::State& state) {
  MillionRuns& document = Document();
  PieceTable* table = document.model->MainPieceTable();
  // An untimed warming pass fills each run's cache, so the loop and the allocation count see
  // cached answers only.
  for (RunIndex r = 0; r < table->Runs().Count(); ++r) table->GetMergedCharacterFormatting(r);
  const int64_t allocationsBefore = gAllocations.load();
  int64_t lookups = 0;
  for (auto _ : state) {
    for (RunIndex r = 0; r < table->Runs().Count(); ++r) benchmark::DoNotOptimize(&table->GetMergedCharacterFormatting(r));
    lookups += table->Runs().Count();
  }
  const int64_t allocations = gAllocations.load() - allocationsBefore;
  if (allocations != 0) state.SkipWithError("a cached resolution allocated");
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["nsPerCachedLookup"] =
      benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CachedLookup)->Unit(benchmark::kMillisecond)->Iterations(5);

// A property setter through the full path: clone, intern, index-changed history item, update.
void BM_SetterCall(benchmark::State& state) {
  DocumentModel model;
  model.MainPieceTable()->InsertText(0, u"some text");
  bool bold = false;
  int64_t calls = 0;
  for (auto _ : state) {
    bold = !bold;
    // Toggling bold makes each call change the value, so every call goes through the whole setter
    // path.
    model.MainPieceTable()->GetRunCharacterProperties(0).SetFontBold(bold);
    // Every 10,000 calls the history is cleared outside the timing, which bounds the items it
    // keeps.
    if (++calls % 10000 == 0) {
      state.PauseTiming();
      model.History().Clear();
      state.ResumeTiming();
    }
  }
  state.counters["nsPerSetter"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SetterCall);

// Interning N distinct formats, as loading a document with N distinct run formats does.
void BM_InternDistinctFormats(benchmark::State& state) {
  // A nonzero first argument selects the hash index; zero leaves the backward scan alone.
  const auto lookup = state.range(0) ? CacheLookup::Hashed : CacheLookup::BackwardScan;
  const int32_t count = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    // A fresh cache per iteration, so each iteration interns every format from empty.
    DocumentCache cache;
    cache.SetLookup(lookup);
    for (int32_t i = 0; i < count; ++i) {
      CharacterFormattingBase f;
      // With i = 3000q + r the format is size 2 + r and colour low bits q, so no two values of i
      // collide and every intern is a new record; for example i = 3001 gives size 3 with q = 1.
      f.SetDoubleFontSize(2 + i % 3000);
      f.SetForeColor(0xFF000000u | static_cast<uint32_t>(i / 3000));
      benchmark::DoNotOptimize(cache.CharacterFormattingCache().GetItemIndex(f));
    }
  }
  state.counters["nsPerIntern"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InternDistinctFormats)
    ->ArgNames({"hashed", "formats"})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
