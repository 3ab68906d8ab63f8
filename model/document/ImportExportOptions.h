// Options handed to importers and exporters, and the model's predefined copies of them. Every
// options object raises a change notification when a property changes and has Reset for defaults.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/document/DocumentFormat.h"

namespace zeda {

enum class LineBreakSubstitute : uint8_t { None, Paragraph, Space };
enum class ExportFinalParagraphMark : uint8_t { Never, Always, SelectedOnly };

// Which date and time fields an importer updates while loading.
struct UpdateFieldOptions {
  bool date = true;
  bool time = true;
  bool operator==(const UpdateFieldOptions&) const = default;
};

class NotificationOptions {
 public:
  virtual ~NotificationOptions() = default;
  std::function<void(const char* propertyName)> onChanged_;

 protected:
  template <typename T>
  void Set(T& field, T value, const char* name) {
    if (field == value) return;
    field = std::move(value);
    if (onChanged_) onChanged_(name);
  }
};

class DocumentImporterOptions : public NotificationOptions {
 public:
  DocumentImporterOptions() { ResetBase(); }
  virtual std::unique_ptr<DocumentImporterOptions> Clone() const = 0;
  virtual DocumentFormat Format() const = 0;
  virtual void Reset() { ResetBase(); }
  // Copies the common properties and, when `other` is of the same class, the format's own.
  virtual void CopyFrom(const DocumentImporterOptions& other);

  const std::string& ActualEncoding() const noexcept { return actualEncoding_; }
  void SetActualEncoding(std::string value) {
    actualEncodingSet_ = true;
    Set(actualEncoding_, std::move(value), "ActualEncoding");
  }
  const std::string& SourceUri() const noexcept { return sourceUri_; }
  void SetSourceUri(std::string value) { Set(sourceUri_, std::move(value), "SourceUri"); }
  zeda::LineBreakSubstitute LineBreakSubstitute() const noexcept { return lineBreakSubstitute_; }
  void SetLineBreakSubstitute(zeda::LineBreakSubstitute value) { Set(lineBreakSubstitute_, value, "LineBreakSubstitute"); }
  const UpdateFieldOptions& UpdateField() const noexcept { return updateField_; }
  void SetUpdateField(UpdateFieldOptions value) { Set(updateField_, value, "UpdateField"); }
  // True until somebody chose an encoding (even one equal to the default), so content detection
  // may replace it.
  bool IsDefaultEncoding() const noexcept { return !actualEncodingSet_; }

 private:
  void ResetBase();
  std::string actualEncoding_;
  bool actualEncodingSet_ = false;
  std::string sourceUri_;
  zeda::LineBreakSubstitute lineBreakSubstitute_ = LineBreakSubstitute::None;
  UpdateFieldOptions updateField_;
};

class DocumentExporterOptions : public NotificationOptions {
 public:
  DocumentExporterOptions() { ResetBase(); }
  virtual std::unique_ptr<DocumentExporterOptions> Clone() const = 0;
  virtual DocumentFormat Format() const = 0;
  virtual void Reset() { ResetBase(); }
  virtual void CopyFrom(const DocumentExporterOptions& other);

  const std::string& ActualEncoding() const noexcept { return actualEncoding_; }
  void SetActualEncoding(std::string value) { Set(actualEncoding_, std::move(value), "ActualEncoding"); }
  const std::string& TargetUri() const noexcept { return targetUri_; }
  void SetTargetUri(std::string value) { Set(targetUri_, std::move(value), "TargetUri"); }
  bool IsDefaultEncoding() const;

 private:
  void ResetBase();
  std::string actualEncoding_;
  std::string targetUri_;
};

class PlainTextDocumentImporterOptions : public DocumentImporterOptions {
 public:
  std::unique_ptr<DocumentImporterOptions> Clone() const override {
    return std::make_unique<PlainTextDocumentImporterOptions>(*this);
  }
  DocumentFormat Format() const override { return DocumentFormat::PlainText; }
  void Reset() override {
    DocumentImporterOptions::Reset();
    autoDetectEncoding_ = true;
  }
  void CopyFrom(const DocumentImporterOptions& other) override;
  bool AutoDetectEncoding() const noexcept { return autoDetectEncoding_; }
  void SetAutoDetectEncoding(bool value) { Set(autoDetectEncoding_, value, "AutoDetectEncoding"); }

