/*
 * Derives an exact frame rate from the timestamps of a stream's index, giving nothing as soon as
 * one check fails.
 */
#include "video/core/even_spacing.h"

namespace stillreel {

std::optional<AVRational> EvenSpacingRate(AVStream& stream) {
  const int entries = avformat_index_get_entries_count(&stream);
  // A partial index could hide uneven steps between the frames it leaves out.
  if (entries < 2 || stream.nb_frames != entries) return std::nullopt;
  if (stream.time_base.num <= 0 || stream.time_base.den <= 0) return std::nullopt;
  const int64_t step = avformat_index_get_entry(&stream, 1)->timestamp - avformat_index_get_entry(&stream, 0)->timestamp;
  if (step <= 0) return std::nullopt;
  for (int i = 2; i < entries; ++i)
    if (avformat_index_get_entry(&stream, i)->timestamp - avformat_index_get_entry(&stream, i - 1)->timestamp != step)
      return std::nullopt;
  // With time base 1/12288 and step 512 this gives 24/1; a rate av_reduce can only approximate is
  // refused.
  AVRational rate{0, 1};
  // One frame per step ticks of num/den seconds: den / (step * num) frames a second.
  if (av_reduce(&rate.num, &rate.den, stream.time_base.den, step * int64_t{stream.time_base.num}, INT32_MAX) == 0)
    return std::nullopt;
  return rate;
}

}  // namespace stillreel
