#pragma once
// The file-name extensions a batch run's folder walk takes: the program's one
// list of video extensions (common/video_extensions.h), or what --ext makes
// of it. A file named as a PATH is taken whatever its name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stillreel {

// kVideoExtensions, in its order.
std::vector<std::string> DefaultWalkExtensions();

// --ext LIST over the list so far: "+a,b" adds a and b to it, "a,b" replaces
// it. Each name is written without its dot, or with one in front (".mkv"),
// in letters, digits, "_", "-" and "~"; a name already there is not added
// twice. Nothing when the value is no such list.
std::optional<std::vector<std::string>> WithExtensionOption(const std::vector<std::string>& current,
                                                            std::string_view value);

// True when the name's last extension is one of extensions, in any case.
bool HasExtensionIn(std::string_view fileName, const std::vector<std::string>& extensions);

}  // namespace stillreel
