// The registry of document formats: one importer and one exporter per format, the per-document
// manager services that copy them, and the choice of a format by file name or by content.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/FileDialogFilter.h"
#include "formats/Streams.h"
#include "model/document/DocumentFormat.h"
#include "model/document/ImportExportOptions.h"

namespace zeda {

class DocumentModel;

class IFormatRatingCalculator {
 public:
  virtual ~IFormatRatingCalculator() = default;
  // 0 when the stream is not of this format, higher the more certain. Leaves the position alone.
  virtual int32_t Calculate(const InputStream& stream) const = 0;
};

// One stateless object per format.
class IImporter : public IFormatRatingCalculator {
 public:
  virtual DocumentFormat Format() const = 0;
  virtual const FileDialogFilter& Filter() const = 0;
  virtual std::unique_ptr<DocumentImporterOptions> SetupLoading() const = 0;
  // Fills the model from the stream; true when it was read. Damaged content is reported through
  // the model's invalid-format event and answered with false, the model then being a clean empty
  // document (DocumentModelImporter does both). An exception means the same and is never success.
  virtual bool LoadDocument(DocumentModel& model, InputStream& stream, DocumentImporterOptions& options) const = 0;
};

class IExporter {
 public:
  virtual ~IExporter() = default;
  virtual DocumentFormat Format() const = 0;
  bool FormatEquals(DocumentFormat format) const { return Format() == format; }
  virtual const FileDialogFilter& Filter() const = 0;
  virtual std::unique_ptr<DocumentExporterOptions> SetupSaving() const = 0;
  // Whether the format can keep the document's password protection.
  virtual bool SupportsEncryption() const { return false; }
  virtual bool SaveDocument(DocumentModel& model, OutputStream& stream, DocumentExporterOptions& options) const = 0;
};

// A registered import format: its interface object and the format it stands for.
class ImportFileFormat {
 public:
  virtual ~ImportFileFormat() = default;
  virtual DocumentFormat GetDocumentFormat() const = 0;
  virtual std::shared_ptr<IImporter> GetDocumentImporter() const = 0;
};

class ExportFileFormat {
 public:
  virtual ~ExportFileFormat() = default;
  virtual DocumentFormat GetDocumentFormat() const = 0;
  virtual std::shared_ptr<IExporter> GetDocumentExporter() const = 0;
};

// The process-wide lists, filled once at start-up by each format's module.
class ImportFileFormats {
 public:
  // Registering a format already present is ignored.
  static void RegisterFileFormat(std::unique_ptr<ImportFileFormat> format);
  static void UnRegisterFileFormat(DocumentFormat format);
  static std::shared_ptr<IImporter> GetImporter(DocumentFormat format);
  static bool IsFormatSupported(DocumentFormat format);
  static std::vector<std::shared_ptr<IImporter>> All();
};

class ExportFileFormats {
 public:
  static void RegisterFileFormat(std::unique_ptr<ExportFileFormat> format);
  static void UnRegisterFileFormat(DocumentFormat format);
  static std::shared_ptr<IExporter> GetExporter(DocumentFormat format);
  static bool IsFormatSupported(DocumentFormat format);
  // The first extension of the exporter's filter, or empty.
  static std::string GetFileExtension(DocumentFormat format);
  static std::vector<std::shared_ptr<IExporter>> All();
};

// Registers every format this build reads and writes. Safe to call more than once.
void RegisterNativeFormats();

struct FormatRating {
  DocumentFormat format;
  int32_t rating;
};

// The importers a document may use, copied from the registry when the services are created. A
// document owns one (see AddFormatServices), so pasting RTF or HTML and inserting a file find the
// same importers as loading does.
class DocumentImportManagerService {
 public:
  DocumentImportManagerService() { RegisterNativeFormats(); }
  void RegisterNativeFormats();
  void RegisterImporter(std::shared_ptr<IImporter> importer);
  void UnregisterImporter(DocumentFormat format) { importers_.erase(format); }
  void UnregisterAllImporters() { importers_.clear(); }
  std::shared_ptr<IImporter> GetImporter(DocumentFormat format) const;
  std::vector<std::shared_ptr<IImporter>> GetImporters() const;
  // Ratings above 0, highest first (equal ratings by format), the stream put back after each;
  // (PlainText, 0) when none rates, (Undefined, 0) for an empty stream.
  std::vector<FormatRating> CalculateDocumentFormatRating(InputStream& stream, DocumentFormat excluded) const;
  DocumentFormat DetectFormat(InputStream& stream) const;
  // By extension (case-insensitive); else the plain-text importer when fallback is asked for.
  std::shared_ptr<IImporter> AutodetectImporter(const std::string& fileName, bool useFormatFallback) const;

 private:
  std::map<DocumentFormat, std::shared_ptr<IImporter>> importers_;
};

class DocumentExportManagerService {
 public:
  DocumentExportManagerService() { RegisterNativeFormats(); }
  void RegisterNativeFormats();
  void RegisterExporter(std::shared_ptr<IExporter> exporter);
  void UnregisterExporter(DocumentFormat format) { exporters_.erase(format); }
  std::shared_ptr<IExporter> GetExporter(DocumentFormat format) const;
  std::vector<std::shared_ptr<IExporter>> GetExporters() const;
  // The exporter whose filter lists the file's extension, or none.
  std::shared_ptr<IExporter> AutodetectExporter(const std::string& fileName) const;

 private:
  std::map<DocumentFormat, std::shared_ptr<IExporter>> exporters_;
};

// Gives the document its import and export manager services, unless it has them already.
void AddFormatServices(DocumentModel& model);
// The document's services; none when it has not been given them.
DocumentImportManagerService* GetImportManagerService(const DocumentModel& model);
DocumentExportManagerService* GetExportManagerService(const DocumentModel& model);

// Lower-cased extension without the dot ("Notes.TXT" -> "txt"); empty when there is none.
std::string FileExtension(const std::string& fileName);

}  // namespace zeda
