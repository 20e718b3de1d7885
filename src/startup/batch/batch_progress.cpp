#include "startup/batch/batch_progress.h"

#include <unistd.h>

namespace stillreel {

std::string FormatEta(int64_t seconds) {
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

BatchProgress::BatchProgress(size_t total, std::FILE* out) : BatchProgress(total, out, isatty(fileno(out)) == 1) {}

BatchProgress::BatchProgress(size_t total, std::FILE* out, bool terminal)
    : total_(total), out_(out), terminal_(terminal) {}

void BatchProgress::Saved() { ++saved_; }
void BatchProgress::Skipped() { ++skipped_; }

void BatchProgress::Failed(const std::string& path, const std::string& reason) {
  ++failed_;
  ClearLine();
  std::fprintf(out_, "%s: %s\n", path.c_str(), reason.c_str());
  std::fflush(out_);
}

void BatchProgress::Pass(const std::string& lines) {
  if (lines.empty()) return;
  ClearLine();
  std::fputs(lines.c_str(), out_);
  std::fflush(out_);
}

std::string BatchProgress::ProgressLine(Clock::time_point now) const {
  const size_t done = saved_ + skipped_ + failed_;
  std::string line = std::to_string(done) + "/" + std::to_string(total_) + " files, " + std::to_string(failed_) +
                     " failed";
  // Skipped files cost nothing, so the rate counts the videos really run.
  const size_t run = saved_ + failed_;
  const size_t left = total_ - done;
  if (run > 0 && left > 0) {
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    line += ", ETA " + FormatEta(static_cast<int64_t>(elapsed / static_cast<double>(run) * static_cast<double>(left)));
  }
  return line;
}

void BatchProgress::Show() {
  if (!terminal_) return;
  std::fprintf(out_, "\r\033[K%s", ProgressLine(Clock::now()).c_str());
  std::fflush(out_);
  lineShown_ = true;
}

void BatchProgress::ClearLine() {
  if (!lineShown_) return;
  std::fprintf(out_, "\r\033[K");
  lineShown_ = false;
}

void BatchProgress::Summary() {
  ClearLine();
  const size_t notRun = total_ - saved_ - skipped_ - failed_;  // a stopped run starts no more
  std::fprintf(out_, "%zu files: %zu saved, %zu skipped, %zu failed", total_, saved_, skipped_, failed_);
  if (notRun > 0) std::fprintf(out_, ", %zu not run", notRun);
  std::fputc('\n', out_);
  std::fflush(out_);
}

}  // namespace stillreel
