#include "startup/batch/batch_sound_only.h"

#include "common/job_error.h"
#include "common/video_extensions.h"
#include "video/frame_source.h"

namespace stillreel {

bool PassedByAsSoundOnly(const std::string& videoPath, bool walked) {
  if (!walked || !HasAudioOrVideoExtension(videoPath)) return false;
  FrameSource source;
  if (!source.OpenFile(videoPath)) return false;  // its copy says why it cannot be opened
  const Status stream = source.GetVideoStream();
  return !stream && stream.Error().what == MessageId::NoVideoStream;
}

}  // namespace stillreel
