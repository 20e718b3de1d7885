#include "video/core/exact_frame_reader.h"

#include <utility>

#include "video/core/frame_size_limit.h"
#include "video/core/index_lead.h"

namespace stillreel {
namespace {

// How far back the landing check steps on its first retry, in seconds; each
// retry doubles the step. After kMaxSeekRetries the decode starts from the top.
constexpr int64_t kFirstBackoffSeconds = 1;
constexpr int kMaxSeekRetries = 6;
// Without a seek index, decoding on is preferred to seeking for targets up to
// this far ahead.
constexpr int64_t kDecodeOnSecondsWithoutIndex = 4;

}  // namespace

ExactFrameReader::ExactFrameReader(VideoDecoder& decoder, const StreamTiming& timing,
                                   std::optional<int64_t> frameCount)
    : decoder_(decoder), timing_(timing), frameCount_(frameCount) {
  if (decoder_.Stream() && !decoder_.Timeline()) indexLead_ = IndexLead(*decoder_.Stream(), timing_);
}

// A frame out after the target proves that index k lies inside the stream.
// Only when the decode ran out first can k be past the end; the count then
// decides, and without it the fetch asks for it. Measuring the count leaves
// held_'s data alone, so the fetch asked again answers from it.
IndexFetch ExactFrameReader::Fetch(int64_t k) {
  const bool awaited = awaitingCount_ == k && frameCount_;
  awaitingCount_.reset();
  if (k < 0 || PastTheEnd(k) || !decoder_.HasCodec()) return {};
  if (awaited) return {held_.frame.get()};
  if (!ReachTarget(timing_.SlotEnd(k))) return {};
  if (pending_.valid) return {held_.frame.get()};
  if (!frameCount_) {
    awaitingCount_ = k;
    return {nullptr, true};
  }
  return {PastTheEnd(k) ? nullptr : held_.frame.get()};
}

const AVFrame* ExactFrameReader::FetchShownAt(const StreamTime& position) {
  awaitingCount_.reset();
  if (IsBeforeStart(position) || !decoder_.HasCodec()) return nullptr;
  if (!ReachTarget(timing_.LatestStartFor(position))) return nullptr;
  // Only when the decode ran out is held_ the last frame; the instant may then
  // lie past its end.
  if (!pending_.valid && timing_.AtOrPast(position, EndOfHeld())) return nullptr;
  return held_.frame.get();
}

// pending_ is the frame decoded after held_, or nothing once the decode ran out.
std::optional<int64_t> ExactFrameReader::ShownFrameIndex() const {
  const int64_t k = FirstSlotOfShownFrame();
  if (pending_.valid && pending_.pts <= timing_.SlotEnd(k)) return std::nullopt;
  return k;
}

// Leaves held_ on the last frame at or before the target; false when there is none.
// Pictures shown before the target that nothing refers to are dropped
// unseen; when the frame that plan aimed at did not come out as planned, the
// target is reached again with every picture decoded. A decode that the
// pixel limit ended proves nothing of the frames it did not give: the target
// may be one of them.
bool ExactFrameReader::ReachTarget(int64_t target) {
  bool reached = ReachTarget(target, DropUnshown::Yes);
  const bool planHeld = decoder_.DropPlanHeld();
  decoder_.EndDropPlan();
  if (!planHeld) {
    held_.valid = pending_.valid = false;
    reached = ReachTarget(target, DropUnshown::No);
  }
  return reached && (pending_.valid || !IsOversizedFrameProblem(decoder_.LastError()));
}

bool ExactFrameReader::ReachTarget(int64_t target, DropUnshown drop) {
  drop_ = drop;
  if (CanDecodeOnTo(target)) PlanDrops(target);
  else if (!Land(target)) return false;
  return DecodeOnTo(target);
}

void ExactFrameReader::PlanDrops(int64_t target) {
  if (drop_ == DropUnshown::Yes) decoder_.DropUnshownBefore(target);
}

// Where the held frame stops being shown: its packet's duration after its
// start, or one frame interval when the packet states none.
int64_t ExactFrameReader::EndOfHeld() const {
  const int64_t duration = held_.frame->pkt_duration;
  return held_.pts + (duration > 0 ? duration : timing_.FrameInterval());
}

bool ExactFrameReader::CanDecodeOnTo(int64_t target) const {
  if (!held_.valid || held_.pts > target) return false;
  if (!pending_.valid || pending_.pts > target) return true;  // held_ is already the answer
  return !KeyframeLiesAhead(target);
}

// True when a seek would skip decoding: the keyframe before the target lies
// beyond the frame held now.
bool ExactFrameReader::KeyframeLiesAhead(int64_t target) const {
  if (const StreamTimeline* timeline = decoder_.Timeline()) {
    const StreamTimeline::Keyframe* key = timeline->KeyframeAtOrBefore(target);
    return key && key->time > held_.pts;
  }
  AVStream* stream = decoder_.Stream();
  if (avformat_index_get_entries_count(stream) <= 0) {
    int64_t limit = av_rescale_q(kDecodeOnSecondsWithoutIndex, AVRational{1, 1}, timing_.timeBase);
    return target - held_.pts > limit;
  }
  const AVIndexEntry* key =
      avformat_index_get_entry_from_timestamp(stream, target - indexLead_, AVSEEK_FLAG_BACKWARD);
  return key && key->timestamp + indexLead_ > held_.pts;
}

bool ExactFrameReader::Land(int64_t target) {
  int64_t seekTo = target;
  int64_t backoff = av_rescale_q(kFirstBackoffSeconds, AVRational{1, 1}, timing_.timeBase);
  for (int attempt = 0; attempt <= kMaxSeekRetries && seekTo > timing_.firstPts; ++attempt) {
    held_.valid = pending_.valid = false;
    if (!decoder_.SeekBefore(seekTo)) break;
    PlanDrops(target);
    if (LandCleanlyOn(target)) return true;
    seekTo -= backoff;
    backoff *= 2;
  }
  // From the top, frames are taken as a sequential decode gives them, damaged or not.
  held_.valid = pending_.valid = false;
  if (!decoder_.Rewind()) return false;
  PlanDrops(target);
  return TakeFirstFrame(target);
}

// A container's keyframe is not always a point the decoder can start from:
// muxers mark P-frames, or I-frames that are no IDR and carry no recovery
// point, and the frames decoded from there lean on pictures the seek skipped.
// FFmpeg's decoders then hand out grey or green garbage that often carries no
// damage flag, but they mark only a true entry point as a keyframe. A
// keyframe whose parameter sets came earlier in the file decodes as garbage
// that is marked a keyframe and flagged nowhere but in the decoder's log. So a
// landing counts only when the first frame out is an entry point, nothing up
// to the target is flagged damaged and the decoder logged no damage since the
// seek. Frames shown before the keyframe are decoded before it comes out and
// log only the references they miss, which are no damage lines; damage in
// frames past the target that is logged in time only moves the landing back.
bool ExactFrameReader::LandCleanlyOn(int64_t target) {
  const int64_t damageBefore = decoder_.DamageCount();
  if (!TakeFirstFrame(target) || !IsEntryPoint(*pending_.frame)) return false;
  while (pending_.valid && pending_.pts <= target) {
    if (IsDamaged(*pending_.frame)) return false;
    std::swap(held_, pending_);
    ReadPending();
  }
  return decoder_.DamageCount() == damageBefore;
}

// Reads the first frame after a seek; true when it is at or before the target.
bool ExactFrameReader::TakeFirstFrame(int64_t target) {
  ReadPending();
  return pending_.valid && pending_.pts != AV_NOPTS_VALUE && pending_.pts <= target;
}

void ExactFrameReader::ReadPending() {
  av_frame_unref(pending_.frame.get());
  pending_.valid = decoder_.Next(*pending_.frame, pending_.pts) == DecodeStatus::Frame;
}

// Moves on while the next frame is still at or before the target.
bool ExactFrameReader::DecodeOnTo(int64_t target) {
  while (pending_.valid && pending_.pts <= target) {
    std::swap(held_, pending_);
    ReadPending();
  }
  return held_.valid;
}

}  // namespace stillreel
