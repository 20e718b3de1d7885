#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "common/cancellation.h"
#include "common/closed_output.h"
#include "startup/batch/batch_run.h"
#include "startup/previews_command.h"
#include "startup/single_run_arguments.h"
#include "startup/startup.h"
#include "ui/main_window.h"
#include "sheet/thumbnail_command.h"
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

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv, bool headless) {
  // --headless: Qt's offscreen platform, whatever display there is.
  if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  stillreel::ChooseQtPlatform();
  QtMessageHandler previous = qInstallMessageHandler(HoldQtMessage);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  // Qt takes the user's locale for everything; the reasons the system gives
  // (strerror's and FFmpeg's texts) stay in English, as every other word is.
  std::setlocale(LC_MESSAGES, "C");
  if (!stillreel::RunningOffscreen())
    for (const QString& text : HeldQtMessages()) std::fprintf(stderr, "%s\n", qPrintable(text));
  HeldQtMessages().clear();
  return app;
}

// The arguments after the first, each whole.
std::vector<std::string> ArgumentsAfterFirst(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 2), argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
  stillreel::NoteClosedStandardOutput();
  // A batch run reads the stop signals itself and hands them to its copies; a
  // thumbnail keeps their default action, so a file manager can end it.
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == stillreel::kBatchFlag) return stillreel::RunBatch(ArgumentsAfterFirst(argc, argv));
  if (first == stillreel::kThumbnailFlag) return stillreel::RunThumbnailCommand(ArgumentsAfterFirst(argc, argv));
  if (first == stillreel::kPreviewsFlag || first == stillreel::kPreviewsItemFlag)
    return stillreel::RunPreviewsCommand(std::string(first), ArgumentsAfterFirst(argc, argv));
  // Before Qt or the video layer start a thread, so that every thread keeps
  // the stop signals blocked and only the thread that waits for them hears them.
  stillreel::TakeOverStopSignals();
  const bool batchItem = first == stillreel::kBatchItemFlag;
  const stillreel::SingleRunArguments single =
      stillreel::ReadSingleRunArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (!batchItem)
    if (auto status = stillreel::HandleInformationRequest(single)) return *status;
  const std::string arguments = stillreel::JoinWords(single.words);

  // The arguments are the program's own (file names among them): Qt must not
  // take one for an option of its own.
  int qtArgumentCount = 1;
  std::unique_ptr<QApplication> app = MakeApplication(qtArgumentCount, argv, single.headless && !batchItem);
  stillreel::WindowSession session;

  stillreel::StartupResult startup = batchItem ? stillreel::RunBatchItemStartup(ArgumentsAfterFirst(argc, argv))
                                               : stillreel::RunStartup(arguments);
  if (!startup.openWindow) return startup.status;
  return stillreel::RunMainWindow(std::move(startup.handOffs));
}
