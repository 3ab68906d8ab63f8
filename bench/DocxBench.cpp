// Reading a long DOCX report into a model, against the floor any reader on the same libraries pays:
// inflating the main part and walking every node of it with the same XML reader, touching each
// element's name and attributes and each text, building nothing. The gap between the two is what the
// importer itself costs. The report is shared benchmark data, not part of the project; without it
// every benchmark here is skipped.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/resource.h>
#include <utility>
#include <vector>

#include <zip.h>

#include "formats/Streams.h"
#include "formats/docx/InternalZipArchive.h"
#include "formats/docx/OpenXmlExporter.h"
#include "formats/docx/OpenXmlImporter.h"
#include "formats/docx/OpenXmlPackage.h"
#include "formats/docx/XmlReader.h"
#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"

namespace zeda {
namespace {

const std::vector<uint8_t>* Report() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(std::filesystem::path(ZEDA_BENCH_DIR) / "report.docx", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes.empty() ? nullptr : &bytes;
}

bool SkipWithoutReport(benchmark::State& state) {
  if (Report()) return false;
  state.SkipWithError("no report.docx in " ZEDA_BENCH_DIR);
  return true;
}

// The main part's name, as the package relations give it.
std::string MainPartName(docx::OpenXmlPackage& package) {
  if (const docx::PackagePart rels = package.GetFile("_rels/.rels")) {
    const auto relations = docx::ReadRelations(*rels);
    if (const auto* main = relations.LookupRelationByType("officeDocument"))
      return docx::NormalizePartName(main->target);
  }
  return "word/document.xml";
}

void BM_DocxInflateMainPart(benchmark::State& state) {
  if (SkipWithoutReport(state)) return;
  size_t bytes = 0;
  for (auto _ : state) {
    docx::OpenXmlPackage package(*Report());
    const docx::PackagePart part = package.GetFile(MainPartName(package));
    bytes = part ? part->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["part MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DocxInflateMainPart)->Unit(benchmark::kMillisecond);

// The floor: inflate and walk the main part.
void BM_DocxWalkMainPart(benchmark::State& state) {
  if (SkipWithoutReport(state)) return;
  int64_t nodes = 0;
  for (auto _ : state) {
    docx::OpenXmlPackage package(*Report());
    const docx::PackagePart part = package.GetFile(MainPartName(package));
    if (!part) {
      state.SkipWithError("the report has no main part");
      return;
    }
    docx::XmlReader reader(*part);
    nodes = 0;
    size_t touched = 0;
    while (reader.Read()) {
      ++nodes;
      switch (reader.NodeType()) {
        case docx::XmlNodeType::Element:
          touched += reader.LocalName().size();
          reader.ForEachAttribute([&](std::string_view name, std::string_view ns, std::string_view value) {
            touched += name.size() + ns.size() + value.size();
          });
          break;
        case docx::XmlNodeType::Text:
        case docx::XmlNodeType::SignificantWhitespace:
          touched += reader.Value().size();
          break;
        default: break;
      }
    }
    benchmark::DoNotOptimize(touched);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_DocxWalkMainPart)->Unit(benchmark::kMillisecond);

// The reader: the whole package into a fresh model. Making and freeing the model are not timed.
void BM_DocxLoad(benchmark::State& state) {
  if (SkipWithoutReport(state)) return;
  int32_t paragraphs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<DocumentModel>();
    InputStream stream(*Report());
    docx::OpenXmlDocumentImporterOptions options;
    state.ResumeTiming();
    if (!docx::OpenXmlDocumentImporter().LoadDocument(*model, stream, options)) {
      state.SkipWithError("the report did not load");
      return;
    }
    state.PauseTiming();
    paragraphs = model->MainPieceTable()->GetParagraphCount();
    model.reset();
    state.ResumeTiming();
  }
  state.counters["paragraphs"] = paragraphs;
}
BENCHMARK(BM_DocxLoad)->Unit(benchmark::kMillisecond);

// --- Writing -------------------------------------------------------------------------------------

DocumentModel* LoadedReport() {
  static std::unique_ptr<DocumentModel> model = [] {
    auto m = std::make_unique<DocumentModel>();
    if (!Report()) return std::unique_ptr<DocumentModel>();
    InputStream stream(*Report());
    docx::OpenXmlDocumentImporterOptions options;
    if (!docx::OpenXmlDocumentImporter().LoadDocument(*m, stream, options)) return std::unique_ptr<DocumentModel>();
    return m;
  }();
  return model.get();
}

std::string SaveReport() {
  docx::OpenXmlDocumentExporterOptions options;
  OutputStream stream;
  docx::OpenXmlDocumentExporter().SaveDocument(*LoadedReport(), stream, options);
  return stream.Text();
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The writer: the report's model as a DOCX package in memory.
void BM_DocxSave(benchmark::State& state) {
  if (SkipWithoutReport(state) || !LoadedReport()) return;
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = SaveReport().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["package MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak RSS MB"] = PeakMegabytes();
}
BENCHMARK(BM_DocxSave)->Unit(benchmark::kMillisecond);

// The floor: zipping the same parts' bytes the writer made, with the same archive.
void BM_DocxZipWrittenParts(benchmark::State& state) {
  if (SkipWithoutReport(state) || !LoadedReport()) return;
  std::vector<std::pair<std::string, std::string>> parts;
  {
    const std::string package = SaveReport();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive, 0); ++i) {
      zip_stat_t stat;
      zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
      std::string data(static_cast<size_t>(stat.size), '\0');
      zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
      zip_fread(file, data.data(), data.size());
      zip_fclose(file);
      parts.emplace_back(stat.name, std::move(data));
    }
    if (archive) zip_close(archive);
    zip_error_fini(&error);
  }
  size_t bytes = 0;
  for (auto _ : state) {
    docx::InternalZipArchive zip;
    for (const auto& [name, data] : parts) zip.Add(name, data);
    bytes = zip.Finish().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["package MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DocxZipWrittenParts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeda

BENCHMARK_MAIN();
