/*
 * Turns the text of an extension option into a list of names, and tests file names against such a
 * list. Parsing uses the same test as the folder walk, so two spellings that match the same files
 * count as one name. The caller's list is copied, so a refused value leaves it as it was.
 */
#include "startup/batch/batch_extensions.h"

#include <algorithm>

#include "common/standalone.h"
#include "common/video_extensions.h"

namespace stillreel {
namespace {

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '~';
}

// One name of the list, without its dot; nothing when it is not a name.
std::optional<std::string> ExtensionName(std::string_view item) {
  if (item.starts_with('.')) item.remove_prefix(1);
  if (item.empty() || !std::all_of(item.begin(), item.end(), IsNameCharacter)) return std::nullopt;
  return std::string(item);
}

}  // namespace

std::vector<std::string> DefaultWalkExtensions() {
  return std::vector<std::string>(kVideoExtensions.begin(), kVideoExtensions.end());
}

std::optional<std::vector<std::string>> WithExtensionOption(const std::vector<std::string>& current,
                                                            std::string_view value) {
  const bool adding = value.starts_with('+');
  if (adding) value.remove_prefix(1);
  std::vector<std::string> extensions = adding ? current : std::vector<std::string>();
  // Each turn reads up to the next comma, or to the end, where min brings npos down to the size.
  // "mkv,,mp4", "mkv," and a lone "+" each give an empty item, which refuses the whole value.
  for (size_t from = 0;;) {
    const size_t comma = std::min(value.find(',', from), value.size());
    const std::optional<std::string> name = ExtensionName(value.substr(from, comma - from));
    if (!name) return std::nullopt;
    // The "x." makes a file name of the bare extension, as HasExtensionIn expects; "mkv,MKV" keeps
    // only "mkv".
    if (!HasExtensionIn("x." + *name, extensions)) extensions.push_back(*name);
    if (comma == value.size()) return extensions;
    from = comma + 1;
  }
}

bool HasExtensionIn(std::string_view fileName, const std::vector<std::string>& extensions) {
  const std::string_view extension = LastExtension(fileName);
  return !extension.empty() && std::any_of(extensions.begin(), extensions.end(), [extension](const std::string& known) {
    return EqualsIgnoringCase(extension, known);
  });
}

}  // namespace stillreel
