// The plain-text format: importer (byte-order marks, encoding detection, line breaks) and exporter.
#pragma once

#include <memory>
#include <string>

#include "formats/DocumentModelExporter.h"
#include "formats/FormatRegistry.h"

namespace zeda {

class PlainTextImporter final : public IImporter {
 public:
  DocumentFormat Format() const override { return DocumentFormat::PlainText; }
  const FileDialogFilter& Filter() const override;
  std::unique_ptr<DocumentImporterOptions> SetupLoading() const override {
    return std::make_unique<PlainTextDocumentImporterOptions>();
  }
  // 32767 for a file whose name ends in ".txt" exactly (lower case); otherwise 0.
  int32_t Calculate(const InputStream& stream) const override;
  bool LoadDocument(DocumentModel& model, InputStream& stream, DocumentImporterOptions& options) const override;
};

class PlainTextExporter final : public IExporter {
 public:
  DocumentFormat Format() const override { return DocumentFormat::PlainText; }
  const FileDialogFilter& Filter() const override;
  std::unique_ptr<DocumentExporterOptions> SetupSaving() const override {
    return std::make_unique<PlainTextDocumentExporterOptions>();
  }
  bool SaveDocument(DocumentModel& model, OutputStream& stream, DocumentExporterOptions& options) const override;
};

// Fills the model with text, one paragraph per line (CR, LF, CR LF and LF CR end a line).
void SetDocumentPlainTextContent(DocumentModel& model, std::u16string_view text, DocumentModelChangeType changeType);

// The document as plain text, before encoding: what the plain-text exporter writes.
std::u16string ExportPlainText(DocumentModel& model, const PlainTextDocumentExporterOptions& options);

class ImportPlainTextFormat final : public ImportFileFormat {
 public:
  DocumentFormat GetDocumentFormat() const override { return DocumentFormat::PlainText; }
  std::shared_ptr<IImporter> GetDocumentImporter() const override { return importer_; }

 private:
  std::shared_ptr<IImporter> importer_ = std::make_shared<PlainTextImporter>();
};

class ExportPlainTextFormat final : public ExportFileFormat {
 public:
  DocumentFormat GetDocumentFormat() const override { return DocumentFormat::PlainText; }
  std::shared_ptr<IExporter> GetDocumentExporter() const override { return exporter_; }

 private:
  std::shared_ptr<IExporter> exporter_ = std::make_shared<PlainTextExporter>();
};

}  // namespace zeda
