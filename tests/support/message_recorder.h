#pragma once
// Records what the program would show the user, in place of boxes or lines on
// standard error: installed as the message service for its lifetime.
#include <functional>
#include <string>
#include <vector>

#include "common/messages.h"

namespace stillreel::test_support {

struct RecordedMessage {
  std::string text, title;
  MessageIcon icon;
};

class MessageRecorder final : public MessageService {
 public:
  MessageRecorder() { SetMessageService(this); }
  ~MessageRecorder() override { SetMessageService(nullptr); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  void Show(const std::string& text, const std::string& title, MessageIcon icon) override {
    shown.push_back({text, title, icon});
    if (onShow) onShow();
  }
  std::vector<RecordedMessage> shown;
  std::function<void()> onShow;  // called as each message is shown
};

}  // namespace stillreel::test_support
