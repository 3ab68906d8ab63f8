// The document's variables: named values that DOCVARIABLE fields show. A handler of the model's
// CalculateDocumentVariable event may answer instead of the stored value.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "model/fields/FieldValue.h"

namespace zeda {

struct CalculateDocumentVariableEventArgs {
  std::u16string variableName;
  std::vector<std::u16string> arguments;
  FieldRawValue value;
  bool handled = false;
  bool keepLastParagraph = false;
};

class DocumentVariableCollection {
 public:
  // Adds or overwrites.
  void Add(const std::u16string& name, FieldRawValue value);
  void Remove(const std::u16string& name);
  void Clear();
  // In the order they were first added.
  std::vector<std::u16string> GetVariableNames() const;
  int32_t GetCount() const noexcept { return static_cast<int32_t>(items_.size()); }
  bool Contains(const std::u16string& name) const { return index_.count(name) != 0; }
  // An unknown name raises "Error: document variable is either missing or deleted (from Variables
  // collection)".
  void SetVariableValue(const std::u16string& name, FieldRawValue value);
  // The stored value, or the empty value for an unknown name (no event; see DocumentModel).
  const FieldRawValue& GetStoredValue(const std::u16string& name) const;

 private:
  std::vector<std::pair<std::u16string, FieldRawValue>> items_;
  std::unordered_map<std::u16string, size_t> index_;
};

}  // namespace zeda
