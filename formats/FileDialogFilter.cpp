#include "formats/FileDialogFilter.h"

#include <algorithm>
#include <cctype>

namespace zeda {

namespace {
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}
}  // namespace

bool FileDialogFilter::HasExtension(std::string_view extension) const {
  return std::any_of(extensions_.begin(), extensions_.end(),
                     [&](const std::string& e) { return EqualsIgnoreCase(e, extension); });
}

FileDialogFilter FileDialogFilter::AllFiles() { return FileDialogFilter("All Files", {"*"}); }

std::string FileDialogFilter::ToString() const {
  if (extensions_.empty()) return AllFiles().ToString();
  std::string list;
  for (size_t i = 0; i < extensions_.size(); ++i) {
    if (i) list += "; ";
    list += extensions_[i] == "*" ? "*.*" : "*." + extensions_[i];
  }
  return description_ + " (" + list + ")|" + list;
}

std::string FileDialogFilterCollection::CreateFilterString() const {
  std::string result;
  for (size_t i = 0; i < filters_.size(); ++i) {
    if (i) result += "|";
    result += filters_[i].ToString();
  }
  return result;
}

}  // namespace zeda
