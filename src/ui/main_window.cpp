// The one place that binds the window to the grab job and input preparation.
#include "ui/main_window.h"

#include <QApplication>

#include <cstdio>
#include <optional>
#include <string>

#include "sheet/grab_job.h"
#include "common/job_settings.h"
#include "common/messages.h"
#include "startup/startup.h"
#include "ui/frm_stillreel.h"
#include "ui/terminal_progress.h"
#include "video/prepare_input.h"

namespace stillreel {
namespace {

// The window's form of input preparation: "" when the path was refused or
// its script could not be written, so that "Select" reports it and runs no
// job. A written script is recorded in the job, to be deleted at unload.
std::string PrepareForWindow(const std::string& inputPath) {
  const PreparedInput prepared = PrepareInput(inputPath, CurrentJob().AVSInput);
  switch (prepared.outcome) {
    case PrepareOutcome::FrameServerMissing:
      EndForMissingFrameServer();
    case PrepareOutcome::PathRefused:
    case PrepareOutcome::ScriptNotWritten:
      return {};
    case PrepareOutcome::ScriptWritten:
      CurrentJob().ScriptPath = prepared.scriptPath;
      return prepared.openPath;
    case PrepareOutcome::OpenedDirectly:
      break;
  }
  return prepared.openPath;
}

// A headless run tells a script where its picture went: the output path's
// bytes as they are, on one line of standard output. Everything else the run
// says goes to standard error.
JobOutcome GrabJobTellingThePath(const GrabRequest& request, DrawingSurface& canvas, DrawingSurface& preview,
                                 DrawingSurface& strip) {
  const JobOutcome outcome = GrabJob(request, canvas, preview, strip);
  if (outcome == JobOutcome::Saved && IsHeadless()) {
    std::fwrite(request.outputPath.data(), 1, request.outputPath.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  return outcome;
}

}  // namespace

int RunMainWindow() {
  std::optional<TerminalProgress> progress;
  if (IsHeadless() && TerminalProgress::StandardErrorIsTerminal()) progress.emplace(stderr);

  frmStillreel window(WindowServices{&GrabJobTellingThePath, &PrepareForWindow, &StartDetached});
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
