#include "startup/settings.h"

#include "common/numbers.h"
#include "common/path_helpers.h"
#include "startup/ini_file.h"

namespace stillreel {
namespace {

constexpr const char* kDefaultThumbnails = "1x1";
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

}  // namespace

std::string SettingsFilePath() { return AddBackslash(ProgramFolder()) + ProgramBaseName() + ".ini"; }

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
}

void LoadSettings() { LoadSettingsFrom(SettingsFilePath(), CurrentJob()); }

}  // namespace stillreel
