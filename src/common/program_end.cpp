#include "common/program_end.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace stillreel {

void EndProgramNow(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace stillreel
