#pragma once
// The one way the program speaks to the user. A window session installs a
// service that shows a modal box with one OK button; a headless run (and any
// code running before a service is installed) writes "title: text" to
// standard error, one line per text line, and returns at once.
#include <string>

namespace stillreel {

enum class MessageIcon { Information, Warning, Error };

class MessageService {
 public:
  virtual ~MessageService() = default;
  virtual void Show(const std::string& text, const std::string& title, MessageIcon icon) = 0;
};

// Writes "title: text" to standard error; each line of a multi-line text on its own line.
class StderrMessageService final : public MessageService {
 public:
  void Show(const std::string& text, const std::string& title, MessageIcon icon) override;
};

// Installs a service (not owned; it must outlive its use). nullptr restores the
// standard-error service.
void SetMessageService(MessageService* service);
MessageService& CurrentMessageService();

void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon);

// True once start-up has found the run to be headless (no display to show a window on).
bool IsHeadless();
void SetHeadless(bool headless);

}  // namespace stillreel
