#pragma once
// The job defaults from a settings file named after the program (its base name
// plus ".ini"; section "Setting"), looked for in three places in turn; the
// first one found is read whole and the others are not looked at. Only the
// window's preferences write a settings file (startup/settings_writer.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/job_settings.h"

namespace stillreel {

inline constexpr const char* kSettingsSection = "Setting";

// The places looked in, in order: beside the program (a build or a portable
// copy); $XDG_CONFIG_HOME/stillreel/ (when unset, empty or not absolute,
// $HOME/.config/stillreel/); the installed defaults in
// <programFolder>/../share/stillreel/. Each is "<folder>/<baseName>.ini".
std::vector<std::string> SettingsSearchPaths(const std::string& programFolder, const std::string& baseName);

// The first of SettingsSearchPaths that is an existing file; "" when none is.
std::string FindSettingsFile(const std::string& programFolder, const std::string& baseName);

// FindSettingsFile(ProgramFolder(), ProgramBaseName()).
std::string SettingsFilePath();

// Position, ScreenSize, Thumbnails, Quality, Format, AVSInput, Record, PictureFolder,
// SkipBlank and Pick as the file at path gives them (its absence included);
// the other fields of job are untouched.
void LoadSettingsFrom(const std::string& path, JobSettings& job);

// The value of Pick (and of the batch's --pick): 0 for "even", 1 for
// "shots", in any case, blanks around allowed; nothing for any other text.
std::optional<int32_t> PickShotsValue(std::string_view text);

// LoadSettingsFrom(SettingsFilePath(), CurrentJob()).
void LoadSettings();

}  // namespace stillreel
