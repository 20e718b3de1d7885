#pragma once
// A program started with standard output closed (`stillreel ... >&-`) would
// see the next file it opens take descriptor 1, and a picture meant for
// standard output would go into that file. Noted at the very start, the
// descriptor is held on /dev/null instead, and the picture is refused.
namespace stillreel {

// Call first thing in main, before any file is opened.
void NoteClosedStandardOutput();

// True when standard output was closed when the program started.
bool StandardOutputClosedAtStart();

}  // namespace stillreel
