// The enumeration spellings of WordprocessingML, shared by the reader and the writer. A value may
// have two spellings: the current one and the older XML 2003 one ("firstLine" / "first-line"); the
// reader accepts either, the writer writes the first.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zeda::docx {

struct WordProcessingMLValue {
  std::string_view openXmlValue;
  std::string_view wordMLValue;
  WordProcessingMLValue(const char* both) : openXmlValue(both), wordMLValue(both) {}  // NOLINT
  WordProcessingMLValue(std::string_view openXml, std::string_view wordML) : openXmlValue(openXml), wordMLValue(wordML) {}
  bool Matches(std::string_view text) const noexcept { return text == openXmlValue || text == wordMLValue; }
};

template <typename E>
class MLDictionary {
 public:
  struct Entry {
    WordProcessingMLValue name;
    E value;
  };
  MLDictionary(std::initializer_list<Entry> entries) : entries_(entries) {}
  explicit MLDictionary(std::vector<Entry> entries) : entries_(std::move(entries)) {}

  std::optional<E> Find(std::string_view text) const {
    for (auto& e : entries_)
      if (e.name.Matches(text)) return e.value;
    return std::nullopt;
  }
  E Get(std::optional<std::string_view> text, E defaultValue) const {
    if (!text) return defaultValue;
    auto found = Find(*text);
    return found ? *found : defaultValue;
  }
  // The writer's spelling.
  std::string_view NameOf(E value) const {
    for (auto& e : entries_)
      if (e.value == value) return e.name.openXmlValue;
    return {};
  }
  const std::vector<Entry>& Entries() const noexcept { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace zeda::docx
