#include "video/core/decode_damage_log.h"

#include "video/core/log_watch.h"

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

void CountDamageLine(void* object, int level, const char* format, va_list) {
  if (!object || level > AV_LOG_INFO || !format || !IsDamageLine(format)) return;
  const AVClass* kind = *static_cast<const AVClass* const*>(object);
  if (kind != avcodec_get_class()) return;
  const auto* codec = static_cast<const AVCodecContext*>(object);
  if (codec->opaque) static_cast<DecodeDamageLog*>(codec->opaque)->Note();
}

}  // namespace

bool IsDamageLine(const char* format) {
  const std::string_view line(format);
  for (std::string_view damage : kDamageLines)
    if (line.rfind(damage, 0) == 0) return true;
  return false;
}

void DecodeDamageLog::Attach(AVCodecContext& codec) {
  WatchLog(&CountDamageLine);
  codec.opaque = this;
}

}  // namespace stillreel
