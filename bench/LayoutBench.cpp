// Laying documents out into pages with the installed fonts: the shared long report (time per page
// and how often the measurement cache answers), and generated documents of growing length, whose
// times must grow in proportion to their pages. The report is shared benchmark data; without it its
// benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "formats/Streams.h"
#include "formats/docx/OpenXmlImporter.h"
#include "layout/DocumentLayout.h"
#include "model/document/DocumentModel.h"
#include "platform/TextMeasurement.h"

namespace zeda {
namespace {

DocumentModel* Report() {
  static std::unique_ptr<DocumentModel> model = []() -> std::unique_ptr<DocumentModel> {
    std::ifstream in(std::filesystem::path(ZEDA_BENCH_DIR) / "report.docx", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return nullptr;
    auto m = std::make_unique<DocumentModel>();
    InputStream stream(bytes);
    docx::OpenXmlDocumentImporterOptions options;
    if (!docx::OpenXmlDocumentImporter().LoadDocument(*m, stream, options)) return nullptr;
    return m;
  }();
  return model.get();
}

std::shared_ptr<platform::IFontEngine> Fonts() {
  static std::shared_ptr<platform::IFontEngine> engine = platform::CreateFontEngine();
  return engine;
}

void Report(benchmark::State& state, const layout::DocumentLayout& laid, const layout::BoxMeasurer& measurer,
            int64_t iterations) {
  const double pages = laid.GetPageCount();
  state.counters["pages"] = pages;
  state.counters["us/page"] =
      benchmark::Counter(pages * static_cast<double>(iterations) * 1e-6, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
  const double hits = static_cast<double>(measurer.TextCache().Hits());
  const double all = hits + static_cast<double>(measurer.TextCache().Misses());
  state.counters["cache hit %"] = all > 0 ? 100.0 * hits / all : 0;
}

// A cold layout: fonts are loaded once for the process, the measurement cache starts empty.
void BM_LayoutReportCold(benchmark::State& state) {
  DocumentModel* model = Report();
  if (!model) {
    state.SkipWithError("no report.docx in " ZEDA_BENCH_DIR);
    return;
  }
  std::unique_ptr<layout::DocumentLayout> laid;
  std::unique_ptr<layout::BoxMeasurer> measurer;
  for (auto _ : state) {
    state.PauseTiming();
    laid.reset();
    measurer = std::make_unique<layout::BoxMeasurer>(Fonts(), layout::UnitsPerInch(model->LayoutUnit()));
    state.ResumeTiming();
    laid = layout::FormatDocument(*model, *measurer);
  }
  Report(state, *laid, *measurer, state.iterations());
}
BENCHMARK(BM_LayoutReportCold)->Unit(benchmark::kMillisecond);

// Laying out again with the cache of an earlier layout: what a full relayout after a change of page
// size or a section costs.
void BM_LayoutReportWarm(benchmark::State& state) {
  DocumentModel* model = Report();
  if (!model) {
    state.SkipWithError("no report.docx in " ZEDA_BENCH_DIR);
    return;
  }
  layout::BoxMeasurer measurer(Fonts(), layout::UnitsPerInch(model->LayoutUnit()));
  std::unique_ptr<layout::DocumentLayout> laid = layout::FormatDocument(*model, measurer);
  for (auto _ : state) {
    state.PauseTiming();
    laid.reset();
    state.ResumeTiming();
    laid = layout::FormatDocument(*model, measurer);
  }
  Report(state, *laid, measurer, state.iterations());
}
BENCHMARK(BM_LayoutReportWarm)->Unit(benchmark::kMillisecond);

// Generated documents of about 100 to 1,000 pages (48 numbered paragraphs a page): the time per
// page must stay flat.
void BM_LayoutGrowth(benchmark::State& state) {
  auto model = bench::MakeNumberedDocument(state.range(0) * 48);
  std::unique_ptr<layout::DocumentLayout> laid;
  std::unique_ptr<layout::BoxMeasurer> measurer;
  for (auto _ : state) {
    state.PauseTiming();
    laid.reset();
    measurer = std::make_unique<layout::BoxMeasurer>(Fonts(), layout::UnitsPerInch(model->LayoutUnit()));
    state.ResumeTiming();
    laid = layout::FormatDocument(*model, *measurer);
  }
  Report(state, *laid, *measurer, state.iterations());
}
BENCHMARK(BM_LayoutGrowth)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
