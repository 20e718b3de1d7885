/*
 * Counts what became of each video and writes it to two streams: failures, passed-on notes, the
 * progress line and the summary to one, the listing to the other. Report is the way in for a
 * result: it adds to one counter, which the progress line and the summary later read, then hands
 * the report to List. The progress line stays open without a line end, so whatever else goes to
 * that stream clears it first. Once a write to the listing fails, listing stops but counting goes
 * on.
 */
#include "startup/batch/batch_progress.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "record/sheet_record.h"

namespace stillreel {
namespace {

// "1 file", "2 files".
std::string Files(size_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

const char* StatusWord(VideoOutcome outcome) {
  switch (outcome) {
    case VideoOutcome::Saved: return "saved";
    case VideoOutcome::Skipped: return "skipped";
    case VideoOutcome::Failed: return "failed";
    case VideoOutcome::Stopped: return "stopped";
    case VideoOutcome::NotRun: return "not_run";
  }
  return "";
}

}  // namespace

std::string FormatEta(int64_t seconds) {
  // The estimate falls below zero when a video runs longer than foreseen; it then stays at 0:00.
  if (seconds < 0) seconds = 0;
  const int64_t hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  char text[32];
  if (hours > 0)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(rest));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(rest));
  return text;
}

std::string JsonLineOf(const VideoReport& report) {
  // One flag covers all three paths, since the object has a single path_encoding: one path that is
  // not UTF-8 makes the others percent-encoded too.
  const bool utf8 = IsUtf8(report.video) && IsUtf8(report.picture) && IsUtf8(report.record);
  const auto path = [utf8](const std::string& bytes) -> nlohmann::ordered_json {
    if (bytes.empty()) return nullptr;
    return nlohmann::ordered_json(utf8 ? bytes : PercentEncoded(bytes));
  };
  nlohmann::ordered_json line{{"path", path(report.video)},
                              {"picture", path(report.picture)},
                              {"record", path(report.record)},
                              {"status", StatusWord(report.outcome)},
                              {"reason", report.reason.empty() ? nlohmann::ordered_json()
                                                               : nlohmann::ordered_json(report.reason)},
                              {"path_encoding", utf8 ? "utf-8" : "percent"}};
  // A reason quoting a name that is not UTF-8 keeps the rest of its text.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

BatchProgress::BatchProgress(size_t total, std::FILE* errors, std::FILE* listing, Listing form)
    : BatchProgress(total, errors, isatty(fileno(errors)) == 1, listing, form) {}

BatchProgress::BatchProgress(size_t total, std::FILE* errors, bool terminal, std::FILE* listing, Listing form,
                             Clock::time_point start)
    : total_(total), errors_(errors), terminal_(terminal), listing_(listing), form_(form), start_(start),
      lastEnd_(start) {}

void BatchProgress::Report(const VideoReport& report, Clock::time_point now) {
  switch (report.outcome) {
    case VideoOutcome::Saved: ++saved_; break;
    case VideoOutcome::Skipped: ++skipped_; break;
    case VideoOutcome::Failed: ++failed_; break;
    case VideoOutcome::Stopped: ++stopped_; break;
    case VideoOutcome::NotRun: ++notRun_; break;
  }
  // Skipped and not-run videos took no time of a copy, so they must not move the point the rate is
  // measured to.
  if (report.outcome != VideoOutcome::Skipped && report.outcome != VideoOutcome::NotRun) lastEnd_ = now;
  if (report.outcome == VideoOutcome::Failed) {
    // Without this the message would be written onto the end of the progress line.
    ClearLine();
    std::fprintf(errors_, "%s: %s\n", report.video.c_str(), report.reason.c_str());
    std::fflush(errors_);
  }
  List(report);
}

void BatchProgress::List(const VideoReport& report) {
  if (!listing_ || listingClosed_) return;
  if (form_ == Listing::JsonLines) {
    std::fprintf(listing_, "%s\n", JsonLineOf(report).c_str());
  } else {
    if (report.outcome != VideoOutcome::Saved) return;
    std::fwrite(report.picture.data(), 1, report.picture.size(), listing_);
    std::fputc('\n', listing_);
  }
  // Flushed after each report, so that a reader gets the line at once and a closed pipe shows here
  // rather than at exit.
  if (std::fflush(listing_) != 0 || std::ferror(listing_)) listingClosed_ = true;
}

void BatchProgress::Pass(const std::string& lines) {
  if (lines.empty()) return;
  ClearLine();
  std::fputs(lines.c_str(), errors_);
  std::fflush(errors_);
}

std::string BatchProgress::ProgressLine(Clock::time_point now) const {
  const size_t done = saved_ + skipped_ + failed_ + stopped_ + notRun_;
  std::string line = std::to_string(done) + "/" + Files(total_) + ", " + std::to_string(failed_) + " failed";
  // Skipped files cost nothing, so the rate counts the videos really run.
  const size_t run = saved_ + failed_ + stopped_;
  const size_t left = total_ - done;
  if (run > 0 && left > 0) {
    using Seconds = std::chrono::duration<double>;
    // Wall time over videos ended, so copies running side by side are already in the rate. With 10
    // files, 4 skipped and 2 saved in the first 60 seconds, a video takes 30 and the 4 left take
    // 120; 15 seconds after the last end the line says ETA 1:45.
    const double perVideo = Seconds(lastEnd_ - start_).count() / static_cast<double>(run);
    const double sinceEnd = Seconds(now - lastEnd_).count();
    line += ", ETA " + FormatEta(static_cast<int64_t>(perVideo * static_cast<double>(left) - sinceEnd));
  }
  return line;
}

void BatchProgress::Show() {
  if (!terminal_) return;
  // Goes back to the line's start and erases to its end before writing, so a shorter text leaves
  // nothing of a longer one.
  std::fprintf(errors_, "\r\033[K%s", ProgressLine(Clock::now()).c_str());
  std::fflush(errors_);
  lineShown_ = true;
}

// Does not flush: each caller writes its own text next and flushes both together.
void BatchProgress::ClearLine() {
  if (!lineShown_) return;
  std::fprintf(errors_, "\r\033[K");
  lineShown_ = false;
}

void BatchProgress::Summary() {
  ClearLine();
  // A stopped run starts no more: those it had not started are not run.
  const size_t notRun = total_ - saved_ - skipped_ - failed_ - stopped_;
  std::fprintf(errors_, "%s: %zu saved, %zu skipped, %zu failed", Files(total_).c_str(), saved_, skipped_, failed_);
  if (stopped_ > 0) std::fprintf(errors_, ", %zu stopped", stopped_);
  if (notRun > 0) std::fprintf(errors_, ", %zu not run", notRun);
  std::fputc('\n', errors_);
  std::fflush(errors_);
}

}  // namespace stillreel
