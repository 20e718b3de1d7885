#include <gtest/gtest.h>

#include "common/time_format.h"

namespace stillreel {
namespace {

struct TimeCase {
  int32_t milliseconds;
  const char* plain;
  const char* withThousandths;
};

TEST(FormatMillisecondsTest, HoursMinutesSecondsCutNotRounded) {
  const TimeCase cases[] = {
      {0, "00:00:00", "00:00:00,000"},
      {999, "00:00:00", "00:00:00,999"},
      {59999, "00:00:59", "00:00:59,999"},
      {3723004, "01:02:03", "01:02:03,004"},
      {360000000, "100:00:00", "100:00:00,000"},
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(FormatMilliseconds(c.milliseconds, false), c.plain) << c.milliseconds;
    EXPECT_EQ(FormatMilliseconds(c.milliseconds, true), c.withThousandths) << c.milliseconds;
  }
}

}  // namespace
}  // namespace stillreel
