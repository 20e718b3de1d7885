#include <QApplication>

#include <cstdio>
#include <memory>
#include <vector>

#include "common/cancellation.h"
#include "startup/startup.h"
#include "ui/main_window.h"
#include "ui/session.h"

namespace {

std::vector<QString>& HeldQtMessages() {
  static std::vector<QString> held;
  return held;
}

// Qt's messages while the application object is built wait here: a missing
// display makes Qt complain about xcb before it falls back to offscreen, and
// the offscreen platform about the runtime folder, which would only mix with
// the program's own messages in a headless run. A fatal one is shown at once,
// since Qt ends the program after it.
void HoldQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return;
  }
  HeldQtMessages().push_back(text);
}

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  stillreel::ChooseQtPlatform();
  QtMessageHandler previous = qInstallMessageHandler(HoldQtMessage);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  if (!stillreel::RunningOffscreen())
    for (const QString& text : HeldQtMessages()) std::fprintf(stderr, "%s\n", qPrintable(text));
  HeldQtMessages().clear();
  return app;
}

}  // namespace

int main(int argc, char** argv) {
  // Before Qt or the video layer start a thread, so that every thread keeps
  // the stop signals blocked and they are read where the job can end cleanly.
  stillreel::TakeOverStopSignals();
  const std::string arguments = stillreel::JoinArguments(argc, argv);
  if (auto status = stillreel::HandleInformationRequest(arguments)) return *status;

  std::unique_ptr<QApplication> app = MakeApplication(argc, argv);
  stillreel::WindowSession session;

  const stillreel::StartupResult startup = stillreel::RunStartup(arguments);
  if (!startup.openWindow) return startup.status;
  return stillreel::RunMainWindow();
}
