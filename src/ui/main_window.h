#pragma once
// The main window's run: from the load event to the unload, with the real
// grab job and input preparation.
#include <memory>

#include <string>

#include "startup/hand_off.h"
#include "ui/frm_stillreel.h"

namespace stillreel {

// The window's form of input preparation: the path to open, or "" when its
// script could not be written (so that "Select" reports it and runs no job);
// with no private folder for the script, with the message that says why. A
// written script is recorded in the job, to be deleted at unload.
WindowPreparation PrepareForWindow(const std::string& inputPath);

// Opens frmStillreel (never shown in a headless run, which ends after the job
// of its load event) and returns the exit status: kExitJobFailed when the
// last job failed, else kExitOk. With handOffs, the window queues the videos
// that later copies hand over.
int RunMainWindow(std::unique_ptr<HandOffListener> handOffs = nullptr);

}  // namespace stillreel
