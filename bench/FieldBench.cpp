// Fields in a long document: updating every field of a story (dates, formulas, sequence numbers)
// and reading codes. Documents hold 1,000 and 10,000 fields, one per paragraph; the cost per field
// should stay flat as the document grows (sequence numbers continue from the last one counted).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/document/DocumentModel.h"
#include "model/fields/FieldCalculatorService.h"
#include "model/fields/FieldUpdater.h"
#include "model/text/PieceTable.h"
#include "platform/DateTime.h"

namespace zeda {
namespace {

// `count` paragraphs, each "Item " followed by a field with the given code and an old result.
std::unique_ptr<DocumentModel> MakeFields(int64_t count, std::u16string_view code) {
  auto model = std::make_unique<DocumentModel>();
  model->Services().AddService<platform::IDateTimeService>(
      std::make_shared<platform::FixedDateTimeService>(platform::DateTimeValue{2026, 3, 5, 14, 7, 9, 0}));
  PieceTable* pt = model->MainPieceTable();
  model->BeginSetContent();
  InputPosition position;
  position.pieceTable = pt;
  for (int64_t i = 0; i < count; ++i) {
    pt->InsertTextCore(position, u"Item ");
    RunIndex start = pt->InsertFieldCodeStartRunCore(position);
    pt->InsertTextCore(position, code);
    RunIndex end = pt->InsertFieldCodeEndRunCore(position);
    pt->InsertTextCore(position, u"old");
    RunIndex resultEnd = pt->InsertFieldResultEndRunCore(position);
    pt->AddFieldCore(start, end, resultEnd);
    pt->InsertParagraphCore(position);
  }
  model->EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
  return model;
}

void UpdateAll(benchmark::State& state, std::u16string_view code) {
  auto model = MakeFields(state.range(0), code);
  PieceTable* pt = model->MainPieceTable();
  for (auto _ : state) {
    pt->GetFieldUpdater().UpdateFields(UpdateFieldOperationType::Normal);
    state.PauseTiming();
    model->Undo();
    state.ResumeTiming();
  }
  state.counters["per field"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UpdateDateFields(benchmark::State& state) { UpdateAll(state, u"DATE \\@ \"dddd, d MMMM yyyy\""); }
void BM_UpdateFormulaFields(benchmark::State& state) { UpdateAll(state, u"= (2 + 3) * 4 \\# \"0.00\""); }
void BM_UpdateSequenceFields(benchmark::State& state) { UpdateAll(state, u"SEQ Figure \\* ARABIC"); }
// A rich result: each symbol is built in a document of its own and copied in.
void BM_UpdateSymbolFields(benchmark::State& state) { UpdateAll(state, u"SYMBOL 183 \\f \"Symbol\" \\s 10"); }
BENCHMARK(BM_UpdateDateFields)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateFormulaFields)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateSequenceFields)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateSymbolFields)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Parsing every field's code into its calculated field, as exporters and the dump do.
void BM_ParseFieldCodes(benchmark::State& state) {
  auto model = MakeFields(state.range(0), u"HYPERLINK \"http://example.org/a/b\" \\l \"anchor\" \\o \"tip\"");
  PieceTable* pt = model->MainPieceTable();
  FieldCalculatorService service;
  for (auto _ : state) {
    int64_t parsed = 0;
    for (int32_t i = 0; i < pt->Fields().Count(); ++i) parsed += service.ParseField(*pt, *pt->Fields()[i]) != nullptr;
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["per field"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseFieldCodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
