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
// True once a stop was asked for. Takes in a pending stop signal first (see
// TakeOverStopSignals), so every place that looks here also hears the signals.
bool CancelRequested();
CancelCause CancelCauseNow();
// The signal that asked, or 0.
int CancelSignal();
// Before a new job starts.
void ClearCancel();

// Stop signals: SIGINT, SIGTERM and SIGHUP are blocked in the calling thread,
// and so in every thread started after it, and are read from a descriptor
// instead of interrupting whatever runs. Call first thing in main, before any
// thread exists. Also makes a write past a file-size limit fail (SIGXFSZ
// ignored) rather than end the program. Without it no signal is read here.
void TakeOverStopSignals();
// Readable while a stop signal waits to be read; -1 before TakeOverStopSignals.
int StopSignalDescriptor();
// Reads the waiting stop signals: the first asks for a stop (CancelCause::Signal);
// any later one ends the program at once, as EndForStopSignal does.
void ReadStopSignals();
// Ends the program for the stop signal that cancelled the job, through
// EndProgramNow (which removes the run's folder), with exit status 128 + the
// signal's number, as a shell expects.
[[noreturn]] void EndForStopSignal();
// Undoes TakeOverStopSignals in a child process, which would otherwise keep
// the block through exec: called in the child between fork and exec.
void RestoreStopSignalsInChild();

}  // namespace stillreel
