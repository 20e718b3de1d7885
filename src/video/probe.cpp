// OpenProbedSource: the job's first step, which tells a file that cannot be
// opened from one whose file info cannot be read.
#include "video/frame_source.h"

namespace stillreel {

Status OpenProbedSource(FrameSource& source, const std::string& path, const std::string& shownPath) {
  if (Status opened = source.OpenFile(path, shownPath); !opened) return opened;
  int32_t rate = 0, scale = 0;
  Status read = source.ReadFrameRate(rate, scale);
  if (read) return read;
  JobError error = read.Error();
  error.what = MessageId::UnableToReadFileInfo;
  return error;
}

}  // namespace stillreel
