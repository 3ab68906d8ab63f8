// Hyperlink records, keyed by the index of the HYPERLINK field they describe.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zeda {

struct HyperlinkInfo {
  std::u16string anchor;
  std::u16string navigateUri;
  std::u16string target;
  std::u16string toolTip;
  bool visited = false;
  bool operator==(const HyperlinkInfo&) const = default;
};

class HyperlinkInfoCollection {
 public:
  bool IsHyperlink(int32_t fieldIndex) const { return infos_.count(fieldIndex) != 0; }
  const HyperlinkInfo* TryGetHyperlinkInfo(int32_t fieldIndex) const {
    auto it = infos_.find(fieldIndex);
    return it == infos_.end() ? nullptr : &it->second;
  }
  void Add(int32_t fieldIndex, HyperlinkInfo info) { infos_[fieldIndex] = std::move(info); }
  void Remove(int32_t fieldIndex) { infos_.erase(fieldIndex); }
  // Shifts the keys of records at or after `from` by `delta` (fields inserted or removed before them).
  void RecalcKeys(int32_t from, int32_t delta);
  int32_t Count() const noexcept { return static_cast<int32_t>(infos_.size()); }
  void Clear() { infos_.clear(); }
  const std::map<int32_t, HyperlinkInfo>& Items() const noexcept { return infos_; }

 private:
  std::map<int32_t, HyperlinkInfo> infos_;
};

}  // namespace zeda
