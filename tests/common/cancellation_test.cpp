// Stop signals, each case in a child process of its own (the signal mask and
// the cancellation record are the whole process's).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "common/cancellation.h"
#include "common/path_helpers.h"
#include "common/run_folder.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

// Ends the child with 0 when the check holds, else 1.
[[noreturn]] void ExitWith(bool holds) { _exit(holds ? 0 : 1); }

TEST(StopSignalTest, TheFirstSignalAsksForAStopAndNamesItself) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          TakeOverStopSignals();
          const bool quietBefore = !CancelRequested();
          kill(getpid(), number);
          ExitWith(quietBefore && CancelRequested() && CancelCauseNow() == CancelCause::Signal &&
                   CancelSignal() == number);
        },
        ::testing::ExitedWithCode(0), "")
        << number;
  }
}

TEST(StopSignalTest, ASecondSignalEndsAtOnceAndTakesTheRunFolderAlong) {
  test_support::ScratchFolder scratch;
  const fs::path runtime = scratch.MakeFolder("run", 0700);
  test_support::ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
  EXPECT_EXIT(
      {
        TakeOverStopSignals();
        ResetFolderCachesForTesting();
        const RunFolder folder = PrivateRunFolder();
        if (folder.path.empty()) ExitWith(false);
        test_support::WriteWholeFile(folder.path + kRunFolderFileName, "script");
        kill(getpid(), SIGINT);
        CancelRequested();
        kill(getpid(), SIGTERM);
        CancelRequested();
        ExitWith(false);  // not reached: the second signal ends the program
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_TRUE(fs::is_empty(runtime)) << "the run's folder is gone with its script";
}

}  // namespace
}  // namespace stillreel
