/*
 * Takes the last extension off a file name and looks it up, ignoring case, in the lists of the
 * header.
 */
#include "common/video_extensions.h"

#include <algorithm>

#include "common/standalone.h"

namespace stillreel {
namespace {

template <typename List>
bool ListHolds(const List& list, std::string_view extension) {
  return !extension.empty() && std::any_of(list.begin(), list.end(), [extension](std::string_view known) {
    return EqualsIgnoringCase(extension, known);
  });
}

}  // namespace

std::string_view LastExtension(std::string_view fileName) {
  const size_t slash = fileName.rfind('/');
  // The folders go first, so that the dot in "a.b/clip" is not taken for the start of an
  // extension.
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  const size_t dot = fileName.rfind('.');
  // A dot at position 0 marks a hidden name, not an extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  return fileName.substr(dot + 1);
}

bool HasVideoExtension(std::string_view fileName) { return ListHolds(kVideoExtensions, LastExtension(fileName)); }

bool HasAudioOrVideoExtension(std::string_view fileName) {
  return ListHolds(kAudioOrVideoExtensions, LastExtension(fileName));
}

}  // namespace stillreel
