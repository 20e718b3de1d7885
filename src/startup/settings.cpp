#include "startup/settings.h"

#include <cstdlib>
#include <iostream>

#include "common/numbers.h"
#include "common/path_helpers.h"
#include "common/standalone.h"
#include "common/picture_format.h"
#include "common/value_rule.h"
#include "startup/ini_file.h"

namespace stillreel {
namespace {

constexpr const char* kDefaultThumbnails = "1x1";
constexpr const char* kSettingsFolderName = "stillreel";
constexpr const char* kInstalledDefaultsBelowPrefix = "share/stillreel";
constexpr uint8_t kDefaultQuality = 85;

std::string Lookup(const std::string& file, const char* key) {
  return ReadIniValue(kSettingsSection, key, file, "");
}

// A value present but not of its form leaves the field as it was, and a line
// on standard error names the key and the value.
bool Acceptable(const std::string& path, const char* key, const std::string& value, ValueForm form) {
  const std::optional<std::string> problem = ValueProblem(value, form);
  if (problem)
    std::cerr << "stillreel: settings file " << path << ": " << key << "=" << value << " is not used (" << *problem
              << "; expected " << ExpectedForm(form) << ")\n";
  return !problem;
}

// A numeric key: missing or empty gives its default; a value that does not
// convert keeps what the field held.
template <typename Field>
void ReadNumber(const std::string& path, const char* key, ValueForm form, Field fallback, Field& field) {
  const std::string value = FileExists(path) ? Lookup(path, key) : "";
  if (value.empty()) {
    field = fallback;
    return;
  }
  if (Acceptable(path, key, value, form)) field = static_cast<Field>(*ParseRoundedNumber(value));
}

// A grid or size key: missing or empty gives its default.
void ReadPair(const std::string& path, const char* key, ValueForm form, const char* fallback, std::string& field) {
  const std::string value = FileExists(path) ? Lookup(path, key) : "";
  if (value.empty()) {
    field = fallback;
    return;
  }
  if (Acceptable(path, key, value, form)) field = value;
}

// Pick: missing or empty gives even spacing; another word keeps the field.
void ReadPick(const std::string& path, int32_t& field) {
  const std::string value = FileExists(path) ? Lookup(path, "Pick") : "";
  if (value.empty()) {
    field = 0;
    return;
  }
  if (const std::optional<int32_t> pick = PickShotsValue(value)) field = *pick;
  else std::cerr << "stillreel: settings file " << path << ": Pick=" << value << " is not used (expected even or shots)\n";
}

// The picture format by name: missing or empty gives JPEG; a name that is
// none of them keeps what the field held.
void ReadFormat(const std::string& path, std::string& field) {
  const std::string value = FileExists(path) ? Lookup(path, "Format") : "";
  if (value.empty()) {
    field = kDefaultPictureFormat;
    return;
  }
  if (Acceptable(path, "Format", value, ValueForm::PictureFormat)) field = *PictureFormatNamed(value);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The user's configuration folder; a relative $XDG_CONFIG_HOME does not count.
// "" when neither it nor $HOME gives one.
std::string UserConfigFolder() {
  const std::string configHome = Environment("XDG_CONFIG_HOME");
  if (!configHome.empty() && configHome.front() == kPathSeparator) return configHome;
  const std::string home = Environment("HOME");
  return home.empty() ? std::string{} : AddBackslash(home) + ".config";
}

}  // namespace

std::vector<std::string> SettingsSearchPaths(const std::string& programFolder, const std::string& baseName) {
  const std::string fileName = baseName + ".ini";
  std::vector<std::string> paths{AddBackslash(programFolder) + fileName};
  const std::string config = UserConfigFolder();
  if (!config.empty()) paths.push_back(AddBackslash(config) + kSettingsFolderName + "/" + fileName);
  // The prefix is the program folder's parent, written without "..": the
  // program folder is the kernel's canonical path.
  const std::string prefix = TextBefore(programFolder, kPathSeparator, true);
  paths.push_back(AddBackslash(prefix) + kInstalledDefaultsBelowPrefix + "/" + fileName);
  return paths;
}

std::string FindSettingsFile(const std::string& programFolder, const std::string& baseName) {
  for (const std::string& path : SettingsSearchPaths(programFolder, baseName))
    if (FileExists(path)) return path;
  return {};
}

std::string SettingsFilePath() { return FindSettingsFile(ProgramFolder(), ProgramBaseName()); }

// Each key is looked up on its own, and the file's existence is asked again
// for each: a file that comes or goes meanwhile affects only the later keys.
void LoadSettingsFrom(const std::string& path, JobSettings& job) {
  ReadNumber<int32_t>(path, "Position", ValueForm::Position, 0, job.Position);
  ReadPair(path, "ScreenSize", ValueForm::CellSize, "", job.ScreenSize);
  ReadPair(path, "Thumbnails", ValueForm::Grid, kDefaultThumbnails, job.Thumbnails);
  ReadNumber<uint8_t>(path, "Quality", ValueForm::Quality, kDefaultQuality, job.Quality);
  ReadFormat(path, job.Format);
  ReadNumber<int32_t>(path, "AVSInput", ValueForm::Switch, 0, job.AVSInput);
  ReadNumber<int32_t>(path, "Record", ValueForm::Switch, 0, job.Record);
  job.PictureFolder = FileExists(path) ? Lookup(path, "PictureFolder") : "";
  ReadNumber<int32_t>(path, "SkipBlank", ValueForm::Switch, 0, job.SkipBlank);
  ReadPick(path, job.PickShots);
}

std::optional<int32_t> PickShotsValue(std::string_view text) {
  const std::string_view word = TrimBlanks(text);
  if (EqualsIgnoringCase(word, "even")) return 0;
  if (EqualsIgnoringCase(word, "shots")) return 1;
  return std::nullopt;
}

void LoadSettings() { LoadSettingsFrom(SettingsFilePath(), CurrentJob()); }

}  // namespace stillreel
