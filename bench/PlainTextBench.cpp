// Throughput of the plain-text path on a 50 MB file: decoding alone, loading (decode + model build)
// and saving (document walk + encode). Loading is expected to stay a large fraction of decoding speed;
// a wide gap points at the model build.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchSupport.h"
#include "formats/DocumentServer.h"
#include "formats/Streams.h"
#include "model/text/PieceTable.h"
#include "platform/TextEncoding.h"

namespace zeda {
namespace {

using bench::SplitMix64;

constexpr size_t kTargetBytes = 50u * 1024 * 1024;

struct Corpus {
  std::vector<uint8_t> bytes;
  int64_t lines = 0;
};

// Mostly ASCII words with some Czech and Polish ones, so the decoder leaves its ASCII fast path now and
// then; line lengths vary around 80 bytes, with an occasional empty line.
const Corpus& GetCorpus() {
  static const Corpus corpus = [] {
    static constexpr std::array<std::string_view, 24> kAscii = {
        "the",      "document", "paragraph", "editor", "of",     "and",      "text",   "layout",
        "page",     "section",  "a",         "table",  "format", "style",    "in",     "to",
        "revision", "field",    "bookmark",  "with",   "line",   "numbered", "header", "is"};
    static constexpr std::array<std::string_view, 10> kAccented = {
        "příliš", "žluťoučký", "kůň", "úpěl", "ďábelské", "ódy", "zażółć", "gęślą", "jaźń", "łódź"};
    SplitMix64 rng{20240611};
    Corpus c;
    c.bytes.reserve(kTargetBytes + 256);
    while (c.bytes.size() < kTargetBytes) {
      if (rng.Below(50) == 0) {
        c.bytes.push_back('\n');
        ++c.lines;
        continue;
      }
      size_t lineTarget = 20 + rng.Below(121);  // 20..140, mean 80
      size_t lineStart = c.bytes.size();
      while (c.bytes.size() - lineStart < lineTarget) {
        if (c.bytes.size() != lineStart) c.bytes.push_back(rng.Below(12) == 0 ? ',' : ' ');
        std::string_view word = rng.Below(8) == 0 ? kAccented[rng.Below(kAccented.size())] : kAscii[rng.Below(kAscii.size())];
        c.bytes.insert(c.bytes.end(), word.begin(), word.end());
      }
      c.bytes.push_back('.');
      c.bytes.push_back('\n');
      ++c.lines;
    }
    return c;
  }();
  return corpus;
}

// Every line of the generated text, the last one included, becomes one paragraph.
void CheckLoaded(benchmark::State& state, DocumentServer& server, bool loaded) {
  const auto paragraphs = server.Model().MainPieceTable()->GetParagraphCount();
  if (!loaded || paragraphs != GetCorpus().lines)
    state.SkipWithError("the plain-text importer did not produce one paragraph per line");
}

void BM_PlainTextDecode(benchmark::State& state) {
  const Corpus& corpus = GetCorpus();
  for (auto _ : state) {
    std::u16string text = platform::Decode(corpus.bytes, "UTF-8");
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.bytes.size()));
  state.counters["paragraphs"] = static_cast<double>(corpus.lines);
}

void BM_PlainTextLoad(benchmark::State& state) {
  const Corpus& corpus = GetCorpus();
  std::unique_ptr<DocumentServer> server;
  bool loaded = false;
  for (auto _ : state) {
    // Tearing down the previous 50 MB document and copying the input are not part of loading.
    state.PauseTiming();
    server.reset();
    server = std::make_unique<DocumentServer>();
    InputStream stream(corpus.bytes);
    state.ResumeTiming();
    loaded = server->LoadDocument(stream, DocumentFormat::PlainText);
  }
  CheckLoaded(state, *server, loaded);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.bytes.size()));
  state.counters["paragraphs"] = static_cast<double>(server->Model().MainPieceTable()->GetParagraphCount());
}

void BM_PlainTextSave(benchmark::State& state) {
  const Corpus& corpus = GetCorpus();
  DocumentServer server;
  InputStream input(corpus.bytes);
  CheckLoaded(state, server, server.LoadDocument(input, DocumentFormat::PlainText));
  int64_t written = 0;
  for (auto _ : state) {
    OutputStream output;
    server.SaveDocument(output, DocumentFormat::PlainText, "UTF-8");
    written += static_cast<int64_t>(output.Data().size());
    benchmark::DoNotOptimize(output.Data().data());
  }
  // Bytes written: the exporter ends lines with CR LF, so this is slightly more than the input.
  state.SetBytesProcessed(written);
  state.counters["paragraphs"] = static_cast<double>(server.Model().MainPieceTable()->GetParagraphCount());
}

// ---- Peak memory of one 200 MB line ---------------------------------------------------------------
// A line is one paragraph and one run, so nothing of the per-paragraph cost hides the buffers that
// loading and saving hold at their peak. The counters give the process's resident high-water mark
// during the call (VmHWM, reset before it through /proc/self/clear_refs) against the UTF-16 size of
// the text, the least a document of it can take.

constexpr size_t kLongLineBytes = 200u * 1024 * 1024;

// Made afresh for each use and handed over, so no copy of it outlives the call being measured.
std::vector<uint8_t> LongLine() {
  static constexpr std::string_view kWords = "plain text with a few accented letters: příliš žluťoučký kůň ";
  std::vector<uint8_t> line;
  line.reserve(kLongLineBytes + kWords.size());
  while (line.size() < kLongLineBytes) line.insert(line.end(), kWords.begin(), kWords.end());
  return line;
}

void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void BM_PlainTextLoadOneLongLine(benchmark::State& state) {
  double peak = 0, text = 0, input = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto server = std::make_unique<DocumentServer>();
    InputStream stream(LongLine());
    input = static_cast<double>(stream.Size()) / (1024 * 1024);
    ResetPeakMemory();
    state.ResumeTiming();
    server->LoadDocument(stream, DocumentFormat::PlainText);
    state.PauseTiming();
    peak = PeakMemoryMiB();
    text = 2.0 * server->Model().MainPieceTable()->GetDocumentEndLogPosition() / (1024 * 1024);
    server.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = peak;
  state.counters["utf16_MiB"] = text;
  state.counters["input_MiB"] = input;
}

// Argument 0 saves in UTF-8, 1 in Windows-1250 (through iconv).
void BM_PlainTextSaveOneLongLine(benchmark::State& state) {
  const char* encoding = state.range(0) == 0 ? "UTF-8" : "WINDOWS-1250";
  DocumentServer server;
  {
    InputStream stream(LongLine());
    server.LoadDocument(stream, DocumentFormat::PlainText);
  }
  const double text = 2.0 * server.Model().MainPieceTable()->GetDocumentEndLogPosition() / (1024 * 1024);
  double peak = 0, written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeakMemory();
    state.ResumeTiming();
    OutputStream output;
    server.SaveDocument(output, DocumentFormat::PlainText, encoding);
    state.PauseTiming();
    peak = PeakMemoryMiB();
    written = static_cast<double>(output.Data().size()) / (1024 * 1024);
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = peak;
  state.counters["utf16_MiB"] = text;
  state.counters["output_MiB"] = written;
}

BENCHMARK(BM_PlainTextDecode)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextLoad)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextSave)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextLoadOneLongLine)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextSaveOneLongLine)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
