#pragma once
// The program's start: single-instance rule, settings file, command line,
// input preparation and the output path, before the main window opens.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "startup/hand_off.h"
#include "startup/single_run_arguments.h"

namespace stillreel {

// Before anything else of a single run: an argument that is no option of it
// (the usage on standard error, status 2), "--help"/"-h" (the usage on
// standard output) and "--version" (the product line), in this order: the
// status to end with. Nothing otherwise.
std::optional<int> HandleInformationRequest(const SingleRunArguments& arguments);

struct StartupResult {
  bool openWindow = false;  // false: end the program with status
  int status = 0;
  // Where later copies hand their videos to this copy's window; nothing in a
  // headless run, or when the socket could not be made.
  std::unique_ptr<HandOffListener> handOffs;
};

// A copy started by a batch run (after kBatchItemFlag): the job from its
// separate arguments, with no settings file, no single-instance rule, no
// frame-server script (the video is opened directly) and no window; a run
// that is not headless is refused.
StartupResult RunBatchItemStartup(const std::vector<std::string>& item);

// Fills CurrentJob() from the settings file and the argument text. May end the
// program itself (missing frame server, invalid command, a second copy).
StartupResult RunStartup(const std::string& arguments);

}  // namespace stillreel
