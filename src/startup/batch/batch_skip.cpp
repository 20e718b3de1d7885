/*
 * Decides whether a batch item can be left as it is: SkippedAsMade picks the test that suits the
 * kind of output, and AlreadyMade orders its checks so that a picture without a mark settles the
 * question before the video is looked at.
 */
#include "startup/batch/batch_skip.h"

#include <optional>

#include "picture/picture_mark.h"
#include "record/sheet_record.h"
#include "record/video_identity.h"
#include "startup/batch/batch_previews.h"

namespace stillreel {

bool AlreadyMade(const std::string& videoPath, const std::string& picturePath, bool record) {
  const std::optional<PictureMark> mark = ReadPictureMarkOfFile(picturePath);
  if (!mark) return false;  // missing, cut short, or another program's
  if (record && !RecordBesideBelongsTo(picturePath, SheetRecordPath(picturePath))) return false;
  if (mark->record.empty()) return !record;
  const std::optional<VideoIdentity> recorded = RecordedVideoIdentity(mark->record);
  const std::optional<VideoIdentity> now = IdentityOfVideoFile(videoPath);
  // Two missing identities would compare equal as optionals, so both must be there first.
  return recorded && now && *recorded == *now;
}

bool SkippedAsMade(const BatchOptions& options, const BatchItem& item) {
  if (!options.skipExisting) return false;
  if (options.previews) return BatchOutputExists(options, item.videoPath, item.outputPath);
  return AlreadyMade(item.videoPath, item.outputPath, options.record);
}

}  // namespace stillreel
