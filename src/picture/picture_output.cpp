/*
 * Sends finished picture bytes to standard output or a replaced file, handing back either one's
 * failure text.
 */
#include "picture/picture_output.h"

#include "picture/replace_file.h"
#include "picture/standard_output.h"

namespace stillreel {

std::optional<std::string> PutPictureBytes(const std::string& path, std::string_view bytes) {
  if (IsStandardOutput(path)) return WriteStandardOutput(bytes);
  return ReplaceFileContents(path, bytes);
}

}  // namespace stillreel
