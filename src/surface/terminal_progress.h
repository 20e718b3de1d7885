#pragma once
// Progress of a headless run on a terminal: each stage of the progress strip
// rewrites one line of standard error ("Grabber... 40%"). Messages shown
// meanwhile start on a clean line, and the line is cleared at the end.
#include <cstdint>
#include <cstdio>
#include <string>

#include <QString>

#include "common/messages.h"

namespace stillreel {

// The line for one stage: the caption, and the percentage of value out of
// maximum where the stage shows a bar (any but value 0 of 100). Empty for an
// empty caption.
std::string FormatProgressLine(const QString& caption, int32_t value, int32_t maximum);

// While it lives: observes the progress strip and wraps the message service
// in force, writing to the stream (standard error in the program).
class TerminalProgress final : public MessageService {
 public:
  explicit TerminalProgress(std::FILE* stream);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void Show(const std::string& text, const std::string& title, MessageIcon icon) override;

  // True when standard error is a terminal.
  static bool StandardErrorIsTerminal();

 private:
  void ShowStage(const QString& caption, int32_t value, int32_t maximum);
  void ClearLine();

  std::FILE* stream_;
  MessageService& previous_;
  bool lineShown_ = false;
};

}  // namespace stillreel
