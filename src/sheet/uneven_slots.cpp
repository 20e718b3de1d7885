/*
 * Turns a video's span into evenly spaced slot times and each time into the index of the frame
 * nearest it, asking the frame source for both span and frames.
 */
#include "sheet/uneven_slots.h"

#include "sheet/grab_record.h"
#include "sheet/sheet_texts.h"

namespace stillreel {

std::optional<int64_t> UnevenSpanMicroseconds(FrameSource& source) {
  // Time 0 serves as a probe: no frame index for it means evenly spaced frames, and the stream
  // times are not read.
  if (!source.NearestFrameIndex(StreamTime{0, 1, 1})) return std::nullopt;
  StreamTimes times;
  if (!source.ReadStreamTimes(times)) return std::nullopt;
  return TimeInUnits(times.duration, kMicrosecondsPerSecond);
}

int64_t UnevenSlotMicroseconds(int64_t spanMicroseconds, int64_t divisor, int64_t i) {
  if (divisor <= 0) return 0;
  // The product can exceed 64 bits, so it is taken in 128.
  __extension__ const __int128 scaled = static_cast<__int128>(spanMicroseconds) * i;
  // Adding half the divisor rounds halves up: span 10, divisor 4, slot 1 gives (20 + 4) / 8 = 3.
  return static_cast<int64_t>((2 * scaled + divisor) / (2 * divisor));
}

std::optional<int64_t> FrameNearest(FrameSource& source, int64_t microseconds) {
  return source.NearestFrameIndex(StreamTime{microseconds, 1, static_cast<int32_t>(kMicrosecondsPerSecond)});
}

std::vector<int64_t> UnevenFrameIndexes(FrameSource& source, int64_t spanMicroseconds, int64_t divisor,
                                        int64_t count) {
  std::vector<int64_t> indexes;
  for (int64_t i = 1; i <= count; ++i)
    indexes.push_back(FrameNearest(source, UnevenSlotMicroseconds(spanMicroseconds, divisor, i)).value_or(0));
  return indexes;
}

}  // namespace stillreel
