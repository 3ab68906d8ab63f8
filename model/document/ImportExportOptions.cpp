/*
 * Resets and copies per-format import and export options, and keeps one owned options object per
 * document format in fixed slots. On Reset, DocumentImportOptions and DocumentExportOptions fill
 * slots 1 to 5 with plain-text and generic per-format objects and leave slot 0 empty. Entries are
 * looked up or replaced by casting the format enum to a slot index. The plain-text CopyFrom
 * methods copy the base fields first, then copy plain-text fields only when the source has that
 * same dynamic type.
 */
#include "model/document/ImportExportOptions.h"

#include "platform/TextEncoding.h"

namespace zeda {

void DocumentImporterOptions::ResetBase() {
  actualEncoding_ = platform::SystemDefaultEncoding();
  // The encoding is marked as not explicitly chosen, even though a default value was just stored.
  actualEncodingSet_ = false;
  sourceUri_.clear();
  lineBreakSubstitute_ = LineBreakSubstitute::None;
  updateField_ = {};
}


void DocumentImporterOptions::CopyFrom(const DocumentImporterOptions& other) {
  Set(actualEncoding_, other.actualEncoding_, "ActualEncoding");
  // This flag is copied by plain assignment, while the other fields go through setters.
  actualEncodingSet_ = other.actualEncodingSet_;
  SetSourceUri(other.sourceUri_);
  SetLineBreakSubstitute(other.lineBreakSubstitute_);
  SetUpdateField(other.updateField_);
}

void PlainTextDocumentImporterOptions::CopyFrom(const DocumentImporterOptions& other) {
  DocumentImporterOptions::CopyFrom(other);
  // When other is only a base importer options object, the auto-detect flag keeps its current
  // value.
  if (auto* p = dynamic_cast<const PlainTextDocumentImporterOptions*>(&other)) SetAutoDetectEncoding(p->autoDetectEncoding_);
}

void DocumentExporterOptions::ResetBase() {
  actualEncoding_ = platform::SystemDefaultEncoding();
  targetUri_.clear();
}

bool DocumentExporterOptions::IsDefaultEncoding() const {
  // Only the stored name is normalized before it is compared with the system default name.
  return platform::NormalizeEncodingName(actualEncoding_) == platform::SystemDefaultEncoding();
}

void DocumentExporterOptions::CopyFrom(const DocumentExporterOptions& other) {
  SetActualEncoding(other.actualEncoding_);
  SetTargetUri(other.targetUri_);
}

void PlainTextDocumentExporterOptions::Reset() {
  // The handler is moved out first because assigning a fresh object would overwrite it. It is
  // restored afterwards and then called once with "Reset".
  auto handler = std::move(onChanged_);
  *this = PlainTextDocumentExporterOptions();
  onChanged_ = std::move(handler);
  if (onChanged_) onChanged_("Reset");
}

void PlainTextDocumentExporterOptions::CopyFrom(const DocumentExporterOptions& other) {
  DocumentExporterOptions::CopyFrom(other);
  auto* p = dynamic_cast<const PlainTextDocumentExporterOptions*>(&other);
  // The base fields are already copied, so a source that is not plain-text leaves the plain-text
  // fields unchanged.
  if (!p) return;
  exportBulletsAndNumbering = p->exportBulletsAndNumbering;
  exportFinalParagraphMark = p->exportFinalParagraphMark;
  exportHiddenText = p->exportHiddenText;
  fieldCodeStartMarker = p->fieldCodeStartMarker;
  fieldCodeEndMarker = p->fieldCodeEndMarker;
  fieldResultEndMarker = p->fieldResultEndMarker;
  footNoteNumberStringFormat = p->footNoteNumberStringFormat;
  endNoteNumberStringFormat = p->endNoteNumberStringFormat;
  footNoteSeparator = p->footNoteSeparator;
  endNoteSeparator = p->endNoteSeparator;
  writeEncodingPreamble = p->writeEncodingPreamble;
}

DocumentImportOptions::DocumentImportOptions() { Reset(); }

void DocumentImportOptions::Reset() {
  // Slot 0 is left empty, so GetOptions returns null for a format value of 0.
  options_[0].reset();
  options_[1] = std::make_unique<PlainTextDocumentImporterOptions>();
  options_[2] = std::make_unique<GenericImporterOptions<DocumentFormat::Rtf>>();
  options_[3] = std::make_unique<GenericImporterOptions<DocumentFormat::Html>>();
  options_[4] = std::make_unique<GenericImporterOptions<DocumentFormat::OpenXml>>();
  options_[5] = std::make_unique<GenericImporterOptions<DocumentFormat::Doc>>();
  fallbackFormat_ = DocumentFormat::PlainText;
}

DocumentImporterOptions* DocumentImportOptions::GetOptions(DocumentFormat format) const {
  // The format value is used directly as the slot index, so it must be less than the slot count.
  return options_[static_cast<size_t>(format)].get();
}

void DocumentImportOptions::SetOptions(std::unique_ptr<DocumentImporterOptions> options) {
  // The new object replaces whichever object held the slot for its own Format(), and the old one
  // is destroyed. options must not be null.
  auto index = static_cast<size_t>(options->Format());
  options_[index] = std::move(options);
}

DocumentExportOptions::DocumentExportOptions() { Reset(); }

void DocumentExportOptions::Reset() {
  options_[0].reset();
  options_[1] = std::make_unique<PlainTextDocumentExporterOptions>();
  options_[2] = std::make_unique<GenericExporterOptions<DocumentFormat::Rtf>>();
  options_[3] = std::make_unique<GenericExporterOptions<DocumentFormat::Html>>();
  options_[4] = std::make_unique<GenericExporterOptions<DocumentFormat::OpenXml>>();
  options_[5] = std::make_unique<GenericExporterOptions<DocumentFormat::Doc>>();
}

DocumentExporterOptions* DocumentExportOptions::GetOptions(DocumentFormat format) const {
  return options_[static_cast<size_t>(format)].get();
}

void DocumentExportOptions::SetOptions(std::unique_ptr<DocumentExporterOptions> options) {
  auto index = static_cast<size_t>(options->Format());
  options_[index] = std::move(options);
}

void DocumentSaveOptions::SetCurrentFileName(const std::string& value) {
  // An empty value, or one made only of spaces, tabs, CR or LF, is stored as an empty name. For
  // example, "  \n" becomes "".
  bool blank = value.find_first_not_of(" \t\r\n") == std::string::npos;
  Set(currentFileName_, blank ? std::string() : value, "CurrentFileName");
}

void DocumentSaveOptions::Reset() {
  // This keeps the handler the same way the plain-text exporter Reset does, but no "Reset" notice
  // is sent here.
  auto handler = std::move(onChanged_);
  *this = DocumentSaveOptions();
  onChanged_ = std::move(handler);
}

}  // namespace zeda
