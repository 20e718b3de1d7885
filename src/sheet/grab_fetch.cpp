#include "sheet/grab_fetch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/time_format.h"
#include "sheet/grid_positions.h"
#include "sheet/sheet_texts.h"
#include "sheet/uneven_slots.h"

namespace stillreel {

std::vector<int64_t> GridFrameIndexes(int32_t length, int64_t divisor, int64_t count) {
  std::vector<int64_t> indexes;
  for (int64_t i = 1; i <= count; ++i) indexes.push_back(GridFramePosition(length, divisor, i).frameIndex);
  return indexes;
}

Result<const uint8_t*> FrameFetcher::Still() {
  const int64_t slot = ByTime() ? request_.cellTimesMicroseconds.front()
                                : int64_t{request_.position} * kMicrosecondsPerSecond;
  Result<const uint8_t*> frame =
      ByTime() ? AtRecordedTime(slot) : video_.source.FetchFrameShownAt(StreamTime{request_.position, 1, 1});
  if (frame) {
    record_.NoteCell(video_.source, slot);
    return frame;
  }
  if (!frame.Error().reason.empty()) return frame;
  return StillOutsideTheVideo(slot).value_or(frame.Error());
}

// A fetch outside the video fails without a reason of the decoder's; one
// that gives a reason keeps it, as the length measured from a file whose
// later frames cannot be decoded ends at them. The length is measured only
// now, as a still needs it for nothing else, and only when the stream's
// times are its own.
std::optional<JobError> FrameFetcher::StillOutsideTheVideo(int64_t microseconds) {
  StreamTimes times;
  if (!video_.source.ReadStreamTimes(times) || !times.timesKnown) return std::nullopt;
  const std::optional<int64_t> length = TimeInUnits(times.duration, kMicrosecondsPerSecond);
  const int64_t end = length.value_or(0) + TimeInUnits(times.firstFrame, kMicrosecondsPerSecond).value_or(0);
  if (!length || (microseconds >= 0 && microseconds < end)) return std::nullopt;
  constexpr int64_t kMicrosecondsPerMillisecond = 1000;
  const bool wholeSeconds = microseconds % kMicrosecondsPerSecond == 0;
  const std::vector<std::string> values{FormatMilliseconds(*length / kMicrosecondsPerMillisecond, true),
                                        FormatMilliseconds(microseconds / kMicrosecondsPerMillisecond, !wholeSeconds)};
  const std::string& video = ShownPath(request_);
  return JobError{MessageId::FrameFailure, video, FillText(MessageId::StillOutsideVideo, video, "", values), {}};
}

Status FrameFetcher::PlanGrid(int64_t divisor, int64_t count) {
  FrameSource& source = video_.source;
  if (ByShots()) {
    if (Status measured = MeasureLength(video_); !measured) return measured;
    // The scan's count and the exact one differ only where a file's end
    // decodes differently from one decode to the next: no cell asks past the
    // last frame.
    const int64_t last = std::max<int64_t>(0, int64_t{video_.fileInfo.dwLength} - 1);
    std::vector<int64_t> indexes;
    for (ShotCell& cell : shots_) indexes.push_back(cell.frameIndex = std::min(cell.frameIndex, last));
    source.PlanFrames(indexes);
    return {};
  }
  if (!ByTime() && (unevenSpan_ = UnevenSpanMicroseconds(source))) {
    if (Status measured = MeasureLength(video_); !measured) return measured;
    source.PlanFrames(UnevenFrameIndexes(source, *unevenSpan_, divisor, count));
    return {};
  }
  const int64_t stated = ByTime() ? 0 : source.StatedStreamLength();
  if (stated > 0) source.PlanFrames(GridFrameIndexes(static_cast<int32_t>(stated), divisor, count));
  if (Status measured = MeasureLength(video_); !measured) return measured;
  if (!ByTime() && stated != video_.fileInfo.dwLength)
    source.PlanFrames(GridFrameIndexes(video_.fileInfo.dwLength, divisor, count));
  return {};
}

Result<const uint8_t*> FrameFetcher::Cell(int64_t divisor, int64_t i) {
  if (ByTime()) {
    const int64_t time = request_.cellTimesMicroseconds[static_cast<size_t>(i - 1)];
    Result<const uint8_t*> frame = AtRecordedTime(time);
    if (frame) record_.NoteCell(video_.source, time);
    return frame;
  }
  if (ByShots()) {
    const ShotCell& cell = shots_[static_cast<size_t>(i - 1)];
    Result<const uint8_t*> frame = AtIndex(cell.frameIndex);
    if (frame) record_.NoteShotCell(video_.source, cell);
    return frame;
  }
  if (unevenSpan_) return AtUnevenSlot(divisor, i);
  const int32_t length = video_.fileInfo.dwLength;
  Result<const uint8_t*> frame = AtIndex(GridFramePosition(length, divisor, i).frameIndex);
  if (frame)
    record_.NoteCell(video_.source, SlotMicroseconds(static_cast<double>(length) / static_cast<double>(divisor) *
                                                      static_cast<double>(i)));
  return frame;
}

Result<const uint8_t*> FrameFetcher::AtUnevenSlot(int64_t divisor, int64_t i) {
  const int64_t slot = UnevenSlotMicroseconds(*unevenSpan_, divisor, i);
  const std::optional<int64_t> index = FrameNearest(video_.source, slot);
  Result<const uint8_t*> frame =
      index ? AtIndex(*index) : JobError{MessageId::FrameFailure, ShownPath(request_), "", {}};
  if (frame) record_.NoteCell(video_.source, FirstFrameMicroseconds() + slot);
  return frame;
}

Result<const uint8_t*> FrameFetcher::AtIndex(int64_t index) {
  if (index < 0 || index > std::numeric_limits<int32_t>::max())
    return JobError{MessageId::FrameFailure, ShownPath(request_), "", {}};
  return video_.source.FetchFrame(index);
}

// The frame a record's time stands for in this file: the one on screen half
// a frame interval after it, as frame k is the one on screen at
// (k + 1/2) / fps. Another file's timestamps of the same frame differ by
// their rounding (Matroska's are whole milliseconds: 834 where MP4 has
// 834.166 at 29.97 fps), and the half interval takes either to the same frame.
// Where frames are not evenly spaced, a recorded time is its frame's own
// (rounded to the millisecond, after the file's start): the frame nearest it.
Result<const uint8_t*> FrameFetcher::AtRecordedTime(int64_t microseconds) {
  const int64_t sinceFirstFrame = microseconds - FirstFrameMicroseconds();
  if (std::optional<int64_t> span = UnevenSpanMicroseconds(video_.source);
      span && sinceFirstFrame >= 0 && sinceFirstFrame < *span)
    if (std::optional<int64_t> index = FrameNearest(video_.source, sinceFirstFrame)) return AtIndex(*index);
  const AviFileInfo& info = video_.fileInfo;
  const int64_t halfInterval =
      info.dwRate > 0 ? int64_t{info.dwScale} * kMicrosecondsPerSecond / (2 * int64_t{info.dwRate}) : 0;
  return video_.source.FetchFrameShownAt(
      StreamTime{microseconds + halfInterval, 1, static_cast<int32_t>(kMicrosecondsPerSecond)});
}

// The time of frame x (not rounded to a whole frame) at the exact rate, after
// the file's start as every time shown is: the slots lie within the video.
int64_t FrameFetcher::SlotMicroseconds(double x) {
  const AviFileInfo& info = video_.fileInfo;
  if (info.dwRate <= 0) return 0;
  return FirstFrameMicroseconds() +
         std::llround(x * info.dwScale / info.dwRate * static_cast<double>(kMicrosecondsPerSecond));
}

// Where the first frame starts after the file's start, read once.
int64_t FrameFetcher::FirstFrameMicroseconds() {
  if (!firstFrameMicroseconds_) {
    StreamTimes times;
    firstFrameMicroseconds_ = video_.source.ReadStreamTimes(times)
                                  ? TimeInUnits(times.firstFrame, kMicrosecondsPerSecond).value_or(0)
                                  : 0;
  }
  return *firstFrameMicroseconds_;
}

}  // namespace stillreel
