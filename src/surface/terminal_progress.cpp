/*
 * Shows job stages by rewriting one terminal line, hooking into both the progress observer and the
 * message service while the object lives. lineShown_ records whether a line needs erasing before a
 * message or at the end.
 */
#include "surface/terminal_progress.h"

#include <unistd.h>

#include <algorithm>

#include "surface/progress_strip.h"

namespace stillreel {
namespace {

constexpr const char* kEraseToLineEnd = "\x1b[K";

}  // namespace

std::string FormatProgressLine(const QString& caption, int32_t value, int32_t maximum) {
  if (caption.isEmpty()) return {};
  std::string line = caption.toStdString();
  const bool captionOnly = value == 0 && maximum == kCaptionOnlyMaximum;
  if (!captionOnly && maximum > 0) {
    // Widened first, since value * 100 overflows 32 bits from 21474837 on; 2 of 5 gives 40.
    const int64_t percent = std::clamp<int64_t>(int64_t{value} * 100 / maximum, 0, 100);
    line += " " + std::to_string(percent) + "%";
  }
  return line;
}

// previous_ is bound before this object installs itself, so Show forwards to the earlier service.
// Nested instances must end in reverse order.
TerminalProgress::TerminalProgress(std::FILE* stream) : stream_(stream), previous_(CurrentMessageService()) {
  SetMessageService(this);
  SetProgressObserver([this](const QString& caption, int32_t value, int32_t maximum) {
    ShowStage(caption, value, maximum);
  });
}

TerminalProgress::~TerminalProgress() {
  // The observer captures this, so it is removed before the object goes.
  SetProgressObserver({});
  ClearLine();
  SetMessageService(&previous_);
}

void TerminalProgress::Show(const std::string& text, const std::string& title, MessageIcon icon) {
  ClearLine();
  previous_.Show(text, title, icon);
}

bool TerminalProgress::StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void TerminalProgress::ShowStage(const QString& caption, int32_t value, int32_t maximum) {
  const std::string line = FormatProgressLine(caption, value, maximum);
  if (line.empty()) return;
  // The erase removes the tail of a longer earlier line.
  std::fprintf(stream_, "\r%s%s", line.c_str(), kEraseToLineEnd);
  std::fflush(stream_);
  lineShown_ = true;
}

void TerminalProgress::ClearLine() {
  if (!lineShown_) return;
  std::fprintf(stream_, "\r%s", kEraseToLineEnd);
  std::fflush(stream_);
  lineShown_ = false;
}

}  // namespace stillreel
