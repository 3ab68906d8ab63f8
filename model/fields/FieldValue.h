// What a field calculation produces: a value (text, number, date, or a document holding rich
// content) with the options that say how it may replace the field's result, and the set of update
// operations for which it may.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "model/fields/FieldTypes.h"
#include "platform/DateTime.h"

namespace zeda {

class DocumentModel;

using FieldRawValue =
    std::variant<std::monostate, std::u16string, int64_t, double, platform::DateTimeValue, std::shared_ptr<DocumentModel>>;

class CalculatedFieldValue {
 public:
  CalculatedFieldValue() = default;
  explicit CalculatedFieldValue(FieldRawValue value, FieldResultOptions options = {})
      : rawValue_(std::move(value)), options_(options) {}
  explicit CalculatedFieldValue(std::u16string text, FieldResultOptions options = {})
      : rawValue_(std::move(text)), options_(options) {}
  explicit CalculatedFieldValue(std::shared_ptr<DocumentModel> model, FieldResultOptions options = {})
      : rawValue_(std::move(model)), options_(options) {}

  // The empty value (no text) and the value a calculation that could not produce one answers.
  static CalculatedFieldValue Null(FieldResultOptions options = {}) { return CalculatedFieldValue(FieldRawValue{}, options); }
  static CalculatedFieldValue Invalid() {
    CalculatedFieldValue value;
    value.invalid_ = true;
    return value;
  }

  const FieldRawValue& RawValue() const noexcept { return rawValue_; }
  void SetRawValue(FieldRawValue value) { rawValue_ = std::move(value); }
  bool IsInvalid() const noexcept { return invalid_; }
  bool IsEmpty() const noexcept { return std::holds_alternative<std::monostate>(rawValue_); }
  bool IsText() const noexcept { return std::holds_alternative<std::u16string>(rawValue_); }
  bool IsDocumentModel() const noexcept { return std::holds_alternative<std::shared_ptr<DocumentModel>>(rawValue_); }
  bool IsDateTime() const noexcept { return std::holds_alternative<platform::DateTimeValue>(rawValue_); }
  bool IsNumber() const noexcept {
    return std::holds_alternative<int64_t>(rawValue_) || std::holds_alternative<double>(rawValue_);
  }
  // The text of a text value; empty otherwise.
  const std::u16string& Text() const noexcept;
  DocumentModel* GetDocumentModel() const noexcept;
  std::shared_ptr<DocumentModel> SharedDocumentModel() const;
  double NumberValue() const noexcept;

  bool ConvertedToString() const noexcept { return convertedToString_; }
  void SetValueConvertedToString(std::u16string text) {
    rawValue_ = std::move(text);
    convertedToString_ = true;
  }
  FieldResultOptions& Options() noexcept { return options_; }
  const FieldResultOptions& Options() const noexcept { return options_; }
  void AddOptions(FieldResultOptions options) { options_.Add(options); }

 private:
  FieldRawValue rawValue_;
  FieldResultOptions options_;
  bool convertedToString_ = false;
  bool invalid_ = false;
};

// A value with the update operations for which it may be applied.
struct CalculateFieldResult {
  CalculatedFieldValue value;
  UpdateFieldOperationTypes updateType;
};

}  // namespace zeda
