#pragma once
// The one way a running job is stopped: Esc in the window, SIGINT, SIGTERM or
// SIGHUP, or a batch run ending its videos all ask here, and the job and the
// video layer look here between frames and while they decode, then end the
// job as cancelled and leave the output untouched.
//
// Safe to call from any thread; the request stays until ClearCancel().
namespace stillreel {

enum class CancelCause { None, User, Signal };

// Asks the running job to stop; signalNumber names the signal for Signal.
void RequestCancel(CancelCause cause, int signalNumber = 0);
// True once a stop was asked for: one atomic load and nothing else, so the
// video layer may ask on every read of a file, from any thread.
bool CancelRequested();
CancelCause CancelCauseNow();
// The signal that asked, or 0.
int CancelSignal();
// Before a new job starts: forgets a stop the user asked for. A stop signal's
// stays, as the program ends for it, even when it came in between two jobs
// before anyone looked.
void ClearCancel();

// Stop signals: SIGINT, SIGTERM and SIGHUP are blocked in the calling thread,
// and so in every thread started after it, and a thread of their own waits
// for them on a signalfd instead of letting them interrupt whatever runs: the
// first asks for a stop (CancelCause::Signal), any later one ends the program
// at once, as EndForStopSignal does, however busy the other threads are. Call
// first thing in main, before any other thread exists. Also makes a write
// past a file-size limit fail (SIGXFSZ ignored) rather than end the program.
// Without it no signal is heard here.
void TakeOverStopSignals();
// Readable once a stop signal has asked for a stop, for a thread that waits
// on descriptors (the window's event loop); -1 before TakeOverStopSignals.
int StopSignalDescriptor();
// Empties StopSignalDescriptor once it was readable; the stop itself is
// already recorded.
void ReadStopSignals();
// Ends the program for the stop signal that cancelled the job, through
// EndProgramNow (which removes the run's folder), with exit status 128 + the
// signal's number, as a shell expects.
[[noreturn]] void EndForStopSignal();

}  // namespace stillreel
