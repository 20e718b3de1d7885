#pragma once
// A batch run's report. On standard error: one line per failed video,
// "PATH: what failed: reason", on a terminal a progress line kept up to date
// ("12/340 files, 2 failed, ETA 0:41"), and one summary line at the end. On
// standard output, for scripts: the path of each picture saved, one a line,
// or with --json-lines one JSON object per video whatever became of it.
#include <chrono>
#include <cstdio>
#include <string>

namespace stillreel {

// "0:41", "12:05", "1:02:03".
std::string FormatEta(int64_t seconds);

// Stopped: its copy was under way when a signal stopped the run; NotRun: the
// run was stopped before its copy started.
enum class VideoOutcome { Saved, Skipped, Failed, Stopped, NotRun };

// What became of one video (or of a PATH that gave none).
struct VideoReport {
  std::string video;
  std::string picture;  // "" when there is none: failed, stopped, not run
  std::string record;   // "" when none is written beside the picture
  VideoOutcome outcome = VideoOutcome::Saved;
  std::string reason;   // why it failed; "" otherwise
};

// The --json-lines object of a report, on one line without its line end:
// {"path","picture","record","status","reason"}, the missing ones null. Paths
// that are not UTF-8 go percent-encoded, and "path_encoding" says which.
std::string JsonLineOf(const VideoReport& report);

// How the pictures are listed on standard output.
enum class Listing { Pictures, JsonLines };

class BatchProgress {
 public:
  using Clock = std::chrono::steady_clock;

  BatchProgress(size_t total, std::FILE* errors, std::FILE* listing, Listing form);
  BatchProgress(size_t total, std::FILE* errors, bool terminal, std::FILE* listing, Listing form,
                Clock::time_point start = Clock::now());

  void Report(const VideoReport& report, Clock::time_point now = Clock::now());
  // Lines passed on as they are (a copy's notes about its picture).
  void Pass(const std::string& lines);
  // Redraws the progress line (on a terminal only).
  void Show();
  void Summary();

  bool AnyFailed() const { return failed_ > 0; }
  // The listing's reader has gone (a pipe closed early, as by head -1): once
  // a write fails, or the run notices it first, nothing more is listed.
  bool ListingClosed() const { return listingClosed_; }
  void NoteListingClosed() { listingClosed_ = true; }
  // The descriptor to watch for a reader that goes away; -1 when none.
  int ListingDescriptor() const { return listing_ && !listingClosed_ ? fileno(listing_) : -1; }
  // "12/340 files, 2 failed, ETA 0:41" as of now. The estimate is made when
  // a video ends (the time per video so far, for those left) and counts down
  // until the next one ends, so it never grows while a video runs.
  std::string ProgressLine(Clock::time_point now) const;

 private:
  void ClearLine();
  void List(const VideoReport& report);

  size_t total_;
  size_t saved_ = 0, skipped_ = 0, failed_ = 0, stopped_ = 0, notRun_ = 0;
  std::FILE* errors_;
  bool terminal_;
  std::FILE* listing_;
  Listing form_;
  bool lineShown_ = false;
  bool listingClosed_ = false;
  Clock::time_point start_;
  Clock::time_point lastEnd_;  // when the last video that ran ended
};

}  // namespace stillreel
