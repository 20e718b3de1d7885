// The later copy's side of the hand-off: what its argument text asks of the
// running window, and the status it ends with.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cancellation.h"
#include "common/job_settings.h"
#include "common/message_catalogue.h"
#include "common/messages.h"
#include "common/program_end.h"
#include "startup/command_line.h"
#include "startup/hand_off.h"
#include "version.h"

namespace stillreel {
namespace {

const std::string kAlreadyRunningText = CatalogueText(MessageId::AlreadyRunning);

std::string WorkingFolder() {
  std::string buffer(4096, '\0');
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The launch's tokens as the program was started with them. Qt's X11 and
// Wayland platforms take these variables out of the environment when the
// application object is made, which is before start-up runs; so they are
// read during static initialisation, before main.
struct LaunchTokens {
  std::string startupId = Environment("DESKTOP_STARTUP_ID");
  std::string activationToken = Environment("XDG_ACTIVATION_TOKEN");
};
const LaunchTokens kLaunchTokens;

// Two readings of the argument text over records whose option fields all
// differ: a field the text sets comes out the same from both, one it leaves
// alone keeps the two records' different values. A value that does not
// convert counts as not named, as it sets nothing.
HandOff RequestOf(const std::string& arguments) {
  JobSettings one, other;
  other.Position = 1;
  other.Quality = 1;
  other.ScreenSize = "-";
  other.Thumbnails = "-";
  if (!arguments.empty()) {
    ReadArgumentText(arguments, one);
    ReadArgumentText(arguments, other);
  }
  HandOff request;
  request.inputPath = one.InputPath;
  request.outputPath = one.OutputPath;
  if (one.Thumbnails == other.Thumbnails) request.grid = one.Thumbnails;
  if (one.ScreenSize == other.ScreenSize) request.cellSize = one.ScreenSize;
  if (one.Position == other.Position) request.position = one.Position;
  if (one.Quality == other.Quality) request.quality = one.Quality;
  request.startupId = kLaunchTokens.startupId;
  request.activationToken = kLaunchTokens.activationToken;
  return request;
}

int Refused(const std::string& why) {
  StderrMessageService().Show(why, kProductName, MessageIcon::Warning);
  return kExitAlreadyRunning;
}

}  // namespace

int HandOverToRunningWindow(const std::string& arguments, const std::string& socketPath) {
  HandOff request = RequestOf(arguments);
  const std::string workingFolder = WorkingFolder();
  if (workingFolder.empty() && !request.inputPath.empty()) return Refused(kAlreadyRunningText);
  MakeHandOffPathsAbsolute(request, workingFolder);
  const HandOffResult result = SendHandOff(socketPath, request, kHandOffConnectRetry, StopSignalDescriptor());
  using Kind = HandOffResult::Kind;
  switch (result.kind) {
    case Kind::NoWindow:
    case Kind::NotTaken:
      return Refused(kAlreadyRunningText);
    case Kind::OtherVersion:
      return Refused("the running window is another version of this program (hand-off version " +
                     std::to_string(result.windowVersion) + ", this copy " + std::to_string(kHandOffVersion) +
                     "): close it, then start this one again.");
    case Kind::WindowGone: {
      const CatalogueEntry& gone = CatalogueEntryOf(MessageId::WindowClosedFirst);
      StderrMessageService().Show(gone.text, gone.title, gone.icon);
      return kExitJobFailed;
    }
    case Kind::Stopped:
      ReadStopSignals();
      EndForStopSignal();
    case Kind::Finished:
      break;
  }
  return result.status;
}

}  // namespace stillreel
