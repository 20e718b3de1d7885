#pragma once
// The one way a running job is stopped: Esc in the window, SIGINT, SIGTERM or
// SIGHUP, or a batch run ending its videos all ask here, and the job and the
// video layer look here between frames and while they decode, then end the
// job as failed and leave the output untouched.
//
// Safe to call from any thread; the request stays until ClearCancel().
namespace stillreel {

enum class CancelCause { None, User, Signal };

// Asks the running job to stop; signalNumber names the signal for Signal.
void RequestCancel(CancelCause cause, int signalNumber = 0);
// True once a stop was asked for.
bool CancelRequested();
CancelCause CancelCauseNow();
// The signal that asked, or 0.
int CancelSignal();
// Before a new job starts.
void ClearCancel();

}  // namespace stillreel
