/*
 * Estimates the index's lead from its first entry alone, and gives 0 when there is nothing to
 * compare.
 */
#include "video/core/index_lead.h"

#include <algorithm>

namespace stillreel {

int64_t IndexLead(AVStream& stream, const StreamTiming& timing) {
  const int delay = stream.codecpar ? stream.codecpar->video_delay : 0;
  if (delay <= 0 || avformat_index_get_entries_count(&stream) <= 0) return 0;
  const AVIndexEntry* first = avformat_index_get_entry(&stream, 0);
  if (!first || first->timestamp == AV_NOPTS_VALUE || first->timestamp >= timing.firstPts) return 0;
  // With delay 2 and interval 512, a gap of 5000 gives 1024.
  return std::min(timing.firstPts - first->timestamp, int64_t{delay} * timing.FrameInterval());
}

}  // namespace stillreel
