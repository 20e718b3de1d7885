#pragma once
// Files a batch run's folder walk passes by: a name that as often holds sound
// alone (kAudioOrVideoExtensions: .ogg, .mka, .webm) on a file with no video
// stream is no video, so it is skipped rather than failed. Named as a PATH,
// such a file fails as any file does.
#include <string>

namespace stillreel {

// Opens the file (only under such a name, and only when walked) to see
// whether it has a video stream; a file that cannot be opened is not passed by.
bool PassedByAsSoundOnly(const std::string& videoPath, bool walked);

}  // namespace stillreel
