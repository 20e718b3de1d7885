/*
 * Turns a count of milliseconds into clock text by unsigned division, with the sign kept apart.
 */
#include "common/time_format.h"

#include <cinttypes>
#include <cstdio>

namespace stillreel {

std::string FormatMilliseconds(int64_t milliseconds, bool WithMilliseconds) {
  constexpr uint64_t kHour = 3600000, kMinute = 60000, kSecond = 1000;
  const char* sign = milliseconds < 0 ? "-" : "";
  // Unsigned, so that the lowest 64-bit value has a magnitude too.
  const uint64_t magnitude =
      milliseconds < 0 ? 0 - static_cast<uint64_t>(milliseconds) : static_cast<uint64_t>(milliseconds);
  // 3723004 gives 1 hour, 123004 / 60000 = 2 minutes, 3004 / 1000 = 3 seconds and 4 thousandths:
  // "01:02:03,004". Hours are not wrapped at 24, so a long time just gets more digits.
  const uint64_t hours = magnitude / kHour;
  const uint64_t minutes = magnitude % kHour / kMinute;
  const uint64_t seconds = magnitude % kMinute / kSecond;
  const uint64_t thousandths = magnitude % kSecond;
  char text[64];
  if (WithMilliseconds)
    std::snprintf(text, sizeof text, "%s%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64 ",%03" PRIu64, sign, hours, minutes,
                  seconds, thousandths);
  else
    std::snprintf(text, sizeof text, "%s%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64, sign, hours, minutes, seconds);
  return text;
}

}  // namespace stillreel
