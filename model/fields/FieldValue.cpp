/*
 * Reads a CalculatedFieldValue's variant without throwing: each accessor checks the held
 * alternative with get_if and answers an empty string, a null pointer or zero when another kind is
 * held.
 */
#include "model/fields/FieldValue.h"

namespace zeda {

const std::u16string& CalculatedFieldValue::Text() const noexcept {
  // A static empty string lets a reference be returned for values that are not text.
  static const std::u16string empty;
  const auto* text = std::get_if<std::u16string>(&rawValue_);
  return text ? *text : empty;
}

DocumentModel* CalculatedFieldValue::GetDocumentModel() const noexcept {
  const auto* model = std::get_if<std::shared_ptr<DocumentModel>>(&rawValue_);
  return model ? model->get() : nullptr;
}

std::shared_ptr<DocumentModel> CalculatedFieldValue::SharedDocumentModel() const {
  const auto* model = std::get_if<std::shared_ptr<DocumentModel>>(&rawValue_);
  return model ? *model : nullptr;
}

double CalculatedFieldValue::NumberValue() const noexcept {
  // Integers are converted to double.
  if (const auto* i = std::get_if<int64_t>(&rawValue_)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&rawValue_)) return *d;
  return 0.0;
}

}  // namespace zeda
