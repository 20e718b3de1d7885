// The one place that binds the window to the grab job and input preparation.
#include "ui/main_window.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "sheet/grab_job.h"
#include "common/cancellation.h"
#include "common/job_error.h"
#include "common/job_settings.h"
#include "common/program_end.h"
#include "common/messages.h"
#include "common/run_folder.h"
#include "startup/startup.h"
#include "picture/standard_output.h"
#include "ui/frm_stillreel.h"
#include "surface/terminal_progress.h"
#include "video/prepare_input.h"

namespace stillreel {
namespace {

bool g_jobRunning = false;

// A job stopped by a signal ends the program as the signal asks; one stopped
// otherwise leaves the window to say so. A headless run tells a script where
// its picture went: the output path's bytes as they are, on one line of
// standard output, unless the picture itself went there ("/o -"). Everything
// else the run says goes to standard error.
JobOutcome RunGrabJob(const GrabRequest& request, DrawingSurface& canvas, DrawingSurface& preview,
                      DrawingSurface& strip) {
  g_jobRunning = true;
  const JobOutcome outcome = GrabJob(request, canvas, preview, strip);
  g_jobRunning = false;
  if (outcome == JobOutcome::Cancelled && CancelCauseNow() == CancelCause::Signal) EndForStopSignal();
  if (outcome == JobOutcome::Saved && IsHeadless() && !IsStandardOutput(request.outputPath)) {
    std::fwrite(request.outputPath.data(), 1, request.outputPath.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  return outcome;
}

// A stop signal while the window waits ends the program; during a job, the
// job hears it between frames and ends first. A job waiting under a modal box
// (a message, About) would hear it only once the box is dismissed, and a
// session's logout sends one signal: then the program ends at once, the box
// with it. The output is untouched either way: a picture is only ever
// written by a save that runs without yielding.
void OnStopSignal() {
  ReadStopSignals();
  if (CancelCauseNow() != CancelCause::Signal) return;
  if (!g_jobRunning || QApplication::activeModalWidget() != nullptr) EndForStopSignal();
}

// Videos handed over by later copies of the program join the window's queue.
// The notifier belongs to the window and goes with it, before the listener.
void ReceiveHandOffs(HandOffListener& listener, frmStillreel& window) {
  auto* notifier = new QSocketNotifier(listener.fd(), QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&listener, &window] {
    for (ReceivedHandOff& received : listener.TakeWaiting())
      window.EnqueueVideo(std::move(received.request), std::move(received.reply));
  });
}

}  // namespace

// The window's form of input preparation: "" when the script could not be
// written, so that "Select" reports it and runs no job; with no private folder
// for the script, with the error that says why; without the frame server, with
// the error that ends the session as start-up ends the program. A written
// script is recorded in the job, to be deleted at unload. A path that no
// script can hold (a double quote, a line break) is opened directly, as batch
// copies and the thumbnailer open every video: the video core reads the
// formats itself, and nothing quotes the path.
WindowPreparation PrepareForWindow(const std::string& inputPath) {
  const PreparedInput prepared = PrepareInput(inputPath, CurrentJob().AVSInput);
  switch (prepared.outcome) {
    case PrepareOutcome::NoInput:
      return WindowPreparation({}, JobError{MessageId::NoVideoNamed, "", "", {}});
    case PrepareOutcome::FrameServerMissing:
      return WindowPreparation({}, JobError{MessageId::MissingFrameServer, "", "", {}}, kExitUsage);
    case PrepareOutcome::NoPrivateFolder:
      return WindowPreparation({}, JobError{MessageId::NoPrivateFolder, "", prepared.problem, {}});
    case PrepareOutcome::PathRefused:
      return inputPath;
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

int RunMainWindow(std::unique_ptr<HandOffListener> handOffs) {
  std::optional<TerminalProgress> progress;
  if (IsHeadless() && TerminalProgress::StandardErrorIsTerminal()) progress.emplace(stderr);

  std::optional<QSocketNotifier> stopSignals;
  if (StopSignalDescriptor() >= 0) {
    stopSignals.emplace(StopSignalDescriptor(), QSocketNotifier::Read);
    QObject::connect(&*stopSignals, &QSocketNotifier::activated, [] { OnStopSignal(); });
  }

  frmStillreel window(WindowServices{&RunGrabJob, &PrepareForWindow, &StartDetached});
  QObject::connect(&window, &frmStillreel::unloaded, qApp, [] { QCoreApplication::exit(0); });
  if (handOffs) ReceiveHandOffs(*handOffs, window);
  window.Load();
  if (IsHeadless()) {
    window.Unload();  // the job of the load event has run, and nobody is there to press "Exit"
  } else if (!window.IsUnloaded()) {
    QApplication::exec();
  }
  RemoveRunFolder();  // the window has deleted its script; its folder goes too
  return window.ExitStatus();
}

}  // namespace stillreel
