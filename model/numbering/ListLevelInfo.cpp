/*
 * Checks the two list-level integers that may not be negative and hashes a level so that equal
 * levels can be shared through the cache.
 */
#include "model/numbering/ListLevelInfo.h"

#include <functional>
#include <string>

#include "model/core/Exceptions.h"
#include "model/core/HashCombine.h"

namespace zeda {

void ListLevelInfo::SetStart(int32_t value) {
  // Zero is accepted; on a negative value the exception carries the rejected number as text and
  // the property name, and start_ keeps its old value.
  if (value < 0) throw InvalidPropertyValueException(std::to_string(value), "Start");
  start_ = value;
}

void ListLevelInfo::SetRelativeRestartLevel(int32_t value) {
  if (value < 0) throw InvalidPropertyValueException(std::to_string(value), "RestartLevel");
  relativeRestartLevel_ = value;
}

// Hashes the display format string, then folds in every other field in a fixed order, each widened
// to int64_t (enums through uint8_t first). These fields and the string are all the fields
// operator== compares, so equal levels hash equally.
size_t ListLevelInfo::Hash() const noexcept {
  size_t h = std::hash<std::u16string>()(displayFormatString_);
  for (int64_t v : {int64_t{start_}, int64_t{static_cast<uint8_t>(format_)}, int64_t{static_cast<uint8_t>(alignment_)},
                    int64_t{convertPreviousLevelNumberingToDecimal_}, int64_t{separator_}, int64_t{suppressRestart_},
                    int64_t{suppressBulletResize_}, int64_t{relativeRestartLevel_}, int64_t{templateCode_},
                    int64_t{originalLeftIndent_}, int64_t{legacy_}, int64_t{legacySpace_}, int64_t{legacyIndent_}})
    HashCombine(h, static_cast<uint64_t>(v));
  return h;
}

}  // namespace zeda
