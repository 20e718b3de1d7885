#pragma once
// Exit statuses of the program, and its immediate end.

namespace stillreel {

enum ExitStatus : int {
  kExitOk = 0,              // the job saved its picture, or the window closed with no failed job
  kExitJobFailed = 1,       // the job failed or its picture could not be saved
  kExitUsage = 2,           // unusable command line or missing frame server
  kExitAlreadyRunning = 3,  // another copy of the program is running
};

// Stops the program at once with the status: no window handler runs afterwards.
// Standard streams are flushed and the run's private folder removed
// (common/run_folder.h); nothing else is torn down, so the status survives
// sanitizer builds whose leak check would flag platform libraries.
[[noreturn]] void EndProgramNow(int status);

}  // namespace stillreel
