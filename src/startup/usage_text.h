#pragma once
// The command-line summary printed by --help and by a headless run that names no video.
#include <string>

namespace stillreel {

std::string UsageText();

}  // namespace stillreel
