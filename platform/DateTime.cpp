/*
 * Turns the system clock's current moment into local calendar fields for SystemDateTimeService.
 */
#include "platform/DateTime.h"

#include <chrono>
#include <ctime>

namespace zeda::platform {

DateTimeValue SystemDateTimeService::Now() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  DateTimeValue value;
  // tm_year counts years since 1900 and tm_mon counts months from 0, hence the offsets.
  value.year = local.tm_year + 1900;
  value.month = local.tm_mon + 1;
  value.day = local.tm_mday;
  value.hour = local.tm_hour;
  value.minute = local.tm_min;
  value.second = local.tm_sec;
  // The milliseconds since the epoch modulo 1000 give the fraction within the current second:
  // 1234567 ms gives 567.
  value.millisecond = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return value;
}

}  // namespace zeda::platform
