#pragma once
// Test helpers: a fresh private folder per test under the build tree (removed
// afterwards), and environment variables set for the length of a scope.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace stillreel::test_support {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file in the folder, as the code under test takes it.
  std::string PathOf(const std::string& name) const { return (path_ / name).string(); }
  // A sub-folder, made with the given mode.
  std::filesystem::path MakeFolder(const std::string& name, unsigned mode = 0700) const;

 private:
  std::filesystem::path path_;
};

class ScopedEnv {
 public:
  // nullptr unsets the variable.
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace stillreel::test_support
