// Costs that must grow linearly with the document: loading many fields, formatting one paragraph of
// many runs, deleting text among many fields, inserting paragraphs into a document of many
// sections; and the memory a paragraph costs. Each runs at 10k, 100k and 1M; the per-item counters
// should stay flat across the sizes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "model/document/DocumentModel.h"
#include "model/sections/Section.h"
#include "model/text/PieceTable.h"

namespace zeda {
namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One paragraph per pair of fields, the way an importer meets them: "{IF {PAGE}1}x›" closes the
// inner field before the outer one, so fields arrive in the order of their last runs.
std::unique_ptr<DocumentModel> LoadFields(int64_t fields) {
  auto model = std::make_unique<DocumentModel>();
  PieceTable* pt = model->MainPieceTable();
  model->BeginSetContent();
  InputPosition at{pt, 0, 0, 0, 0};
  for (int64_t i = 0; i < fields; i += 2) {
    RunIndex outerStart = pt->InsertFieldCodeStartRunCore(at);
    pt->InsertTextCore(at, u"IF ");
    RunIndex innerStart = pt->InsertFieldCodeStartRunCore(at);
    pt->InsertTextCore(at, u"PAGE");
    RunIndex innerCodeEnd = pt->InsertFieldCodeEndRunCore(at);
    pt->InsertTextCore(at, u"1");
    pt->AddFieldCore(innerStart, innerCodeEnd, pt->InsertFieldResultEndRunCore(at));
    RunIndex outerCodeEnd = pt->InsertFieldCodeEndRunCore(at);
    pt->InsertTextCore(at, u"x");
    pt->AddFieldCore(outerStart, outerCodeEnd, pt->InsertFieldResultEndRunCore(at));
    pt->InsertParagraphCore(at);
  }
  model->EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
  return model;
}

void BM_LoadFields(benchmark::State& state) {
  const int64_t fields = state.range(0);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto model = LoadFields(fields);
    state.SetIterationTime(Seconds(start));
    if (model->MainPieceTable()->Fields().Count() != fields) state.SkipWithError("unexpected field count");
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * fields);
  state.counters["time_per_field"] =
      benchmark::Counter(static_cast<double>(state.iterations() * fields),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadFields)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Single-character deletions of plain text at scattered places of a document of many fields: each
// should cost the same whatever the number of fields.
constexpr int kDeletions = 2'000;

void BM_DeleteAmongFields(benchmark::State& state) {
  const int64_t fields = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto model = LoadFields(fields);
    PieceTable* pt = model->MainPieceTable();
    bench::SplitMix64 rng{static_cast<uint64_t>(fields)};
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kDeletions; ++k) {
      // The "x" of the outer result, 14 characters into its paragraph; every paragraph keeps it
      // until chosen, so an already emptied one is simply chosen again.
      const ParagraphIndex p = static_cast<ParagraphIndex>(rng.Below(static_cast<uint32_t>(fields / 2)));
      const Paragraph* paragraph = pt->Paragraphs()[p];
      if (paragraph->Length() < 16) continue;
      pt->DeleteContent(paragraph->GetLogPosition() + 14, 1);
    }
    state.SetIterationTime(Seconds(start));
    state.PauseTiming();
    if (pt->Fields().Count() != fields) state.SkipWithError("a deletion removed a field");
    model.reset();
    state.ResumeTiming();
  }
  state.counters["time_per_delete"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kDeletions),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeleteAmongFields)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One paragraph of `runs` one-character runs with alternating formatting, then one colour over all.
void BM_FormatManyRuns(benchmark::State& state) {
  const int64_t runs = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<DocumentModel>();
    PieceTable* pt = model->MainPieceTable();
    model->BeginSetContent();
    InputPosition at{pt, 0, 0, 0, 0};
    for (int64_t i = 0; i < runs; ++i) {
      // Indexes 0 and 1 of the character formatting cache differ, so neighbours never join.
      at.characterPropertiesIndex = static_cast<int32_t>(i & 1);
      pt->InsertTextCore(at, u"a");
    }
    model->EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
    if (pt->Runs().Count() != runs + 1) state.SkipWithError("runs joined while loading");
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    pt->SetForeColor(0, static_cast<int32_t>(runs), 0xFFFF0000u);
    state.SetIterationTime(Seconds(start));
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  state.counters["time_per_run"] =
      benchmark::Counter(static_cast<double>(state.iterations() * runs),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormatManyRuns)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A document of `sections` sections of two paragraphs each; paragraphs inserted at random places.
constexpr int kSectionInsertions = 20'000;

void BM_InsertParagraphAmongSections(benchmark::State& state) {
  const int64_t sections = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto model = bench::MakeNumberedDocument(sections * 2);
    SectionCollection& all = model->Sections();
    all.Clear();
    for (int64_t s = 0; s < sections; ++s)
      all.Add(std::make_unique<Section>(model.get(), static_cast<ParagraphIndex>(2 * s),
                                        static_cast<ParagraphIndex>(2 * s + 1)));
    PieceTable* pt = model->MainPieceTable();
    bench::SplitMix64 rng{static_cast<uint64_t>(sections)};
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kSectionInsertions; ++k)
      pt->InsertParagraph(rng.UpTo(pt->GetDocumentEndLogPosition()));
    state.SetIterationTime(Seconds(start));
    state.PauseTiming();
    if (all.Last()->LastParagraphIndex() != pt->GetParagraphCount() - 1)
      state.SkipWithError("sections lost track");
    model.reset();
    state.ResumeTiming();
  }
  state.counters["time_per_insert"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kSectionInsertions),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InsertParagraphAmongSections)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

size_t ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Bytes per paragraph of 1M lines of `length` characters: the growth of the resident set across
// loading, so that every allocator in use is counted. Run it alone (--benchmark_filter) in a fresh
// process: memory freed by earlier benchmarks would be reused and hide part of the cost.
void BM_BytesPerParagraph(benchmark::State& state) {
  constexpr int64_t kLines = 1'000'000;
  const int64_t length = state.range(0);
  std::u16string text;
  text.reserve(static_cast<size_t>(kLines * (length + 1)));
  for (int64_t i = 0; i < kLines; ++i) {
    text.append(static_cast<size_t>(length), u'a');
    text.push_back(u'\n');
  }
  const size_t textBytes = text.size() * sizeof(char16_t);
  double bytes = 0;
  for (auto _ : state) {
    const size_t before = ResidentBytes();
    auto model = std::make_unique<DocumentModel>();
    SetDocumentPlainTextContent(*model, text, DocumentModelChangeType::LoadNewDocument);
    bytes = static_cast<double>(ResidentBytes() - before);
    benchmark::DoNotOptimize(model.get());
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_paragraph"] = bytes / static_cast<double>(kLines);
  // The text buffer's share: the characters and the CR of each line, two bytes each.
  state.counters["text_bytes_per_paragraph"] = static_cast<double>(textBytes) / static_cast<double>(kLines);
}
BENCHMARK(BM_BytesPerParagraph)->Arg(0)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
