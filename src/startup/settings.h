#pragma once
// The job defaults from the settings file beside the program: program folder,
// program base name, ".ini"; section "Setting". The file is read, never written.
#include <string>

#include "common/job_settings.h"

namespace stillreel {

inline constexpr const char* kSettingsSection = "Setting";

// AddBackslash(ProgramFolder()) + ProgramBaseName() + ".ini".
std::string SettingsFilePath();

// Position, ScreenSize, Thumbnails, Quality and AVSInput as the file at path
// gives them (its absence included); the other fields of job are untouched.
void LoadSettingsFrom(const std::string& path, JobSettings& job);

// LoadSettingsFrom(SettingsFilePath(), CurrentJob()).
void LoadSettings();

}  // namespace stillreel
