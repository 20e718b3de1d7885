// How a batch's copy that failed without telling why is reported: one line
// that says what failed and how the copy ended.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "startup/batch/child_process.h"

namespace stillreel {
namespace {

cpu_set_t AllCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  sched_getaffinity(0, sizeof cores, &cores);
  return cores;
}

std::string ReasonOfShell(const std::string& script) {
  ChildProcess child;
  if (!child.Start("/bin/sh", {"sh", "-c", script}, AllCores())) return child.FailureReason();
  while (child.ReadErrors()) {
  }
  while (!child.Reap()) usleep(1000);
  return child.FailureReason();
}

TEST(ChildProcessTest, AFailureWithoutItsOwnLineSaysWhatFailedAndHowTheCopyEnded) {
  const struct {
    const char* script;
    const char* reason;
  } cases[] = {
      {"kill -SEGV $$", "the picture was not made: its copy of the program ended by signal 11 (SIGSEGV)"},
      {"exit 3", "the picture was not made: its copy of the program ended with status 3 and said nothing"},
      {"echo 'free(): invalid pointer' >&2; exit 1", "the picture was not made: free(): invalid pointer"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReasonOfShell(c.script), c.reason) << c.script;
}

TEST(ChildProcessTest, ACopyThatCannotStartIsSaidSo) {
  ChildProcess child;
  const bool started = child.Start("/nonexistent/stillreel", {"stillreel"}, AllCores());
  if (started) {
    while (child.ReadErrors()) {
    }
    while (!child.Reap()) usleep(1000);
  }
  EXPECT_FALSE(child.Succeeded());
  EXPECT_TRUE(child.FailureReason().starts_with("the picture was not made: ")) << child.FailureReason();
}

}  // namespace
}  // namespace stillreel
