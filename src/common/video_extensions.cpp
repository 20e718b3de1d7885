#include "common/video_extensions.h"

#include <algorithm>

#include "common/standalone.h"

namespace stillreel {

bool HasVideoExtension(std::string_view fileName) {
  const size_t slash = fileName.rfind('/');
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  const size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = fileName.substr(dot + 1);
  return std::any_of(kVideoExtensions.begin(), kVideoExtensions.end(),
                     [extension](std::string_view known) { return EqualsIgnoringCase(extension, known); });
}

}  // namespace stillreel
