#include "startup/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "common/numbers.h"
#include "startup/batch/batch_run.h"
#include "startup/batch/recorded_frames.h"
#include "startup/command_line.h"
#include "common/job_error.h"
#include "common/job_settings.h"
#include "common/messages.h"
#include "common/path_helpers.h"
#include "common/program_end.h"
#include "picture/standard_output.h"
#include "startup/picture_folder.h"
#include "startup/settings.h"
#include "startup/single_instance.h"
#include "startup/usage_text.h"
#include "version.h"
#include "video/prepare_input.h"

namespace stillreel {
namespace {

// A second copy opens no window. In a window session it hands its request to
// the running copy's window and ends with what that gives
// (startup/hand_off.h); a headless one shows no box: one line on standard error.
[[noreturn]] void EndAsSecondCopy(const std::string& arguments) {
  if (!IsHeadless())
    EndProgramNow(HandOverToRunningWindow(arguments, InstanceSocketPath(TempFolder(), ProgramFilePath())));
  const CatalogueEntry& running = CatalogueEntryOf(MessageId::AlreadyRunning);
  StderrMessageService().Show(running.text, running.title, running.icon);
  EndProgramNow(kExitAlreadyRunning);
}

// The copy holding the lock takes videos from later copies while its window is
// open; a headless run has no window to queue them.
std::unique_ptr<HandOffListener> ListenForHandOffs(InstanceLock lock) {
  if (lock != InstanceLock::Taken || IsHeadless()) return nullptr;
  return HandOffListener::Listen(InstanceSocketPath(TempFolder(), ProgramFilePath()));
}

// Nobody can use a window in a headless run: without arguments there is
// nothing to do, and with a video the program ends after its job. (Arguments
// that name no video have already ended it, in PrepareNamedInput.)
void ApplyHeadlessRules(JobSettings& job) {
  if (!IsHeadless()) return;
  if (job.InputPath.empty()) {
    std::cerr << UsageText();
    EndProgramNow(kExitUsage);
  }
  job.ExitAfterJob = true;
}

// Shows that the frame server is missing and ends the program at once with
// status 2, with no window handler run.
[[noreturn]] void EndForMissingFrameServer() {
  ShowError(JobError{MessageId::MissingFrameServer, "", "", {}});
  EndProgramNow(kExitUsage);
}

// Options without /i ("stillreel clip.mp4 /x", "stillreel /m 2x2") name no
// video: a usage error, in a window session as headless.
void PrepareNamedInput(JobSettings& job) {
  const PreparedInput prepared = PrepareInput(job.InputPath, job.AVSInput);
  if (prepared.outcome == PrepareOutcome::NoInput) {
    ShowError(JobError{MessageId::NoVideoNamed, "", "", {}});
    EndProgramNow(kExitUsage);
  }
  if (prepared.outcome == PrepareOutcome::FrameServerMissing) EndForMissingFrameServer();
  if (prepared.outcome == PrepareOutcome::NoPrivateFolder) {
    ShowError(JobError{MessageId::NoPrivateFolder, "", prepared.problem, {}});
    EndProgramNow(kExitJobFailed);
  }
  job.OpenPath = prepared.openPath;
  if (!prepared.scriptPath.empty()) job.ScriptPath = prepared.scriptPath;
  if (job.OpenPath.empty()) {
    ShowError(JobError{MessageId::InvalidCommand, "", "", {}});
    EndProgramNow(kExitUsage);
  }
  job.OutputDerived = job.OutputPath.empty();
  if (job.OutputDerived)
    job.OutputPath = IsHeadless() ? DefaultOutputPath(job.InputPath, job.Format)
                                  : WindowOutputPath(job.InputPath, job.PictureFolder, job.Format);
}

// "/o -": the picture on standard output, which only a run without a window
// has; a window session refuses it before it could hand it over. A headless
// run holds standard output for the picture from here on.
void TakeStandardOutputIfNamed(const std::string& arguments) {
  JobSettings named;
  ReadArgumentText(arguments, named);
  if (!IsStandardOutput(named.OutputPath)) return;
  if (!IsHeadless()) {
    ShowError(JobError{MessageId::StandardOutputInWindow, "", "", {}});
    EndProgramNow(kExitUsage);
  }
  ReserveStandardOutput();
}

}  // namespace

std::optional<int> HandleInformationRequest(const SingleRunArguments& arguments) {
  if (!arguments.refused.empty()) {
    std::cerr << "stillreel: unknown option " << arguments.refused << "\n\n" << UsageText() << std::flush;
    return kExitUsage;
  }
  if (arguments.help) {
    std::cout << UsageText() << std::flush;
    return kExitOk;
  }
  if (arguments.version) {
    std::cout << ProductLine() << '\n' << std::flush;
    return kExitOk;
  }
  return std::nullopt;
}

StartupResult RunBatchItemStartup(const std::vector<std::string>& item) {
  if (item.size() != kBatchItemArgumentCount) return StartupResult{.openWindow = false, .status = kExitUsage, .handOffs = nullptr};
  JobSettings& job = CurrentJob();
  job = JobSettings{};
  TellFailuresOnOneLine(item[0]);  // the batch's line names the video
  job.InputPath = item[0];
  job.OutputPath = item[1];
  job.Thumbnails = item[2];
  job.ScreenSize = item[3];
  ConvertToInt32(item[4], job.Position);
  ConvertToUInt8(item[5], job.Quality);
  job.Record = item[6] == "1" ? 1 : 0;
  job.SkipBlank = item[8] == "1" ? 1 : 0;
  job.PickShots = item[9] == "1" ? 1 : 0;
  job.Format = item[10];
  if (!SplitTimes(item[7], job.CellTimes))
    return StartupResult{.openWindow = false, .status = kExitUsage, .handOffs = nullptr};
  job.ExitAfterJob = true;
  if (!IsHeadless()) return StartupResult{.openWindow = false, .status = kExitUsage, .handOffs = nullptr};
  // The video core reads every format itself; a script would only add a
  // file to write and a rule on which names it can hold.
  job.OpenPath = job.InputPath;
  return StartupResult{.openWindow = true, .status = kExitOk, .handOffs = nullptr};
}

StartupResult RunStartup(const std::string& arguments) {
  // A run that shows no window takes no lock and hands nothing over: each has
  // a private folder of its own, so headless runs go side by side, also while
  // a window is open. Only window sessions keep to one copy.
  TakeStandardOutputIfNamed(arguments);
  const InstanceLock lock = IsHeadless() ? InstanceLock::Unavailable : TakeInstanceLock();
  if (lock == InstanceLock::HeldElsewhere) EndAsSecondCopy(arguments);
  StartupResult result{.openWindow = true, .status = kExitOk, .handOffs = ListenForHandOffs(lock)};
  JobSettings& job = CurrentJob();
  job.InputPath.clear();
  job.OutputPath.clear();
  job.ExitAfterJob = false;
  LoadSettings();
  if (!arguments.empty()) {
    ReadArgumentText(arguments, job);
    if (const auto refusal = RefusedArgumentValue(arguments)) {
      ShowError(*refusal);
      EndProgramNow(kExitUsage);
    }
    PrepareNamedInput(job);
  }
  ApplyHeadlessRules(job);
  return result;
}

}  // namespace stillreel
