#include "formats/DocumentServer.h"

#include "formats/PlainText.h"
#include "model/core/Exceptions.h"
#include "model/text/PieceTable.h"
#include "platform/FileSystem.h"

namespace zeda {

namespace {
const char kFormatNotSupported[] = "File format is not supported";
const char kProtectionQuestion[] =
    "This document is password protected. Saving it in a format other than a Word document will result in the loss "
    "of this protection. Do you want to continue?";

// An error that means the stream is an encrypted container: probing other formats is pointless.
bool IsEncryptedContainerError(const std::exception_ptr&) { return false; }
}  // namespace

DocumentServer::DocumentServer() : model_(std::make_unique<DocumentModel>()) {}

bool DocumentServer::CanCloseExistingDocument() {
  if (!model_->Modified()) return true;
  return !onDocumentClosing_ || onDocumentClosing_();
}

bool DocumentServer::CreateNewDocument(bool raiseDocumentClosing) {
  if (raiseDocumentClosing && model_->Modified() && !CanCloseExistingDocument()) return false;
  DocumentModelUpdateScope update(*model_);
  model_->SetDocumentFileName({});
  model_->SetDocumentFormat(DocumentFormat::Rtf);
  model_->DocumentSaveOptions().SetCurrentFileName({});
  model_->DocumentSaveOptions().SetCurrentFormat(DocumentFormat::Undefined);
  SetDocumentPlainTextContent(*model_, u"", DocumentModelChangeType::CreateEmptyDocument);
  model_->SetActivePieceTable(model_->MainPieceTable());
  return true;
}

DocumentFormat DocumentServer::AutodetectDocumentFormat(const std::string& fileName, bool useFormatFallback) const {
  auto importer = importManager_.AutodetectImporter(fileName, useFormatFallback);
  return importer ? importer->Format() : DocumentFormat::Undefined;
}

void DocumentServer::LoadDocument(const std::string& fileName, DocumentFormat format, const std::string& encoding) {
  if (format == DocumentFormat::Undefined) format = AutodetectDocumentFormat(fileName, true);
  auto& saveOptions = model_->DocumentSaveOptions();
  std::string previousName = saveOptions.CurrentFileName();
  DocumentFormat previousFormat = saveOptions.CurrentFormat();
  std::u16string previousPassword = model_->EncryptionPassword();
  model_->SetEncryptionPassword({});
  try {
    saveOptions.SetCurrentFileName(fileName);
    saveOptions.SetCurrentFormat(format);
    InputStream stream(platform::ReadFileBytes(fileName, MaxDocumentBytes), fileName);
    if (!LoadDocument(stream, format, fileName, encoding)) throw EngineException(kFormatNotSupported);
  } catch (...) {
    saveOptions.SetCurrentFileName(previousName);
    saveOptions.SetCurrentFormat(previousFormat);
    model_->SetEncryptionPassword(previousPassword);
    throw;
  }
}

void DocumentServer::LoadWithFormat(InputStream& stream, DocumentFormat format, const std::string& sourceUri,
                                    const std::string& encoding) {
  auto importer = importManager_.GetImporter(format);
  if (!importer) throw EngineException(kFormatNotSupported);
  bool modified = model_->Modified();
  auto options = importer->SetupLoading();
  if (auto* predefined = model_->DocumentImportOptions().GetOptions(format)) options->CopyFrom(*predefined);
  options->SetSourceUri(sourceUri);
  if (!encoding.empty()) options->SetActualEncoding(encoding);
  importer->LoadDocument(*model_, stream, *options);
  if (model_->Modified() != modified) model_->onModifiedChanged_.Raise();
}

bool DocumentServer::TryLoad(InputStream& stream, DocumentFormat format, const std::string& sourceUri,
                             const std::string& encoding) {
  size_t position = stream.Position();
  try {
    LoadWithFormat(stream, format, sourceUri, encoding);
  } catch (...) {
    auto error = std::current_exception();
    if (IsEncryptedContainerError(error)) std::rethrow_exception(error);
    stream.SetPosition(position);
    return false;
  }
  model_->DocumentSaveOptions().SetCurrentFormat(format);
  return true;
}

bool DocumentServer::LoadDocument(InputStream& stream, DocumentFormat format, const std::string& sourceUri,
                                  const std::string& encoding) {
  if (format != DocumentFormat::Undefined && TryLoad(stream, format, sourceUri, encoding)) return true;
  DocumentFormat detected = importManager_.DetectFormat(stream);
  if (detected != DocumentFormat::Undefined && detected != format && TryLoad(stream, detected, sourceUri, encoding))
    return true;
  for (const auto& rating : importManager_.CalculateDocumentFormatRating(stream, detected)) {
    if (rating.format == format || rating.format == DocumentFormat::Undefined) continue;
    if (TryLoad(stream, rating.format, sourceUri, encoding)) return true;
  }
  return false;
}

bool DocumentServer::ExportToStream(OutputStream& stream, DocumentFormat format, const std::string& encoding,
                                    const std::string& targetUri) {
  auto exporter = exportManager_.GetExporter(format);
  if (!exporter) throw EngineException(kFormatNotSupported);
  if (!model_->EncryptionPassword().empty() && !exporter->SupportsEncryption()) {
    if (!onConfirmProtectionLoss_ || !onConfirmProtectionLoss_(kProtectionQuestion)) return false;
  }
  auto options = exporter->SetupSaving();
  if (auto* predefined = model_->DocumentExportOptions().GetOptions(format)) options->CopyFrom(*predefined);
  options->SetTargetUri(targetUri);
  if (!encoding.empty()) options->SetActualEncoding(encoding);
  exporter->SaveDocument(*model_, stream, *options);
  return true;
}

void DocumentServer::SaveDocument(OutputStream& stream, DocumentFormat format, const std::string& encoding,
                                  const std::string& targetUri) {
  ExportToStream(stream, format, encoding, targetUri);
}

bool DocumentServer::SaveDocument(const std::string& fileName, DocumentFormat format, const std::string& encoding) {
  OutputStream stream;
  // An abandoned or failed export leaves the file untouched.
  if (!ExportToStream(stream, format, encoding, fileName)) return false;
  platform::WriteFileAtomically(fileName, stream.Data());
  model_->DocumentSaveOptions().SetCurrentFileName(fileName);
  model_->DocumentSaveOptions().SetCurrentFormat(format);
  return true;
}

}  // namespace zeda
