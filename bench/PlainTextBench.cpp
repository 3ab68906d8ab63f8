// Throughput of the plain-text path on a 50 MB file: decoding alone, loading (decode + model build)
// and saving (document walk + encode). Loading is expected to stay a large fraction of decoding speed;
// a wide gap points at the model build.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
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

BENCHMARK(BM_PlainTextDecode)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextLoad)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextSave)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
