// Tables in a long document: finding the cell of every paragraph, typing Enter before thousands of
// cells (every later cell moves down), making a table, and a reader registering table after table. Documents hold 100, 1,000 and 10,000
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

// A reader laying N 2 x 2 tables over a loaded document, one after another, and asking for the cell
// of the paragraph after each one before going on. With the second argument set, the first cell of
// every table holds a 1 x 2 table that is registered first, as readers close a nested table before
// the table around it. Registering should cost the same per table however many came before.
void BM_ReadTables(benchmark::State& state) {
  const int64_t tables = state.range(0);
  const bool nested = state.range(1) != 0;
  // Per table: the nested table's two paragraphs, the first cell's own, three more cells, and a
  // plain paragraph after the table.
  const int64_t perTable = nested ? 7 : 5;
  auto cellAt = [](Table* table, int32_t index, ParagraphIndex start, ParagraphIndex end) {
    TableCell* cell = table->GetRow(index / 2)->GetCell(index % 2);
    cell->SetStartParagraphIndexCore(start);
    cell->SetEndParagraphIndexCore(end);
  };
  for (auto _ : state) {
    state.PauseTiming();
    auto model = bench::MakeNumberedDocument(tables * perTable + 1);
    PieceTable* pt = model->MainPieceTable();
    state.ResumeTiming();
    int64_t inCells = 0;
    ParagraphIndex p = 0;
    for (int64_t t = 0; t < tables; ++t) {
      auto table = std::make_unique<Table>(pt, nullptr, 2, 2);
      if (nested) {
        auto inner = std::make_unique<Table>(pt, nullptr, 1, 2);
        inner->GetRow(0)->GetCell(0)->SetStartParagraphIndexCore(p);
        inner->GetRow(0)->GetCell(0)->SetEndParagraphIndexCore(p);
        inner->GetRow(0)->GetCell(1)->SetStartParagraphIndexCore(p + 1);
        inner->GetRow(0)->GetCell(1)->SetEndParagraphIndexCore(p + 1);
        pt->MyTables().CreateTableCore(std::move(inner));
        cellAt(table.get(), 0, p, p + 2);
        p += 3;
      } else {
        cellAt(table.get(), 0, p, p);
        ++p;
      }
      for (int32_t c = 1; c < 4; ++c, ++p) cellAt(table.get(), c, p, p);
      pt->MyTables().CreateTableCore(std::move(table));
      inCells += pt->MyTables().GetCell(p++) != nullptr;
    }
    benchmark::DoNotOptimize(inCells);
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  state.counters["per table"] = benchmark::Counter(static_cast<double>(tables), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadTables)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
