/*
 * Cuts a text at its first two "x"s, so "4x3x9" gives 4 and 3 and the 9 is ignored.
 */
#include "sheet/size_text.h"

#include "common/numbers.h"

namespace stillreel {

SizePair SplitSizeText(std::string_view text) {
  SizePair pair;
  const size_t cut = text.find('x');
  // Without an "x", cut is npos and the whole text is piece 1.
  ConvertToInt32(text.substr(0, cut), pair.first);
  if (cut != std::string_view::npos) {
    std::string_view rest = text.substr(cut + 1);
    ConvertToInt32(rest.substr(0, rest.find('x')), pair.second);
  }
  return pair;
}

}  // namespace stillreel
