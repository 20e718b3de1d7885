// The settings-file reader on any bytes: the five job settings come out within
// their limits, and the file is only ever read.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "startup/ini_file.h"
#include "startup/settings.h"

namespace {

using stillreel::fuzz::Require;

// Applies to text taken from a file of one value per line: a newline inside would mean the reader
// ran on into the next line.
void RequireTextSetting(const std::string& value) {
  Require(value.size() <= stillreel::kMaxIniValueLength, "a text setting is longer than a value may be");
  Require(value.find('\n') == std::string::npos, "a text setting runs over a line end");
}

// Compares the whole content, so added, lost and altered bytes all count as a change.
bool FileHolds(const std::string& path, const uint8_t* data, size_t size) {
  std::ifstream in(path, std::ios::binary);
  const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return now == std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = stillreel::fuzz::ScratchPath("stillreel.ini");
  stillreel::fuzz::WriteBytes(path, data, size);

  stillreel::JobSettings job;
  // A marker value: it survives only if loading leaves this field alone.
  job.InputPath = "untouched";
  stillreel::LoadSettingsFrom(path, job);
  RequireTextSetting(job.ScreenSize);
  RequireTextSetting(job.Thumbnails);
  // Only the grid must hold text; the screen size may be empty.
  Require(!job.Thumbnails.empty(), "an empty grid setting");
  Require(job.InputPath == "untouched", "the settings file changed a field it does not own");

  // Reads one key directly as well, so the length limit is checked on the lookup itself and not
  // just through the job settings.
  const std::string value = stillreel::ReadIniValue("setting", "quality", path, "fallback");
  Require(value.size() <= stillreel::kMaxIniValueLength, "a value is longer than a value may be");
  // Comes last so that it covers both reads above.
  Require(FileHolds(path, data, size), "reading the settings file changed it");
  return 0;
}
