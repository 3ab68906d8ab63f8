// Cost of single edits through the editing path (update + history items) as the document grows.
// The paragraph tree and run blocks are meant to make an edit O(log n); the same number of edits
// into 10k, 100k and 1M paragraphs should cost about the same per edit, not 10x more per step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"

namespace zeda {
namespace {

// The size sweep makes 20k edits, not 100k: 100k would grow the 10k document elevenfold and blur the
// sizes being compared. BM_InsertParagraph100kInto1M runs the full 100,000 into the 1M document.
constexpr int64_t kSweepInsertions = 20'000;
constexpr int64_t kFullInsertions = 100'000;

enum class Edit { Paragraph, Character };

void RunInsertions(benchmark::State& state, Edit edit, int64_t insertions) {
  const int64_t initial = state.range(0);
  std::unique_ptr<DocumentModel> model;
  int64_t done = 0;
  for (auto _ : state) {
    state.PauseTiming();
    model.reset();
    model = bench::MakeNumberedDocument(initial);
    PieceTable* table = model->MainPieceTable();
    bench::SplitMix64 rng{static_cast<uint64_t>(initial)};
    state.ResumeTiming();
    for (int64_t k = 0; k < insertions; ++k) {
      DocumentLogPosition at = rng.UpTo(table->GetDocumentEndLogPosition());
      if (edit == Edit::Paragraph)
        table->InsertParagraph(at);
      else
        table->InsertText(at, u"x");
    }
    done += insertions;
  }
  const int64_t expected = edit == Edit::Paragraph ? initial + insertions : initial;
  if (model->MainPieceTable()->GetParagraphCount() != expected) state.SkipWithError("unexpected paragraph count");
  state.SetItemsProcessed(done);
  // Seconds per insertion; the console shows it with an SI prefix (n, u).
  state.counters["time_per_insert"] =
      benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["paragraphs_before"] = static_cast<double>(initial);
}

void BM_InsertParagraph(benchmark::State& state) { RunInsertions(state, Edit::Paragraph, kSweepInsertions); }
void BM_InsertCharacter(benchmark::State& state) { RunInsertions(state, Edit::Character, kSweepInsertions); }
void BM_InsertParagraph100kInto1M(benchmark::State& state) { RunInsertions(state, Edit::Paragraph, kFullInsertions); }

BENCHMARK(BM_InsertParagraph)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertCharacter)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertParagraph100kInto1M)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
