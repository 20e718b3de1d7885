#pragma once
// The main window's run: from the load event to the unload, with the real
// grab job and input preparation.
#include <memory>

#include "startup/hand_off.h"

namespace stillreel {

// Opens frmStillreel (never shown in a headless run, which ends after the job
// of its load event) and returns the exit status: kExitJobFailed when the
// last job failed, else kExitOk. With handOffs, the window queues the videos
// that later copies hand over.
int RunMainWindow(std::unique_ptr<HandOffListener> handOffs = nullptr);

}  // namespace stillreel
