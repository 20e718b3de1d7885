/*
 * Builds the text of notes about a picture and writes them to standard error, flushed line by
 * line.
 */
#include "sheet/picture_notes.h"

#include <QString>

#include <cstdio>

namespace stillreel {

void WritePictureNote(const std::string& videoPath, const std::string& note) {
  std::fprintf(stderr, "stillreel: %s: %s\n", videoPath.c_str(), note.c_str());
  std::fflush(stderr);
}

std::string MissingGlyphsNote(const std::u32string& characters) {
  std::string named;
  std::u32string seen;
  for (const char32_t character : characters) {
    // Only the list drops repeats; the count below takes every occurrence, so two of one character
    // and one of another give 3 with two names.
    if (seen.find(character) != std::u32string::npos) continue;
    seen += character;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    named += (named.empty() ? "" : ", ") + std::string(code) + " (" +
             QString::fromUcs4(&character, 1).toStdString() + ")";
  }
  const size_t count = characters.size();
  return "the header could not draw " + std::to_string(count) + (count == 1 ? " character: " : " characters: ") + named;
}

}  // namespace stillreel
