/*
 * Converts between presentation times and slot indexes by whole-number division of
 * cross-multiplied fractions, so no floating-point rounding enters. SlotEnd and SlotOf undo each
 * other, one rounding down and the other up, and both defer to the table in frames when it is set.
 * Slots count from firstPts, whereas LatestStartFor and AtOrPast measure positions from
 * FileStart().
 */
#include "video/core/stream_timing.h"

#include <algorithm>

namespace stillreel {
namespace {

__extension__ typedef __int128 Wide;

constexpr AVRational kFallbackFrameRate{25, 1};
constexpr int64_t kMicrosecondsPerSecond = 1000000;

bool Usable(AVRational rate) { return rate.num > 0 && rate.den > 0; }

// C++ division truncates towards zero, so a negative inexact quotient is stepped down: -7 / 2
// gives -3, then -4. The denominator must not be zero.
Wide FloorDiv(Wide numerator, Wide denominator) {
  Wide quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

// Saturates, since a plain cast would wrap a huge time round to the other sign.
int64_t Clamp64(Wide value) {
  return static_cast<int64_t>(std::clamp<Wide>(value, INT64_MIN, INT64_MAX));
}

}  // namespace

// t0 + floor((2k + 1) * fps.den * tb.den / (2 * fps.num * tb.num))
int64_t StreamTiming::SlotEnd(int64_t k) const {
  if (frames) return frames->LastInstantOf(k);
  // At 25 fps in milliseconds from 0, slot 0 ends at 1000 / 50 = 20 and slot 1 at 60.
  Wide numerator = (Wide{2} * k + 1) * frameRate.den * timeBase.den;
  Wide denominator = Wide{2} * frameRate.num * timeBase.num;
  return Clamp64(Wide{firstPts} + FloorDiv(numerator, denominator));
}

// The smallest k with pts <= SlotEnd(k): ceil(((pts - t0) * 2 * fps.num * tb.num
// - fps.den * tb.den) / (2 * fps.den * tb.den)).
int64_t StreamTiming::SlotOf(int64_t pts) const {
  if (frames) return frames->IndexShownAt(pts);
  Wide elapsed = Wide{pts} - firstPts;
  if (elapsed <= 0) return 0;
  Wide numerator = elapsed * 2 * frameRate.num * timeBase.num - Wide{frameRate.den} * timeBase.den;
  Wide denominator = Wide{2} * frameRate.den * timeBase.den;
  // Negating before and after turns the floor into a ceiling: at 25 fps in milliseconds, 20 gives
  // 0 / 2000, slot 0, and 21 gives 50 / 2000, slot 1.
  return std::max<int64_t>(0, Clamp64(-FloorDiv(-numerator, denominator)));
}

int64_t StreamTiming::FrameInterval() const {
  Wide interval = FloorDiv(Wide{frameRate.den} * timeBase.den, Wide{frameRate.num} * timeBase.num);
  // A time base coarser than the frame rate floors to 0, which is raised to 1.
  return std::max<int64_t>(1, Clamp64(interval));
}

// floor(position in microseconds) first, so that the products stay inside
// 128 bits; the position then has whole microseconds, as every caller's has.
int64_t StreamTiming::LatestStartFor(const StreamTime& position) const {
  if (position.timeBaseDen <= 0 || timeBase.num <= 0) return firstPts;
  Wide microseconds = FloorDiv(Wide{position.ticks} * position.timeBaseNum * kMicrosecondsPerSecond,
                               position.timeBaseDen);
  // In a 1/90000 base, a third of a second is 333333 microseconds, or 29999 ticks; the added
  // microsecond reaches the frame at 30000.
  Wide ticks = FloorDiv((Wide{Clamp64(microseconds)} + 1) * timeBase.den, Wide{kMicrosecondsPerSecond} * timeBase.num);
  return std::max(firstPts, Clamp64(Wide{FileStart()} + ticks));
}

// position >= (endPts - file start) x tb, cross-multiplied.
bool StreamTiming::AtOrPast(const StreamTime& position, int64_t endPts) const {
  // Both denominators must be positive, or multiplying by them could turn the comparison round.
  if (position.timeBaseDen <= 0 || timeBase.den <= 0) return true;
  Wide left = Wide{position.ticks} * position.timeBaseNum * timeBase.den;
  Wide right = (Wide{endPts} - FileStart()) * timeBase.num * position.timeBaseDen;
  return left >= right;
}

bool IsBeforeStart(const StreamTime& position) {
  return position.timeBaseDen <= 0 || Wide{position.ticks} * position.timeBaseNum < 0;
}

bool StatesFrameRate(AVRational average, AVRational base) { return Usable(average) || Usable(base); }

AVRational ChooseFrameRate(AVRational average, AVRational base) {
  if (Usable(average)) return average;
  if (Usable(base)) return base;
  return kFallbackFrameRate;
}

}  // namespace stillreel
