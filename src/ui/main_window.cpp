// The one place that binds the window to the grab job and input preparation.
#include "ui/main_window.h"

#include <QApplication>

#include <cstdio>
#include <optional>

#include "sheet/grab_job.h"
#include "startup/common/messages.h"
#include "ui/frm_stillreel.h"
#include "ui/terminal_progress.h"
#include "video/prepare_input.h"

namespace stillreel {

int RunMainWindow() {
  std::optional<TerminalProgress> progress;
  if (IsHeadless() && TerminalProgress::StandardErrorIsTerminal()) progress.emplace(stderr);

  frmStillreel window(WindowServices{&GrabJob, &PrepareInput, &StartDetached});
  QObject::connect(&window, &frmStillreel::unloaded, qApp, [] { QCoreApplication::exit(0); });
  window.Load();
  if (IsHeadless()) {
    window.Unload();  // the job of the load event has run, and nobody is there to press "Exit"
  } else if (!window.IsUnloaded()) {
    QApplication::exec();
  }
  return window.ExitStatus();
}

}  // namespace stillreel
