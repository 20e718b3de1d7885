/*
 * Takes the profile and compatibility id from the Dolby Vision side data of a stream, and from the
 * profile decides whether its colours need a warning.
 */
#include "video/core/dolby_vision.h"

extern "C" {
#include <libavutil/dovi_meta.h>
}

namespace stillreel {

bool ReadDolbyVisionConfiguration(const AVStream* stream, DolbyVisionConfiguration& configuration) {
  if (!stream) return false;
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DOVI_CONF, &size);
  // A record shorter than the struct counts as none, so the cast reads no bytes beyond the side
  // data.
  if (!data || size < sizeof(AVDOVIDecoderConfigurationRecord)) return false;
  const auto* record = reinterpret_cast<const AVDOVIDecoderConfigurationRecord*>(data);
  configuration.profile = record->dv_profile;
  configuration.compatibility = record->dv_bl_signal_compatibility_id;
  return true;
}

const char* ColourWarningOf(const AVStream* stream) {
  DolbyVisionConfiguration configuration;
  if (ReadDolbyVisionConfiguration(stream, configuration) && configuration.profile == 5)
    return "colours are approximate: Dolby Vision profile 5";
  return "";
}

}  // namespace stillreel
