#pragma once
// Damage a decoder reports only in its log: FFmpeg's H.264 decoder, started
// at a keyframe whose parameter sets or references the file gave earlier,
// hands out a keyframe of green and grey garbage that carries no damage flag,
// but logs "error while decoding MB" for every macroblock it could not read.
// A DecodeDamageLog counts such lines of the decoders it is attached to,
// including those of their frame threads (which log through copies of the
// codec context that keep its opaque pointer).
#include <atomic>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace stillreel {

class DecodeDamageLog {
 public:
  // Makes the codec context's damage lines count here; before avcodec_open2.
  // The log must outlive the codec context.
  void Attach(AVCodecContext& codec);
  int64_t Count() const { return count_.load(std::memory_order_acquire); }
  void Note() { count_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  std::atomic<int64_t> count_{0};
};

// True for a decoder's log line that says a picture came out damaged (a
// macroblock or slice it could not read), as opposed to the references a
// picture shown before a seek's keyframe misses.
bool IsDamageLine(const char* format);

}  // namespace stillreel
