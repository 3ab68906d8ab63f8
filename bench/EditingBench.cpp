// Editing and history costs: typing one character at a time into the middle of documents of growing
// size (typing extends one run and one item, so the cost per character must stay flat), undo and
// redo of many transactions, and deleting and restoring half of a large document. The
// "history_bytes" counters are the growth of the heap in use across the measured edits: the items,
// the runs and paragraphs they keep, and the text they add.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"

namespace zeda {
namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr int64_t kTyped = 100'000;

void BM_TypeIntoMiddle(benchmark::State& state) {
  const int64_t paragraphs = state.range(0);
  size_t historyBytes = 0;
  for (auto _ : state) {
    auto model = bench::MakeNumberedDocument(paragraphs);
    PieceTable* pt = model->MainPieceTable();
    DocumentLogPosition at = pt->Paragraphs()[static_cast<ParagraphIndex>(paragraphs / 2)]->GetLogPosition() + 3;
    const size_t heapBefore = bench::HeapInUse();
    auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < kTyped; ++i) {
      const char16_t ch = static_cast<char16_t>(u'a' + i % 26);
      pt->InsertText(at++, std::u16string_view(&ch, 1));
    }
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    state.counters["ns_per_char"] = seconds * 1e9 / static_cast<double>(kTyped);
    historyBytes = bench::HeapInUse() - heapBefore;
    if (model->History().Count() != 1) state.SkipWithError("typing was not merged into one item");
  }
  state.SetItemsProcessed(state.iterations() * kTyped);
  state.counters["history_bytes"] = static_cast<double>(historyBytes);
}
BENCHMARK(BM_TypeIntoMiddle)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

constexpr int kTransactions = 10'000;

// 10,000 transactions (typing at scattered places, new paragraphs, deletions) into a 100k-paragraph
// document, then all undone and all redone; the time is per undo or redo.
void BM_UndoRedo10kTransactions(benchmark::State& state) {
  size_t historyBytes = 0;
  for (auto _ : state) {
    auto model = bench::MakeNumberedDocument(100'000);
    PieceTable* pt = model->MainPieceTable();
    uint64_t seed = 12345;
    auto next = [&] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull, seed >> 33; };
    const size_t heapBefore = bench::HeapInUse();
    for (int i = 0; i < kTransactions; ++i) {
      DocumentLogPosition at = static_cast<DocumentLogPosition>(next() % static_cast<uint64_t>(pt->GetDocumentEndLogPosition()));
      switch (i % 3) {
        case 0: pt->InsertText(at, u"word "); break;
        case 1: pt->InsertParagraph(at); break;
        default: pt->DeleteContent(at, 7); break;
      }
    }
    historyBytes = bench::HeapInUse() - heapBefore;
    const int32_t items = model->History().Count();
    auto start = std::chrono::steady_clock::now();
    while (model->History().CanUndo()) model->Undo();
    while (model->History().CanRedo()) model->Redo();
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    state.counters["items"] = items;
    state.counters["ns_per_undo_or_redo"] = seconds * 1e9 / (2.0 * items);
  }
  state.counters["history_bytes"] = static_cast<double>(historyBytes);
}
BENCHMARK(BM_UndoRedo10kTransactions)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Deleting a range that covers half of a 1M-paragraph document, then undoing it.
void BM_DeleteHalfOf1MAndUndo(benchmark::State& state) {
  size_t historyBytes = 0;
  double deleteSeconds = 0, undoSeconds = 0;
  for (auto _ : state) {
    auto model = bench::MakeNumberedDocument(1'000'000);
    PieceTable* pt = model->MainPieceTable();
    const int32_t paragraphs = pt->GetParagraphCount();
    const std::u16string before = pt->GetText(0, pt->GetDocumentEndLogPosition() + 1);
    DocumentLogPosition from = pt->Paragraphs()[250'000]->GetLogPosition() + 5;
    DocumentLogPosition to = pt->Paragraphs()[750'000]->GetLogPosition() + 5;
    const size_t heapBefore = bench::HeapInUse();
    auto start = std::chrono::steady_clock::now();
    pt->DeleteContent(from, to - from);
    deleteSeconds = Seconds(start);
    historyBytes = bench::HeapInUse() - heapBefore;
    start = std::chrono::steady_clock::now();
    model->Undo();
    undoSeconds = Seconds(start);
    state.SetIterationTime(deleteSeconds + undoSeconds);
    if (pt->GetParagraphCount() != paragraphs || pt->GetText(0, pt->GetDocumentEndLogPosition() + 1) != before)
      state.SkipWithError("undo did not restore the document");
  }
  state.counters["delete_ms"] = deleteSeconds * 1e3;
  state.counters["undo_ms"] = undoSeconds * 1e3;
  state.counters["history_bytes"] = static_cast<double>(historyBytes);
}
BENCHMARK(BM_DeleteHalfOf1MAndUndo)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
