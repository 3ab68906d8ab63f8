// What the stress programs share: checks that count their failures and report the first few, and
// the verdict at the end.
#pragma once

#include <cstdio>
#include <string>

namespace zeda::layout::testing {

inline int& StressFailures() {
  static int failures = 0;
  return failures;
}

inline void Check(bool condition, const std::string& what) {
  if (condition) return;
  if (++StressFailures() <= 20) std::fprintf(stderr, "FAILED: %s\n", what.c_str());
}

// Prints the verdict; the program's exit status.
inline int StressVerdict() {
  if (StressFailures() == 0) {
    std::printf("OK\n");
    return 0;
  }
  std::printf("%d FAILURES\n", StressFailures());
  return 1;
}

}  // namespace zeda::layout::testing
