// Hash mixing for the formatting records' hash indexes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zeda {

inline void HashCombine(size_t& seed, uint64_t value) noexcept {
  // The 64-bit finaliser of MurmurHash3: every input bit reaches every output bit, so records that
  // differ in one packed flag do not collide.
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  value *= 0xc4ceb9fe1a85ec53ULL;
  value ^= value >> 33;
  seed ^= static_cast<size_t>(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace zeda
