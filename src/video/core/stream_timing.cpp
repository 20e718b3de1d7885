#include "video/core/stream_timing.h"

#include <algorithm>

namespace stillreel {
namespace {

__extension__ typedef __int128 Wide;

constexpr AVRational kFallbackFrameRate{25, 1};

bool Usable(AVRational rate) { return rate.num > 0 && rate.den > 0; }

Wide FloorDiv(Wide numerator, Wide denominator) {
  Wide quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

int64_t Clamp64(Wide value) {
  return static_cast<int64_t>(std::clamp<Wide>(value, INT64_MIN, INT64_MAX));
}

}  // namespace

// t0 + floor((2k + 1) * fps.den * tb.den / (2 * fps.num * tb.num))
int64_t StreamTiming::SlotEnd(int64_t k) const {
  Wide numerator = (Wide{2} * k + 1) * frameRate.den * timeBase.den;
  Wide denominator = Wide{2} * frameRate.num * timeBase.num;
  return Clamp64(Wide{firstPts} + FloorDiv(numerator, denominator));
}

// The smallest k with pts <= SlotEnd(k): ceil(((pts - t0) * 2 * fps.num * tb.num
// - fps.den * tb.den) / (2 * fps.den * tb.den)).
int64_t StreamTiming::SlotOf(int64_t pts) const {
  Wide elapsed = Wide{pts} - firstPts;
  if (elapsed <= 0) return 0;
  Wide numerator = elapsed * 2 * frameRate.num * timeBase.num - Wide{frameRate.den} * timeBase.den;
  Wide denominator = Wide{2} * frameRate.den * timeBase.den;
  return std::max<int64_t>(0, Clamp64(-FloorDiv(-numerator, denominator)));
}

int64_t StreamTiming::FrameInterval() const {
  Wide interval = FloorDiv(Wide{frameRate.den} * timeBase.den, Wide{frameRate.num} * timeBase.num);
  return std::max<int64_t>(1, Clamp64(interval));
}

AVRational ChooseFrameRate(AVRational average, AVRational base) {
  if (Usable(average)) return average;
  if (Usable(base)) return base;
  return kFallbackFrameRate;
}

}  // namespace stillreel