 private:
  bool autoDetectEncoding_ = true;
};

class PlainTextDocumentExporterOptions : public DocumentExporterOptions {
 public:
  std::unique_ptr<DocumentExporterOptions> Clone() const override {
    return std::make_unique<PlainTextDocumentExporterOptions>(*this);
  }
  DocumentFormat Format() const override { return DocumentFormat::PlainText; }
  void Reset() override;
  void CopyFrom(const DocumentExporterOptions& other) override;

  bool exportBulletsAndNumbering = true;
  ExportFinalParagraphMark exportFinalParagraphMark = ExportFinalParagraphMark::Never;
  bool exportHiddenText = false;
  std::u16string fieldCodeStartMarker;
  std::u16string fieldCodeEndMarker;
  std::u16string fieldResultEndMarker;
  // Empty means "[%0:s]": %0:s is the note's number text, %1:s its ordinal.
  std::u16string footNoteNumberStringFormat;
  std::u16string endNoteNumberStringFormat;
  // Empty means a line of 60 hyphen-minus characters.
  std::u16string footNoteSeparator;
  std::u16string endNoteSeparator;
  bool writeEncodingPreamble = true;
};

// Options of a format that has no options of its own yet; keeps only the common ones.
template <DocumentFormat F>
class GenericImporterOptions : public DocumentImporterOptions {
 public:
  std::unique_ptr<DocumentImporterOptions> Clone() const override { return std::make_unique<GenericImporterOptions>(*this); }
  DocumentFormat Format() const override { return F; }
};
template <DocumentFormat F>
class GenericExporterOptions : public DocumentExporterOptions {
 public:
  std::unique_ptr<DocumentExporterOptions> Clone() const override { return std::make_unique<GenericExporterOptions>(*this); }
  DocumentFormat Format() const override { return F; }
};

// The model's predefined import options: one object per format, and the fallback format.
class DocumentImportOptions {
 public:
  DocumentImportOptions();
  DocumentImporterOptions* GetOptions(DocumentFormat format) const;
  // Replaces the options object of its format (formats register richer options classes).
  void SetOptions(std::unique_ptr<DocumentImporterOptions> options);
  DocumentFormat FallbackFormat() const noexcept { return fallbackFormat_; }
  void SetFallbackFormat(DocumentFormat value) noexcept { fallbackFormat_ = value; }
  void Reset();

 private:
  std::unique_ptr<DocumentImporterOptions> options_[6];
  DocumentFormat fallbackFormat_ = DocumentFormat::PlainText;
};

class DocumentExportOptions {
 public:
  DocumentExportOptions();
  DocumentExporterOptions* GetOptions(DocumentFormat format) const;
  void SetOptions(std::unique_ptr<DocumentExporterOptions> options);
  void Reset();

 private:
  std::unique_ptr<DocumentExporterOptions> options_[6];
};

class DocumentSaveOptions : public NotificationOptions {
 public:
  const std::string& CurrentFileName() const noexcept { return currentFileName_; }
  // A name that is blank after trimming is stored as empty.
  void SetCurrentFileName(const std::string& value);
  DocumentFormat CurrentFormat() const noexcept { return currentFormat_; }
  void SetCurrentFormat(DocumentFormat value) { Set(currentFormat_, value, "CurrentFormat"); }
  const std::string& DefaultFileName() const noexcept { return defaultFileName_; }
  void SetDefaultFileName(std::string value) { Set(defaultFileName_, std::move(value), "DefaultFileName"); }
  DocumentFormat DefaultFormat() const noexcept { return defaultFormat_; }
  void SetDefaultFormat(DocumentFormat value) { Set(defaultFormat_, value, "DefaultFormat"); }
  bool hideInOpenDialog = false;
  bool hideInSaveDialog = false;
  bool CanSaveToCurrentFileName() const noexcept { return true; }
  void Reset();

 private:
  std::string currentFileName_;
  DocumentFormat currentFormat_ = DocumentFormat::Undefined;
  std::string defaultFileName_;
  DocumentFormat defaultFormat_ = DocumentFormat::Rtf;
};

}  // namespace zeda
