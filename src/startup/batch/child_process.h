#pragma once
// One picture of a batch run, made by a copy of the program in a process of
// its own: its own private folder and script, the exactness, the safe output
// and the limits of a single run, and a crash that takes only that video.
#include <sys/types.h>

#include <sched.h>

#include <string>
#include <vector>

#include "common/unique_fd.h"

namespace stillreel {

class ChildProcess {
 public:
  // Starts program with arguments (argv[0] included) in a process group of
  // its own, standard input and output on /dev/null, standard error into a
  // pipe, the three stop signals unblocked, pinned to cores. False on failure.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, const cpu_set_t& cores);

  pid_t pid() const { return pid_; }
  int errorPipe() const { return errors_.get(); }
  bool Running() const { return pid_ > 0 && !finished_; }

  // Reads what the pipe holds now; false at its end.
  bool ReadErrors();
  // Reaps the child if it has ended; true once it has.
  bool Reap();
  // The child's stop: to its whole process group.
  void Signal(int signalNumber) const;

  bool Succeeded() const { return finished_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
  // Why it failed, for one line: its messages, else how it ended.
  std::string FailureReason() const;
  // Its notes about a picture it made ("stillreel: VIDEO: NOTE" lines), each
  // with its line end.
  std::string PictureNotes() const;

 private:
  pid_t pid_ = -1;
  bool finished_ = false;
  int status_ = 0;
  UniqueFd errors_;
  std::string errorText_;
};

}  // namespace stillreel
