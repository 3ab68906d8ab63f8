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
#include "formats/PlainText.h"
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
  state.counters["pages/s"] = benchmark::Counter(pages * static_cast<double>(iterations), benchmark::Counter::kIsRate);
  const double hits = static_cast<double>(measurer.TextCache().Hits());
  const double all = hits + static_cast<double>(measurer.TextCache().Misses());
  state.counters["cache hit %"] = all > 0 ? 100.0 * hits / all : 0;
}

// A cold layout: fonts are loaded once for the process, the measurement cache starts empty.
void LayOutCold(benchmark::State& state, DocumentModel& model) {
  std::unique_ptr<layout::DocumentLayout> laid;
  std::unique_ptr<layout::BoxMeasurer> measurer;
  for (auto _ : state) {
    state.PauseTiming();
    laid.reset();
    measurer = std::make_unique<layout::BoxMeasurer>(Fonts(), layout::UnitsPerInch(model.LayoutUnit()));
    state.ResumeTiming();
    laid = layout::FormatDocument(model, *measurer);
  }
  Report(state, *laid, *measurer, state.iterations());
}

void BM_LayoutReportCold(benchmark::State& state) {
  DocumentModel* model = Report();
  if (!model) {
    state.SkipWithError("no report.docx in " ZEDA_BENCH_DIR);
    return;
  }
  LayOutCold(state, *model);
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

// Text of `paragraphs` paragraphs of 40 to 120 words drawn from a vocabulary of 5,000, the commoner
// words more often, as in prose: after the first pages the measurement cache knows most words.
std::unique_ptr<DocumentModel> MakeProse(int64_t paragraphs) {
  bench::SplitMix64 random{42};
  std::vector<std::u16string> vocabulary;
  for (int i = 0; i < 5000; ++i) {
    std::u16string word;
    const int length = 2 + static_cast<int>(random.Below(9));
    for (int k = 0; k < length; ++k) word.push_back(static_cast<char16_t>(u'a' + random.Below(26)));
    vocabulary.push_back(std::move(word));
  }
  std::u16string text;
  for (int64_t p = 0; p < paragraphs; ++p) {
    const int words = 40 + static_cast<int>(random.Below(81));
    for (int w = 0; w < words; ++w) {
      // The product of two uniform draws favours small indices: a few words are very common.
      const uint32_t index = random.Below(5000) * random.Below(5000) / 5000;
      text += vocabulary[index];
      text.push_back(w + 1 < words ? u' ' : u'\n');
    }
  }
  auto model = std::make_unique<DocumentModel>();
  SetDocumentPlainTextContent(*model, text, DocumentModelChangeType::LoadNewDocument);
  return model;
}

// Generated prose of about 100, 300 and 1,000 pages: the time per page must stay flat.
void BM_LayoutGrowth(benchmark::State& state) {
  auto model = MakeProse(state.range(0) * 6);
  LayOutCold(state, *model);
}
BENCHMARK(BM_LayoutGrowth)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
