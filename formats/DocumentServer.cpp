#include "formats/DocumentServer.h"

#include "formats/DocumentModelImporter.h"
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
bool IsEncryptedContainerError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EncryptedFileException&) {
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

bool LoadDocumentContent(DocumentModel& model, InputStream& stream, DocumentFormat format, const std::string& encoding,
                         const std::string& sourceUri) {
  auto* manager = GetImportManagerService(model);
  if (!manager) throw EngineException(kFormatNotSupported);
  auto importer = manager->GetImporter(format);
  if (!importer) throw EngineException(kFormatNotSupported);
  bool modified = model.Modified();
  auto options = importer->SetupLoading();
  if (auto* predefined = model.DocumentImportOptions().GetOptions(format)) options->CopyFrom(*predefined);
  options->SetSourceUri(sourceUri);
  if (!encoding.empty()) options->SetActualEncoding(encoding);
  bool loaded = importer->LoadDocument(model, stream, *options);
  if (model.Modified() != modified) model.onModifiedChanged_.Raise();
  return loaded;
}

void SaveDocumentContent(DocumentModel& model, OutputStream& stream, DocumentFormat format, const std::string& encoding,
                         const std::string& targetUri) {
  auto* manager = GetExportManagerService(model);
  auto exporter = manager ? manager->GetExporter(format) : nullptr;
  if (!exporter) throw EngineException(kFormatNotSupported);
  auto options = exporter->SetupSaving();
  if (auto* predefined = model.DocumentExportOptions().GetOptions(format)) options->CopyFrom(*predefined);
  options->SetTargetUri(targetUri);
  if (!encoding.empty()) options->SetActualEncoding(encoding);
  if (model.DocumentCapabilities().fields == DocumentCapability::Disabled) {
    DocumentModelUpdateScope update(model);
    for (PieceTable* pieceTable : model.GetPieceTables(true)) pieceTable->ProcessFieldsRecursive();
  }
  exporter->SaveDocument(model, stream, *options);
}

DocumentServer::DocumentServer() : model_(std::make_unique<DocumentModel>()) { AddFormatServices(*model_); }

DocumentImportManagerService& DocumentServer::ImportManager() {
  AddFormatServices(*model_);
  return *GetImportManagerService(*model_);
}

DocumentExportManagerService& DocumentServer::ExportManager() {
  AddFormatServices(*model_);
  return *GetExportManagerService(*model_);
}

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
  auto* manager = GetImportManagerService(*model_);
  auto importer = manager ? manager->AutodetectImporter(fileName, useFormatFallback) : nullptr;
  return importer ? importer->Format() : DocumentFormat::Undefined;
}

void DocumentServer::LoadDocument(const std::string& fileName, DocumentFormat format, const std::string& encoding) {
  if (format == DocumentFormat::Undefined) format = AutodetectDocumentFormat(fileName, true);
  auto& saveOptions = model_->DocumentSaveOptions();
  std::string previousName = saveOptions.CurrentFileName();
  DocumentFormat previousFormat = saveOptions.CurrentFormat();
  std::u16string previousPassword = model_->EncryptionProperties().Password();
  model_->EncryptionProperties().SetPassword({});
  try {
    saveOptions.SetCurrentFileName(fileName);
    saveOptions.SetCurrentFormat(format);
    InputStream stream(platform::ReadFileBytes(fileName, MaxDocumentBytes), fileName);
    if (!LoadDocument(stream, format, fileName, encoding)) {
      if (lastLoadError_) std::rethrow_exception(lastLoadError_);
      throw EngineException(kFormatNotSupported);
    }
  } catch (...) {
    saveOptions.SetCurrentFileName(previousName);
    saveOptions.SetCurrentFormat(previousFormat);
    model_->EncryptionProperties().SetPassword(previousPassword);
    throw;
  }
}

bool DocumentServer::TryLoad(InputStream& stream, DocumentFormat format, const std::string& sourceUri,
                             const std::string& encoding) {
  size_t position = stream.Position();
  std::exception_ptr reported;
  const int32_t token = model_->onInvalidFormatException_.Add([&](std::exception_ptr error) { reported = error; });
  bool loaded = false;
  std::exception_ptr raised;
  try {
    loaded = LoadDocumentContent(*model_, stream, format, encoding, sourceUri);
  } catch (...) {
    raised = std::current_exception();
  }
  model_->onInvalidFormatException_.Remove(token);
  // An importer that gave up without the importer frame may have left the load open.
  if (model_->IsSetContentMode()) model_->AbandonSetContent();
  // The importer frame reports what stopped it instead of raising it.
  if (!loaded && !raised && reported && IsEncryptedContainerError(reported)) raised = reported;
  if (raised && IsEncryptedContainerError(raised)) std::rethrow_exception(raised);
  if (!loaded || raised) {
    lastLoadError_ = raised ? raised : reported;
    stream.SetPosition(position);
    return false;
  }
  model_->DocumentSaveOptions().SetCurrentFormat(format);
  return true;
}

bool DocumentServer::LoadDocument(InputStream& stream, DocumentFormat format, const std::string& sourceUri,
                                  const std::string& encoding) {
  lastLoadError_ = nullptr;
  bool triedAny = false;
  if (format != DocumentFormat::Undefined) {
    triedAny = true;
    if (TryLoad(stream, format, sourceUri, encoding)) return true;
  }
  auto* manager = GetImportManagerService(*model_);
  if (!manager) return false;
  // The detected format is the first of the ratings; the others follow in rating order.
  for (const auto& rating : manager->CalculateDocumentFormatRating(stream, DocumentFormat::Undefined)) {
    if (rating.format == format || rating.format == DocumentFormat::Undefined) continue;
    if (rating.rating <= 0 && triedAny) continue;
    triedAny = true;
    if (TryLoad(stream, rating.format, sourceUri, encoding)) return true;
  }
  return false;
}

bool DocumentServer::ExportToStream(OutputStream& stream, DocumentFormat format, const std::string& encoding,
                                    const std::string& targetUri) {
  auto* manager = GetExportManagerService(*model_);
  if (!manager) throw EngineException("Could not find service: IDocumentExportManagerService");
  auto exporter = manager->GetExporter(format);
  if (!exporter) throw EngineException(kFormatNotSupported);
  if (model_->EncryptionProperties().IsEncrypted() && !exporter->SupportsEncryption()) {
    if (!onConfirmProtectionLoss_ || !onConfirmProtectionLoss_(kProtectionQuestion)) return false;
  }
  SaveDocumentContent(*model_, stream, format, encoding, targetUri);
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
  // What was opened with a password is for its owner's eyes only, also once saved without one.
  const mode_t newFileMode = model_->EncryptionProperties().IsEncrypted() ? 0600 : 0666;
  platform::WriteFileAtomically(fileName, stream.Data(), newFileMode);
  model_->DocumentSaveOptions().SetCurrentFileName(fileName);
  model_->DocumentSaveOptions().SetCurrentFormat(format);
  return true;
}

}  // namespace zeda
