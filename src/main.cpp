#include <QApplication>

#include "startup/startup.h"
#include "ui/main_window.h"
#include "ui/session.h"

int main(int argc, char** argv) {
  const std::string arguments = stillreel::JoinArguments(argc, argv);
  if (auto status = stillreel::HandleInformationRequest(arguments)) return *status;

  stillreel::ChooseQtPlatform();
  QApplication app(argc, argv);
  stillreel::WindowSession session;

  const stillreel::StartupResult startup = stillreel::RunStartup(arguments);
  if (!startup.openWindow) return startup.status;
  return stillreel::RunMainWindow();
}
