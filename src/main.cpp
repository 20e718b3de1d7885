#include <QApplication>

#include <cstdlib>
#include <memory>

#include "startup/startup.h"
#include "ui/main_window.h"
#include "ui/session.h"

namespace {

void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// When the program picks "xcb;offscreen" itself, a missing display makes Qt
// complain about xcb before it falls back to offscreen; that complaint is
// expected and would only mix with the program's own messages.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  const bool platformChosenHere = std::getenv("QT_QPA_PLATFORM") == nullptr;
  stillreel::ChooseQtPlatform();
  QtMessageHandler previous = platformChosenHere ? qInstallMessageHandler(DropQtMessage) : nullptr;
  auto app = std::make_unique<QApplication>(argc, argv);
  if (platformChosenHere) qInstallMessageHandler(previous);
  return app;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string arguments = stillreel::JoinArguments(argc, argv);
  if (auto status = stillreel::HandleInformationRequest(arguments)) return *status;

  std::unique_ptr<QApplication> app = MakeApplication(argc, argv);
  stillreel::WindowSession session;

  const stillreel::StartupResult startup = stillreel::RunStartup(arguments);
  if (!startup.openWindow) return startup.status;
  return stillreel::RunMainWindow();
}
