#pragma once
// A batch run's report on standard error: one line per failed video with its
// path and reason, on a terminal a progress line kept up to date
// ("12/340 files, 2 failed, ETA 0:41"), and one summary line at the end.
#include <chrono>
#include <cstdio>
#include <string>

namespace stillreel {

// "0:41", "12:05", "1:02:03".
std::string FormatEta(int64_t seconds);

class BatchProgress {
 public:
  using Clock = std::chrono::steady_clock;

  BatchProgress(size_t total, std::FILE* out);
  BatchProgress(size_t total, std::FILE* out, bool terminal);

  void Saved();
  void Skipped();
  void Failed(const std::string& path, const std::string& reason);
  // Lines passed on as they are (a copy's notes about its picture).
  void Pass(const std::string& lines);
  // Redraws the progress line (on a terminal only).
  void Show();
  void Summary();

  bool AnyFailed() const { return failed_ > 0; }
  // "12/340 files, 2 failed, ETA 0:41" as of now.
  std::string ProgressLine(Clock::time_point now) const;

 private:
  void ClearLine();

  size_t total_;
  size_t saved_ = 0, skipped_ = 0, failed_ = 0;
  std::FILE* out_;
  bool terminal_;
  bool lineShown_ = false;
  Clock::time_point start_ = Clock::now();
};

}  // namespace stillreel
