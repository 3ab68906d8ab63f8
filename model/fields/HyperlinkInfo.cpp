/*
 * Re-keys the hyperlink records at or after a field index when fields are inserted or removed
 * before them.
 */
#include "model/fields/HyperlinkInfo.h"

#include <vector>

namespace zeda {

void HyperlinkInfoCollection::RecalcKeys(int32_t from, int32_t delta) {
  if (delta == 0) return;
  // Records are collected before any are reinserted, because re-keying in place could overwrite a
  // key not yet moved: with delta +1, key 5 would land on key 6.
  std::vector<std::pair<int32_t, HyperlinkInfo>> moved;
  for (auto it = infos_.lower_bound(from); it != infos_.end();) {
    moved.emplace_back(it->first + delta, std::move(it->second));
    it = infos_.erase(it);
  }
  for (auto& [key, info] : moved) infos_[key] = std::move(info);
}

}  // namespace zeda
