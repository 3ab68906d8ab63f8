// Calendar date and time of day, and where "now" comes from. Fields read the clock only through
// IDateTimeService so that a document can be given a fixed time (tests, reproducible output).
#pragma once

#include <cstdint>

namespace zeda::platform {

struct DateTimeValue {
  int32_t year = 1;
  int32_t month = 1;   // 1..12
  int32_t day = 1;     // 1..31
  int32_t hour = 0;    // 0..23
  int32_t minute = 0;  // 0..59
  int32_t second = 0;  // 0..59
  int32_t millisecond = 0;

  // 0 = Sunday .. 6 = Saturday (proleptic Gregorian calendar).
  int32_t DayOfWeek() const noexcept {
    static constexpr int32_t kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int32_t y = month < 3 ? year - 1 : year;
    int32_t m = month < 1 || month > 12 ? 0 : month - 1;
    int32_t d = (y + y / 4 - y / 100 + y / 400 + kOffsets[m] + day) % 7;
    return d < 0 ? d + 7 : d;
  }
  bool operator==(const DateTimeValue&) const = default;
};

class IDateTimeService {
 public:
  virtual ~IDateTimeService() = default;
  // The local date and time.
  virtual DateTimeValue Now() const = 0;
};

// The system clock in the local time zone.
class SystemDateTimeService final : public IDateTimeService {
 public:
  DateTimeValue Now() const override;
};

// Always the same moment.
class FixedDateTimeService final : public IDateTimeService {
 public:
  explicit FixedDateTimeService(DateTimeValue value) : value_(value) {}
  DateTimeValue Now() const override { return value_; }

 private:
  DateTimeValue value_;
};

}  // namespace zeda::platform
