// File-dialog filters: "Description (*.a; *.b)|*.a; *.b".
#pragma once

#include <string>
#include <vector>

namespace zeda {

class FileDialogFilter {
 public:
  FileDialogFilter() = default;
  FileDialogFilter(std::string description, std::vector<std::string> extensions)
      : description_(std::move(description)), extensions_(std::move(extensions)) {}

  const std::string& Description() const noexcept { return description_; }
  const std::vector<std::string>& Extensions() const noexcept { return extensions_; }
  bool HasExtension(std::string_view extension) const;
  // A filter with no extension is written as the "All Files" filter.
  std::string ToString() const;
  FileDialogFilter Clone() const { return *this; }

  static FileDialogFilter AllFiles();

 private:
  std::string description_;
  std::vector<std::string> extensions_;
};

class FileDialogFilterCollection {
 public:
  void Add(FileDialogFilter filter) { filters_.push_back(std::move(filter)); }
  const std::vector<FileDialogFilter>& Items() const noexcept { return filters_; }
  // The filters' strings joined with "|"; empty for an empty collection.
  std::string CreateFilterString() const;

 private:
  std::vector<FileDialogFilter> filters_;
};

}  // namespace zeda
