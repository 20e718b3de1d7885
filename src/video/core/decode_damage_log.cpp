#include "video/core/decode_damage_log.h"

#include <array>
#include <cstdarg>
#include <string_view>

extern "C" {
#include <libavutil/log.h>
}

namespace stillreel {
namespace {

// The lines FFmpeg's decoders log for picture data they could not read.
constexpr std::array<std::string_view, 4> kDamageLines{
    "error while decoding MB",  // H.264, every macroblock that failed
    "concealing ",              // error concealment of H.264, MPEG-2, MPEG-4 Part 2
    "ac-tex damaged",           // MPEG-1/2, MPEG-4 Part 2
    "Error at MB:",             // MPEG-4 Part 2
};

void CountingLogLine(void* object, int level, const char* format, va_list arguments) {
  if (object && level <= AV_LOG_INFO && format && IsDamageLine(format)) {
    const AVClass* kind = *static_cast<const AVClass* const*>(object);
    if (kind == avcodec_get_class()) {
      const auto* codec = static_cast<const AVCodecContext*>(object);
      if (codec->opaque) static_cast<DecodeDamageLog*>(codec->opaque)->Note();
    }
  }
  av_log_default_callback(object, level, format, arguments);
}

// The video layer also lives in the frame-server module, which is unloaded
// after its jobs: FFmpeg's libraries must not be left calling into it, so the
// callback goes back to FFmpeg's own when this copy of the code goes. Every
// attach installs the callback again, so a copy loaded after another one went
// counts too.
class CountingCallback {
 public:
  CountingCallback() = default;
  ~CountingCallback() { av_log_set_callback(&av_log_default_callback); }
  CountingCallback(const CountingCallback&) = delete;
  CountingCallback& operator=(const CountingCallback&) = delete;
  void Install() const { av_log_set_callback(&CountingLogLine); }
};

}  // namespace

bool IsDamageLine(const char* format) {
  const std::string_view line(format);
  for (std::string_view damage : kDamageLines)
    if (line.rfind(damage, 0) == 0) return true;
  return false;
}

void DecodeDamageLog::Attach(AVCodecContext& codec) {
  static const CountingCallback callback;
  callback.Install();
  codec.opaque = this;
}

}  // namespace stillreel
