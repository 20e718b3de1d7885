#pragma once
// The kind of session the program runs in: a window on a display, or headless
// on Qt's offscreen platform, and the message service that suits it.
#include <memory>

namespace stillreel {

// Before the application object exists: unless QT_QPA_PLATFORM is set, ask for
// "xcb;offscreen", so a dead or missing display falls back instead of aborting.
void ChooseQtPlatform();

// True when the application runs on the offscreen platform.
bool RunningOffscreen();

// For the life of the application: installs the message service (modal boxes
// in a window session, standard error when headless), marks the run headless,
// and in headless runs keeps Qt's own chatter off standard error.
class WindowSession {
 public:
  WindowSession();
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

 private:
  struct Services;
  std::unique_ptr<Services> services_;
};

}  // namespace stillreel
