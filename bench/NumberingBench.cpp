// List numbers of a long list: counting every number from scratch must be linear, and after one
// paragraph's level changes in the middle, counting again must cost the paragraphs from the change on,
// not the whole list. Each runs at 10k, 100k and 1M list paragraphs; the per-paragraph counters
// should stay flat across the sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "model/document/DocumentModel.h"
#include "model/numbering/NumberingListCounters.h"
#include "model/numbering/NumberingListHelper.h"
#include "model/text/PieceTable.h"

namespace zeda {
namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every paragraph in the multilevel list, two level-1 items after each level-0 one, the way a reader
// leaves them.
std::unique_ptr<DocumentModel> MakeList(int64_t paragraphs) {
  auto model = bench::MakeNumberedDocument(paragraphs);
  DefaultNumberingListHelper::InsertNumberingLists(*model);
  PieceTable* pt = model->MainPieceTable();
  for (ParagraphIndex p = 0; p < pt->GetParagraphCount(); ++p) {
    Paragraph* paragraph = pt->Paragraphs()[p];
    paragraph->SetOwnNumberingListIndex(2);
    paragraph->SetListLevelIndex(p % 3 == 0 ? 0 : 1);
  }
  pt->NumberingCache().Clear();
  return model;
}

size_t AllNumbers(PieceTable& pt, ParagraphIndex from) {
  size_t characters = 0;
  for (ParagraphIndex p = from; p < pt.GetParagraphCount(); ++p) characters += pt.Paragraphs()[p]->GetNumberingListText().size();
  return characters;
}

void BM_NumbersFromScratch(benchmark::State& state) {
  const int64_t paragraphs = state.range(0);
  auto model = MakeList(paragraphs);
  PieceTable& pt = *model->MainPieceTable();
  for (auto _ : state) {
    pt.NumberingCache().Clear();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(AllNumbers(pt, 0));
    state.SetIterationTime(Seconds(start));
  }
  state.counters["time_per_paragraph"] = benchmark::Counter(static_cast<double>(state.iterations() * paragraphs),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NumbersFromScratch)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One level-0 paragraph in the middle becomes level 1 (undoably, as the command does), then the
// changed paragraph's number is asked for (what the screen needs first) and then every number after
// it (they all change). `time_first_number` must not grow with the list; `time_per_changed_paragraph`
// must stay flat.
void BM_ChangeLevelInTheMiddle(benchmark::State& state) {
  const int64_t paragraphs = state.range(0);
  auto model = MakeList(paragraphs);
  PieceTable& pt = *model->MainPieceTable();
  AllNumbers(pt, 0);
  const ParagraphIndex middle = static_cast<ParagraphIndex>(paragraphs / 2 / 3 * 3);
  double firstNumber = 0;
  int64_t changed = 0;
  int level = 1;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pt.AddNumberingListToParagraph(middle, 2, level);
    benchmark::DoNotOptimize(pt.Paragraphs()[middle]->GetNumberingListText());
    firstNumber += Seconds(start);
    benchmark::DoNotOptimize(AllNumbers(pt, middle + 1));
    state.SetIterationTime(Seconds(start));
    changed += pt.GetParagraphCount() - middle;
    level = 1 - level;
  }
  state.counters["time_first_number"] =
      benchmark::Counter(firstNumber / static_cast<double>(state.iterations()));
  state.counters["time_per_changed_paragraph"] =
      benchmark::Counter(static_cast<double>(changed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChangeLevelInTheMiddle)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
