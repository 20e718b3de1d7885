#include "ui/main_window.h"

#include "startup/common/messages.h"
#include "startup/common/program_end.h"
#include "version.h"

namespace stillreel {

// Stands in until the window lands: says so and reports that no job ran.
int RunMainWindow() {
  ShowMessage("The main window is not part of this build yet.", kProductName, MessageIcon::Warning);
  return kExitJobFailed;
}

}  // namespace stillreel
