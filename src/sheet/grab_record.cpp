/*
 * Collects one entry per cell while a job takes its frames, then joins them with the video's facts
 * into a record written beside the picture. Cells are noted in order, because NoteMovedForBlank
 * finds its entry by place in cells_. Make copies what has been noted so far, so it comes after
 * the last note. WriteBeside then needs the finished picture's bytes.
 */
#include "sheet/grab_record.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "sheet/sheet_texts.h"
#include "picture/picture_mark.h"
#include "picture/replace_file.h"
#include "record/video_identity.h"

namespace stillreel {

// A time that cannot be converted, for want of a time base or beyond 64 bits, becomes 0.
int64_t MicrosecondsOf(const StreamTime& time) { return TimeInUnits(time, kMicrosecondsPerSecond).value_or(0); }

void GrabRecord::NoteCell(FrameSource& source, int64_t slotMicroseconds) {
  if (!request_.record) return;
  RecordedCell cell;
  int64_t index = 0;
  // The entry is pushed even when the index or time cannot be read, so that later cells keep their
  // places in cells_.
  if (source.ReadFrameIndex(index)) cell.frameIndex = index;
  StreamTime time;
  if (source.ReadFrameTime(time)) cell.timeMicroseconds = MicrosecondsOf(time);
  cell.slotMicroseconds = slotMicroseconds;
  cells_.push_back(cell);
}

void GrabRecord::NoteMovedForBlank(size_t cell, int64_t frameIndex, int64_t timeMicroseconds) {
  // slotMicroseconds is left alone, so the record still tells which time the cell stood for.
  if (!request_.record || cell >= cells_.size()) return;
  cells_[cell].frameIndex = frameIndex;
  cells_[cell].timeMicroseconds = timeMicroseconds;
  cells_[cell].movedForBlank = true;
}

void GrabRecord::NoteShotCell(FrameSource& source, const ShotCell& shot) {
  if (!request_.record) return;
  NoteCell(source, 0);
  RecordedCell& cell = cells_.back();
  // If the source says 5000000 and the scan 5040000, the offset is -40000; a shot start of 20000
  // would become -20000 and is held at 0.
  const int64_t offset = cell.timeMicroseconds - shot.frameTime;  // the scan's times to the labels' base
  cell.slotMicroseconds = cell.timeMicroseconds;
  cell.shotStartMicroseconds = std::max<int64_t>(0, shot.shotStart + offset);
  cell.shotEndMicroseconds = std::max<int64_t>(0, shot.shotEnd + offset);
}

Result<SheetRecord> GrabRecord::Make(GrabVideo& video, const SizePair& cell, const SizePair& grid) const {
  StreamTimes times;
  const Result<int64_t> frameCount = video.source.StreamLength(LengthNeeded::Yes);
  if (frameCount && video.source.ReadStreamTimes(times)) return RecordFor(video, cell, grid, *frameCount, times);
  return JobError{MessageId::RecordNotWritten, SheetRecordPath(request_.outputPath),
                  CatalogueText(MessageId::LengthNotMeasured), {}};
}

Status GrabRecord::WriteBeside(SheetRecord record, std::string_view picture) const {
  const std::string path = SheetRecordPath(request_.outputPath);
  // Make leaves these two fields unset: a record that goes inside the picture cannot hold the hash
  // of the bytes around it.
  const PictureIdentity identity = IdentityOfPicture(picture);
  record.pictureBytes = identity.bytes;
  record.pictureSha256 = identity.sha256;
  if (const auto problem = ReplaceFileContents(path, SheetRecordJson(record)))
    return JobError{MessageId::RecordNotWritten, path, *problem, {}};
  return {};
}

SheetRecord GrabRecord::RecordFor(GrabVideo& video, const SizePair& cell, const SizePair& grid, int64_t frameCount,
                                  const StreamTimes& times) const {
  SheetRecord record;
  record.videoPath = ShownPath(request_);
  record.videoAbsolutePath = AbsoluteVideoPath(record.videoPath);
  // A video file that cannot be identified does not fail the record; its size and modification
  // time just stay unset.
  if (const std::optional<VideoIdentity> identity = IdentityOfVideoFile(record.videoPath)) {
    record.videoBytes = identity->bytes;
    record.videoModified = identity->modified;
  }
  record.container = video.source.ContainerName();
  record.codec = video.source.CodecName();
  record.colourWarning = video.source.ColourWarning();
  record.headerMissingGlyphs = headerMissingGlyphs_;
  record.width = video.fileInfo.dwWidth;
  record.height = video.fileInfo.dwHeight;
  record.rateNumerator = times.rate;
  record.rateDenominator = times.scale;
  // Rate and scale are copied even when the stream states none, so this flag tells whether to rely
  // on them.
  record.rateStated = times.timesKnown != 0;
  record.frameCount = frameCount;
  record.durationMicroseconds = MicrosecondsOf(times.duration);
  record.columns = grid.first;
  record.rows = grid.second;
  record.cellWidth = cell.first;
  record.cellHeight = cell.second;
  record.cells = cells_;
  return record;
}

}  // namespace stillreel
