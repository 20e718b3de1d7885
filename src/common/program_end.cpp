/*
 * Flushes the streams by hand, since _exit skips stdio buffers, exit handlers and static
 * destructors.
 */
#include "common/program_end.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "common/run_folder.h"

namespace stillreel {

void EndProgramNow(int status) {
  RemoveRunFolder();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace stillreel
