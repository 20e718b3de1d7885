/*
 * Probes descriptor 1 once, fills it if closed, and keeps the answer in a flag for later callers.
 */
#include "common/closed_output.h"

#include <fcntl.h>
#include <unistd.h>

namespace stillreel {
namespace {

bool g_closedAtStart = false;

}  // namespace

void NoteClosedStandardOutput() {
  if (fcntl(STDOUT_FILENO, F_GETFD) != -1) return;
  g_closedAtStart = true;
  const int held = open("/dev/null", O_WRONLY);
  // open takes the lowest free descriptor: normally 1 itself, but 0 when standard input is closed
  // too, and then dup2 moves it.
  if (held >= 0 && held != STDOUT_FILENO) {
    dup2(held, STDOUT_FILENO);
    close(held);
  }
}

bool StandardOutputClosedAtStart() { return g_closedAtStart; }

}  // namespace stillreel
