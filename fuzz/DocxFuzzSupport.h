// What the DOCX fuzz targets share: loading bytes into a fresh model and the checks every load must
// pass. A crash, a sanitizer report, a hang, a refusal without a message or a loaded document with a
// broken structure is a finding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "formats/Streams.h"
#include "formats/docx/OpenXmlImporter.h"
#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"

namespace zeda::fuzz {

// `then`, when given, goes on with a document that loaded.
inline void LoadAndCheck(std::vector<uint8_t> bytes, void (*then)(DocumentModel&) = nullptr) {
  DocumentModel model;
  std::string error;
  bool reported = false;
  const int32_t token = model.onInvalidFormatException_.Add([&](std::exception_ptr e) {
    reported = true;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      error = ex.what();
    } catch (...) {
    }
  });
  docx::OpenXmlDocumentImporterOptions options;
  InputStream stream(std::move(bytes));
  const bool ok = docx::OpenXmlDocumentImporter().LoadDocument(model, stream, options);
  model.onInvalidFormatException_.Remove(token);
  // Running an input by hand with this set tells why it was refused.
  static const bool verbose = std::getenv("ZEDA_FUZZ_VERBOSE") != nullptr;
  if (verbose) std::fprintf(stderr, "%s\n", ok ? "loaded" : error.c_str());
  if (!ok && (!reported || error.empty())) std::abort();
  for (const PieceTable* pt : model.GetPieceTables(true))
    if (!pt->CheckIntegrity().empty()) std::abort();
  if (ok && then) then(model);
}

}  // namespace zeda::fuzz
