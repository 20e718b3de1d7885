/*
 * Checks that FormatMilliseconds writes a duration as hours, minutes and seconds, with thousandths
 * after a comma on request.
 */
#include <gtest/gtest.h>

#include "common/time_format.h"

namespace stillreel {
namespace {

struct TimeCase {
  int64_t milliseconds;
  const char* plain;
  const char* withThousandths;
};

// 3723004 is 3600000 + 120000 + 3000 + 4, hence 01:02:03,004. Hours may outgrow two digits, and a
// negative time is its positive text behind a minus sign.
TEST(FormatMillisecondsTest, HoursMinutesSecondsCutNotRounded) {
  const TimeCase cases[] = {
      {0, "00:00:00", "00:00:00,000"},
      {999, "00:00:00", "00:00:00,999"},
      {59999, "00:00:59", "00:00:59,999"},
      {3723004, "01:02:03", "01:02:03,004"},
      {360000000, "100:00:00", "100:00:00,000"},
      {int64_t{2147483647} * 1000, "596523:14:07", "596523:14:07,000"},  // the longest still position
      {-3000, "-00:00:03", "-00:00:03,000"},
      {-3723004, "-01:02:03", "-01:02:03,004"},
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(FormatMilliseconds(c.milliseconds, false), c.plain) << c.milliseconds;
    EXPECT_EQ(FormatMilliseconds(c.milliseconds, true), c.withThousandths) << c.milliseconds;
  }
}

}  // namespace
}  // namespace stillreel
