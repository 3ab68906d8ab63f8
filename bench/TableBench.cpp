// Tables in a long document: finding the cell of every paragraph, typing Enter before thousands of
// cells (every later cell moves down), and making a table. Documents hold 100, 1,000 and 10,000
// tables of 10 x 5 single-paragraph cells, each followed by a plain paragraph; the per-paragraph and
// per-edit costs should grow no faster than the number of cells.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchSupport.h"
#include "model/document/DocumentModel.h"
#include "model/tables/TableCellsManager.h"
#include "model/text/PieceTable.h"

namespace zeda {
namespace {

constexpr int32_t kRows = 10;
constexpr int32_t kColumns = 5;

// Tables registered the way a reader does it, over paragraphs already there.
std::unique_ptr<DocumentModel> MakeTables(int64_t tables) {
  auto model = bench::MakeNumberedDocument(tables * (kRows * kColumns + 1) + 1);
  PieceTable* pt = model->MainPieceTable();
  ParagraphIndex p = 0;
  for (int64_t t = 0; t < tables; ++t) {
    auto table = std::make_unique<Table>(pt, nullptr, kRows, kColumns);
    table->ForEachCell([&](TableCell* cell) {
      cell->SetStartParagraphIndexCore(p);
      cell->SetEndParagraphIndexCore(p);
      ++p;
    });
    pt->MyTables().CreateTableCore(std::move(table));
    ++p;
  }
  return model;
}

void BM_GetCellOfEveryParagraph(benchmark::State& state) {
  auto model = MakeTables(state.range(0));
  PieceTable* pt = model->MainPieceTable();
  const ParagraphIndex count = pt->GetParagraphCount();
  for (auto _ : state) {
    int64_t inCells = 0;
    for (ParagraphIndex p = 0; p < count; ++p) inCells += pt->MyTables().GetCell(p) != nullptr;
    benchmark::DoNotOptimize(inCells);
  }
  state.counters["per paragraph"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetCellOfEveryParagraph)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Enter at the start of the first cell: that cell grows and every later cell moves.
void BM_EnterBeforeEveryCell(benchmark::State& state) {
  auto model = MakeTables(state.range(0));
  PieceTable* pt = model->MainPieceTable();
  for (auto _ : state) {
    pt->InsertParagraph(0);
    state.PauseTiming();
    model->Undo();
    state.ResumeTiming();
  }
}
// Undoing between iterations is untimed but slow: a fixed count keeps the run short.
BENCHMARK(BM_EnterBeforeEveryCell)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(50)->Unit(benchmark::kMicrosecond);

// A 10 x 5 table made at the end of a document that already has many.
void BM_InsertTable(benchmark::State& state) {
  auto model = MakeTables(state.range(0));
  PieceTable* pt = model->MainPieceTable();
  for (auto _ : state) {
    pt->InsertTable(pt->GetDocumentEndLogPosition(), kRows, kColumns);
    state.PauseTiming();
    model->Undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertTable)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(10)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
