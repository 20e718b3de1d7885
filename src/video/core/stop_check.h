#pragma once
// How the program stops the video layer's long work (measuring a video's
// length, decoding on to a frame) from outside: a check it hands in, asked by
// every read of a file's bytes, which then fail at once, so that the work
// ends soon as if at the end of the file. Each copy of the core (the
// program's, the frame-server module's) has its own, set through the video
// table. The check must be safe to call from any thread.
namespace stillreel {

using StopCheck = int (*)();

void SetStopCheck(StopCheck check);  // nullptr: nothing stops the work
bool StopRequested();

}  // namespace stillreel
