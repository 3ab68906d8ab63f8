/*
 * Keeps the document's variables in a vector of name and value pairs, in the order names were
 * first added, with a hash map from each name to its position in that vector. Every change to the
 * vector must keep the map's positions in step with it.
 */
#include "model/fields/DocumentVariables.h"

#include "model/core/Exceptions.h"

namespace zeda {

void DocumentVariableCollection::Add(const std::u16string& name, FieldRawValue value) {
  auto it = index_.find(name);
  if (it != index_.end()) {
    // An existing name keeps its first position and only its value is replaced, so
    // GetVariableNames keeps the order of first addition.
    items_[it->second].second = std::move(value);
    return;
  }
  index_.emplace(name, items_.size());
  items_.emplace_back(name, std::move(value));
}

void DocumentVariableCollection::Remove(const std::u16string& name) {
  auto it = index_.find(name);
  if (it == index_.end()) return;
  // Erasing shifts every later item down by one, so the map is rebuilt from scratch. Example: with
  // a, b, c at 0, 1, 2, removing a leaves b at 0 and c at 1.
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(it->second));
  index_.clear();
  for (size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
}

void DocumentVariableCollection::Clear() {
  items_.clear();
  index_.clear();
}

std::vector<std::u16string> DocumentVariableCollection::GetVariableNames() const {
  std::vector<std::u16string> names;
  names.reserve(items_.size());
  for (const auto& item : items_) names.push_back(item.first);
  return names;
}

void DocumentVariableCollection::SetVariableValue(const std::u16string& name, FieldRawValue value) {
  auto it = index_.find(name);
  if (it == index_.end())
    throw EngineException("Error: document variable is either missing or deleted (from Variables collection)");
  items_[it->second].second = std::move(value);
}

const FieldRawValue& DocumentVariableCollection::GetStoredValue(const std::u16string& name) const {
  // It is static so that the returned reference stays valid after the call for an unknown name.
  static const FieldRawValue empty;
  auto it = index_.find(name);
  return it == index_.end() ? empty : items_[it->second].second;
}

}  // namespace zeda
