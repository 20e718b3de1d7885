#pragma once
// The main window: shows it, runs the job start-up prepared, and returns the
// program's exit status when the window has closed.

namespace stillreel {

int RunMainWindow();

}  // namespace stillreel
