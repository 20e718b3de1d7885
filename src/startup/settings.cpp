#include "startup/settings.h"

#include <cstdlib>

#include "common/numbers.h"
#include "common/path_helpers.h"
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

// A numeric key that is present but does not convert gives 0, not the default.
int32_t Int32OrZero(const std::string& text) {
  int32_t value = 0;
  ConvertToInt32(text, value);
  return value;
}

uint8_t UInt8OrZero(const std::string& text) {
  uint8_t value = 0;
  ConvertToUInt8(text, value);
  return value;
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
  job.Position = FileExists(path) ? Int32OrZero(Lookup(path, "Position")) : 0;
  job.ScreenSize = FileExists(path) ? Lookup(path, "ScreenSize") : "";

  std::string thumbnails = Lookup(path, "Thumbnails");
  job.Thumbnails = (!thumbnails.empty() && FileExists(path)) ? thumbnails : kDefaultThumbnails;

  std::string quality = Lookup(path, "Quality");
  job.Quality = (!quality.empty() && FileExists(path)) ? UInt8OrZero(quality) : kDefaultQuality;

  job.AVSInput = FileExists(path) ? Int32OrZero(Lookup(path, "AVSInput")) : 0;
  job.Record = FileExists(path) ? Int32OrZero(Lookup(path, "Record")) : 0;
  job.SkipBlank = FileExists(path) ? Int32OrZero(Lookup(path, "SkipBlank")) : 0;
}

void LoadSettings() { LoadSettingsFrom(SettingsFilePath(), CurrentJob()); }

}  // namespace stillreel
