#pragma once
// Lines on standard error about a picture that was made but is not quite what
// the video holds (colours only approximate, header characters no font has),
// in a window session as in a headless one: the picture is there, so nothing
// stops for a box. Each line names the video: "stillreel: VIDEO: NOTE".
#include <string>

namespace stillreel {

void WritePictureNote(const std::string& videoPath, const std::string& note);

// The note for header characters no font could draw, each one named once in
// order of first appearance with its code point:
// "the header could not draw 3 characters: U+0E01 (ก), U+1F600 (😀)".
std::string MissingGlyphsNote(const std::u32string& characters);

}  // namespace stillreel
