#pragma once
// The grid and size texts, "CxR" and "WxH": split at every lower-case "x"
// (an upper-case "X" does not split), piece 1 and piece 2 read as whole
// numbers; a missing piece, or one that is not a number, gives 0.
#include <cstdint>
#include <string_view>

namespace stillreel {

struct SizePair {
  int32_t first = 0;
  int32_t second = 0;
};

SizePair SplitSizeText(std::string_view text);

}  // namespace stillreel
