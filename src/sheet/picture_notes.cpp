#include "sheet/picture_notes.h"

#include <cstdio>

namespace stillreel {

void WritePictureNote(const std::string& videoPath, const std::string& note) {
  std::fprintf(stderr, "stillreel: %s: %s\n", videoPath.c_str(), note.c_str());
  std::fflush(stderr);
}

}  // namespace stillreel
