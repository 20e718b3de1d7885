#include "common/time_format.h"

#include <cstdio>

namespace stillreel {

std::string FormatMilliseconds(int32_t milliseconds, bool WithMilliseconds) {
  constexpr int32_t kHour = 3600000, kMinute = 60000, kSecond = 1000;
  const int32_t hours = milliseconds / kHour;
  const int32_t rest = milliseconds - hours * kHour;
  const int32_t minutes = rest / kMinute;
  const int32_t rest2 = rest - minutes * kMinute;
  const int32_t seconds = rest2 / kSecond;
  const int32_t thousandths = rest2 - seconds * kSecond;
  char text[64];
  if (WithMilliseconds)
    std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", hours, minutes, seconds, thousandths);
  else
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
  return text;
}

}  // namespace stillreel
