#pragma once
// What a stream's Dolby Vision configuration record (the MP4 dvcC/dvvC box,
// the Matroska block addition mapping) says about how its pictures can be
// shown. Profile 5 has no base layer that plain HEVC decoding shows right:
// its colours need the Dolby Vision reshaping, which the filters here do not
// have, so the frames come out only approximately. Profile 8.4 carries an HLG
// base layer and shows as HLG.
extern "C" {
#include <libavformat/avformat.h>
}

namespace stillreel {

struct DolbyVisionConfiguration {
  int profile = 0;
  int compatibility = 0;  // the base layer's signal compatibility id
};

// The stream's record; nothing when it has none (or a null stream).
bool ReadDolbyVisionConfiguration(const AVStream* stream, DolbyVisionConfiguration& configuration);

// The warning for the stream's pictures, or "" when they show right:
// "colours are approximate: Dolby Vision profile 5".
const char* ColourWarningOf(const AVStream* stream);

}  // namespace stillreel
