#include "startup/startup.h"

#include <cstdio>
#include <iostream>

#include "startup/command_line.h"
#include "common/job_settings.h"
#include "common/messages.h"
#include "common/program_end.h"
#include "startup/settings.h"
#include "startup/single_instance.h"
#include "startup/usage_text.h"
#include "version.h"
#include "video/prepare_input.h"

namespace stillreel {
namespace {

constexpr const char* kInvalidCommandText = "错误的指令。";
constexpr const char* kAlreadyRunningText = "another copy of this program is already running.";

// A second copy shows no box and opens no window: one line on standard error.
void EndIfAnotherCopyRuns() {
  if (TakeInstanceLock() != InstanceLock::HeldElsewhere) return;
  StderrMessageService().Show(kAlreadyRunningText, kProductName, MessageIcon::Warning);
  EndProgramNow(kExitAlreadyRunning);
}

// Nobody can use a window in a headless run: without a video there is nothing
// to do, and with one the program ends after its job.
void ApplyHeadlessRules(JobSettings& job) {
  if (!IsHeadless()) return;
  if (job.InputPath.empty()) {
    std::cerr << UsageText();
    EndProgramNow(kExitUsage);
  }
  job.ExitAfterJob = true;
}

void PrepareNamedInput(JobSettings& job) {
  const PreparedInput prepared = PrepareInput(job.InputPath, job.AVSInput);
  if (prepared.outcome == PrepareOutcome::FrameServerMissing) EndForMissingFrameServer();
  if (prepared.outcome == PrepareOutcome::NoPrivateFolder) {
    ShowMessage(kNoPrivateFolderText + prepared.problem, "Error", MessageIcon::Error);
    EndProgramNow(kExitJobFailed);
  }
  job.OpenPath = prepared.openPath;
  if (!prepared.scriptPath.empty()) job.ScriptPath = prepared.scriptPath;
  if (job.OpenPath.empty()) {
    ShowMessage(kInvalidCommandText, kProductName, MessageIcon::Warning);
    EndProgramNow(kExitUsage);
  }
  if (job.OutputPath.empty()) job.OutputPath = DefaultOutputPath(job.InputPath);
}

}  // namespace

std::string JoinArguments(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.push_back(' ');
    text += argv[i];
  }
  return text;
}

void EndForMissingFrameServer() {
  ShowMessage(kMissingFrameServerText, kMissingFrameServerTitle, MessageIcon::Warning);
  EndProgramNow(kExitUsage);
}

std::optional<int> HandleInformationRequest(const std::string& arguments) {
  if (arguments == "--help" || arguments == "-h") {
    std::cout << UsageText() << std::flush;
    return kExitOk;
  }
  if (arguments == "--version") {
    std::cout << ProductLine() << '\n' << std::flush;
    return kExitOk;
  }
  return std::nullopt;
}

StartupResult RunStartup(const std::string& arguments) {
  EndIfAnotherCopyRuns();
  JobSettings& job = CurrentJob();
  job.InputPath.clear();
  job.OutputPath.clear();
  job.ExitAfterJob = false;
  LoadSettings();
  if (!arguments.empty()) ReadArgumentText(arguments, job);
  ApplyHeadlessRules(job);
  if (!arguments.empty()) PrepareNamedInput(job);
  return StartupResult{.openWindow = true, .status = kExitOk};
}

}  // namespace stillreel
