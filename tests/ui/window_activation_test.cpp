// What the window reads from a later copy's startup notification ID.
#include <gtest/gtest.h>

#include <string>

#include "ui/window_activation.h"

namespace stillreel {
namespace {

TEST(WindowActivation, TheLaunchTimeIsTheNumberAfterTheLastTimeMark) {
  const struct {
    const char* id;
    uint32_t time;
  } cases[] = {
      {"xfce4-panel-1234-host-stillreel-0_TIME5094830", 5094830},
      {"a_TIME1_TIME42", 42},        // the last mark counts
      {"launcher_TIME4294967295", 4294967295u},
      {"launcher_TIME4294967296", 0},  // past a server time's 32 bits
      {"launcher_TIME", 0},
      {"launcher_TIME12x", 0},
      {"no-time-at-all", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StartupIdTime(c.id), c.time) << c.id;
}

TEST(WindowActivation, TheRemoveMessageQuotesTheId) {
  EXPECT_EQ(StartupRemoveMessage("a_TIME1"), "remove: ID=\"a_TIME1\"");
  EXPECT_EQ(StartupRemoveMessage("say \"hi\" \\ bye"), "remove: ID=\"say \\\"hi\\\" \\\\ bye\"");
}

}  // namespace
}  // namespace stillreel
