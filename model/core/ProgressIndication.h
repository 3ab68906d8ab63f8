// Long operations (loading, saving) report their progress here; the user interface supplies an
// implementation as a document service, and without one nothing is shown.
#pragma once

#include <cstdint>
#include <string>

namespace zeda {

class IProgressIndication {
 public:
  virtual ~IProgressIndication() = default;
  virtual void Begin(const std::string& displayName, int64_t minProgress, int64_t maxProgress,
                     int64_t currentProgress) = 0;
  virtual void SetProgress(int64_t currentProgress) = 0;
  virtual void End() = 0;
};

// Begins on construction and ends on destruction, so an operation that fails still ends its
// indication. Does nothing without an indication.
class ProgressIndicationScope {
 public:
  ProgressIndicationScope(IProgressIndication* indication, const std::string& displayName,
                          int64_t maxProgress)
      : indication_(indication) {
    if (indication_) indication_->Begin(displayName, 0, maxProgress, 0);
  }
  ~ProgressIndicationScope() {
    if (indication_) indication_->End();
  }
  ProgressIndicationScope(const ProgressIndicationScope&) = delete;
  ProgressIndicationScope& operator=(const ProgressIndicationScope&) = delete;
  void SetProgress(int64_t value) {
    if (indication_) indication_->SetProgress(value);
  }

 private:
  IProgressIndication* indication_;
};

}  // namespace zeda
