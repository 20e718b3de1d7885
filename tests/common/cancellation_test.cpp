// Stop signals, each case in a child process of its own (the signal mask and
// the cancellation record are the whole process's).
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>

#include "common/cancellation.h"
#include "common/path_helpers.h"
#include "common/run_folder.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

bool BecomesReadableNow(int fd) {
  pollfd watched{fd, POLLIN, 0};
  return fd >= 0 && poll(&watched, 1, 0) == 1;
}

// Ends the child with 0 when the check holds, else 1.
[[noreturn]] void ExitWith(bool holds) { _exit(holds ? 0 : 1); }

constexpr int kPatienceMilliseconds = 10000;

// Whether the descriptor becomes readable within the patience.
bool BecomesReadable(int fd) {
  pollfd watched{fd, POLLIN, 0};
  return fd >= 0 && poll(&watched, 1, kPatienceMilliseconds) == 1;
}

// The thread that hears the signals records the stop and raises the notice on
// its own: the thread that asks only loads the record, and a thread that
// waits on descriptors wakes.
TEST(StopSignalTest, TheFirstSignalAsksForAStopAndNamesItself) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          TakeOverStopSignals();
          const bool quietBefore = !CancelRequested() && !BecomesReadableNow(StopSignalDescriptor());
          kill(getpid(), number);
          const bool woken = BecomesReadable(StopSignalDescriptor());
          const bool recorded = CancelRequested() && CancelCauseNow() == CancelCause::Signal && CancelSignal() == number;
          ReadStopSignals();
          const bool emptied = !BecomesReadableNow(StopSignalDescriptor());
          ClearCancel();  // the next job's start does not forget a signal's stop
          const bool kept = CancelRequested() && CancelSignal() == number;
          ExitWith(quietBefore && woken && recorded && emptied && kept);
        },
        ::testing::ExitedWithCode(0), "")
        << number;
  }
}

TEST(StopSignalTest, AJobsStartForgetsOnlyAStopTheUserAskedFor) {
  RequestCancel(CancelCause::User);
  EXPECT_TRUE(CancelRequested());
  ClearCancel();
  EXPECT_FALSE(CancelRequested());
  EXPECT_EQ(CancelCauseNow(), CancelCause::None);
}

// A thread busy for seconds (measuring a long file's length) never asks; the
// second signal still ends the program at once.
TEST(StopSignalTest, ASecondSignalEndsTheProgramWhileNoThreadAsks) {
  EXPECT_EXIT(
      {
        TakeOverStopSignals();
        kill(getpid(), SIGINT);
        if (!BecomesReadable(StopSignalDescriptor())) ExitWith(false);
        kill(getpid(), SIGHUP);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
        while (std::chrono::steady_clock::now() < giveUp) {
        }
        ExitWith(false);
      },
      ::testing::ExitedWithCode(128 + SIGHUP), "");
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
        if (!BecomesReadable(StopSignalDescriptor())) ExitWith(false);
        kill(getpid(), SIGTERM);
        sleep(10);        // the second signal ends the program first
        ExitWith(false);  // not reached
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_TRUE(fs::is_empty(runtime)) << "the run's folder is gone with its script";
}

}  // namespace
}  // namespace stillreel
