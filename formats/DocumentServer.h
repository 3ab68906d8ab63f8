// A document with its format services: the load, save and new-document sequences used by the
// editing control and the command-line program.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "formats/FormatRegistry.h"
#include "model/document/DocumentModel.h"

namespace zeda {

// Loading into a model through its import manager (the model's own load entry): the importer of
// `format` with fresh options seeded from the model's predefined ones. Raises "File format is not
// supported" without a manager or an importer for the format. False when the importer could not
// read the content (it has reported why through the invalid-format event).
bool LoadDocumentContent(DocumentModel& model, InputStream& stream, DocumentFormat format,
                         const std::string& encoding = {}, const std::string& sourceUri = {});
// Saving a model through its export manager; "File format is not supported" without one or without
// an exporter for the format.
void SaveDocumentContent(DocumentModel& model, OutputStream& stream, DocumentFormat format,
                         const std::string& encoding = {}, const std::string& targetUri = {});

class DocumentServer {
 public:
  // The largest file that can be opened: the model's positions are 32-bit, every format gives at
  // most one character per byte, and the last paragraph mark needs one more. Larger files are
  // refused before they are read.
  static constexpr size_t MaxDocumentBytes = 0x7FFFFFFE;

  DocumentServer();

  DocumentModel& Model() noexcept { return *model_; }
  // The model's manager services (given back to it if they were removed).
  DocumentImportManagerService& ImportManager();
  DocumentExportManagerService& ExportManager();

  // Clears to the empty document. With `raiseDocumentClosing`, a modified document is closed only if
  // CanCloseExistingDocument allows it.
  bool CreateNewDocument(bool raiseDocumentClosing = false);
  bool CanCloseExistingDocument();

  // Picks the importer by extension (and, with fallback, plain text), loads the file, and on any
  // error puts back the previous file name, format and password before re-raising. A file no
  // format could read raises the last reader's error.
  void LoadDocument(const std::string& fileName, DocumentFormat format = DocumentFormat::Undefined,
                    const std::string& encoding = {});
  // Tries `format`, then the formats the content rates above 0, highest first; true when one
  // succeeded. The format that loaded becomes CurrentFormat. Plain text as the catch-all for
  // content nothing recognises is tried only when no format was tried before: a file that failed in
  // its own format is not passed off as plain text. After a failure the model is a clean empty
  // document, never one left half-loaded.
  bool LoadDocument(InputStream& stream, DocumentFormat format, const std::string& sourceUri = {},
                    const std::string& encoding = {});
  // Exports into memory first, then replaces the file atomically; a failed export or write leaves
  // the file as it was. A document with a password creates a file only its owner may read.
  // False when the user abandoned the save (protection question).
  bool SaveDocument(const std::string& fileName, DocumentFormat format, const std::string& encoding = {});
  void SaveDocument(OutputStream& stream, DocumentFormat format, const std::string& encoding = {},
                    const std::string& targetUri = {});
  DocumentFormat AutodetectDocumentFormat(const std::string& fileName, bool useFormatFallback) const;

  // Asked before a password-protected document is saved in a format that loses the protection;
  // no handler, or false, abandons the save.
  std::function<bool(const std::string& question)> onConfirmProtectionLoss_;
  // Asked when a modified document would be closed; no handler means allowed.
  std::function<bool()> onDocumentClosing_;

 private:
  bool ExportToStream(OutputStream& stream, DocumentFormat format, const std::string& encoding,
                      const std::string& targetUri);
  bool TryLoad(InputStream& stream, DocumentFormat format, const std::string& sourceUri, const std::string& encoding);

  std::unique_ptr<DocumentModel> model_;
  // Why the last format tried could not read the content.
  std::exception_ptr lastLoadError_;
};

}  // namespace zeda
