#pragma once
// Writing the settings file, for the window's preferences: the file in force
// when it lies beside the program (a portable copy) or is the user's own,
// else the user's own file, made on first save; never the installed defaults.
// Every key is written, in the section "Setting"; the file's other lines
// (comments, other sections, unknown keys) stay as they were. The new file
// replaces the old one at once (written beside it and renamed over it), so a
// reader never meets half a file; a link is followed, not replaced.
#include <string>

#include "common/job_settings.h"

namespace stillreel {

// Where the preferences are saved: SettingsFilePath() when that is the file
// beside the program or the user's own, else the user's own file's path ("" when
// there is no user configuration folder either).
std::string SettingsFileToWrite(const std::string& programFolder, const std::string& baseName);

// The file's text with every key of job's settings set: Position, ScreenSize,
// Thumbnails, Quality, Format, AVSInput, Record, PictureFolder, SkipBlank and Pick. A value that the
// reader would trim or unquote is written between double quotes.
std::string SettingsTextWith(const std::string& oldText, const JobSettings& job);

// Writes the settings to path (making its folder, private to the user, when
// missing). "" on success, else the reason it could not be written.
std::string WriteSettingsFile(const std::string& path, const JobSettings& job);

}  // namespace stillreel
