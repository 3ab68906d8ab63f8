// Laying documents out into pages with the installed fonts: the shared long report (time per page
// and how often the measurement cache answers), and generated documents of growing length, whose
// times must grow in proportion to their pages. The report is shared benchmark data; without it its
// benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"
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

// Typing a character in a paragraph on page `page` of a document laid out in full: the time until
// the page that shows it is laid out again (what the window waits for; the pages after it follow in
// the background), with "rest ms" the time to lay out the rest of the document as well. Earlier
// pages must stay the same objects.
void TypeOnPage(benchmark::State& state, DocumentModel& model, int32_t page) {
  layout::BoxMeasurer measurer(Fonts(), layout::UnitsPerInch(model.LayoutUnit()));
  layout::DocumentLayout laid(model);
  layout::DocumentFormattingController controller(model, measurer, laid);
  controller.FormatDocument();
  page = std::min<int32_t>(page, static_cast<int32_t>(laid.Pages().size()) - 1);
  // A paragraph that starts on the page, away from its first row.
  ParagraphIndex paragraph = -1;
  for (const auto& column : laid.Pages()[static_cast<size_t>(page)]->areas.front().columns)
    for (const auto& row : column.rows)
      if (paragraph < 0 && row.paragraphIndex >= 0 && row.bounds.y > column.bounds.y + column.bounds.height / 3)
        paragraph = row.paragraphIndex;
  if (paragraph < 0) {
    state.SkipWithError("no paragraph on the page");
    return;
  }
  PieceTable& main = *model.MainPieceTable();
  const layout::Page* first = laid.Pages().front().get();
  double rest = 0;
  bool kept = true;
  for (auto _ : state) {
    const DocumentLogPosition at = main.Paragraphs()[paragraph]->GetLogPosition() + 1;
    main.InsertText(at, u"x");
    controller.ResetFrom(paragraph);
    while (static_cast<int32_t>(laid.Pages().size()) <= page + 1 && !controller.IsFinished())
      controller.FormatNextRow();
    state.PauseTiming();
    kept = kept && laid.Pages().front().get() == first;
    const auto start = std::chrono::steady_clock::now();
    controller.FormatDocument();
    rest += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    main.DeleteContent(at, 1, false);
    controller.ResetFrom(paragraph);
    controller.FormatDocument();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(laid.Pages().size());
  state.counters["rest ms"] = rest / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  if (!kept) state.SkipWithError("an earlier page was laid out again");
}

void BM_TypeInReport(benchmark::State& state) {
  DocumentModel* model = Report();
  if (!model) {
    state.SkipWithError("no report.docx in " ZEDA_BENCH_DIR);
    return;
  }
  TypeOnPage(state, *model, 310);
}
BENCHMARK(BM_TypeInReport)->Iterations(40)->Unit(benchmark::kMicrosecond);

// Typing in the middle of generated prose of about 100, 300 and 1,000 pages: the time must not grow
// with the document.
void BM_TypeGrowth(benchmark::State& state) {
  auto model = MakeProse(state.range(0) * 6);
  TypeOnPage(state, *model, static_cast<int32_t>(state.range(0) / 2));
}
BENCHMARK(BM_TypeGrowth)->Arg(100)->Arg(300)->Arg(1000)->Iterations(40)->Unit(benchmark::kMicrosecond);

// A freshly loaded document of about 1,000 pages: the time until its first page is laid out.
void BM_FirstPageOfLongDocument(benchmark::State& state) {
  auto model = MakeProse(6000);
  for (auto _ : state) {
    layout::BoxMeasurer measurer(Fonts(), layout::UnitsPerInch(model->LayoutUnit()));
    layout::DocumentLayout laid(*model);
    layout::DocumentFormattingController controller(*model, measurer, laid);
    while (laid.Pages().size() < 2 && !controller.IsFinished()) controller.FormatNextRow();
    benchmark::DoNotOptimize(laid.Pages().front().get());
  }
}
BENCHMARK(BM_FirstPageOfLongDocument)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
