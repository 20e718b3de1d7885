/*
 * Ties a test's folder and its changes to the environment to the lifetime of an object, and reads
 * and writes whole files byte for byte.
 */
#include "support/scratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace stillreel::test_support {

ScratchFolder::ScratchFolder() {
  std::filesystem::path base = STILLREEL_TEST_SCRATCH;
  std::filesystem::create_directories(base);
  std::string pattern = (base / "t-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with a closing
  // zero.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed under " + base.string());
  path_ = buffer.data();
}

ScratchFolder::~ScratchFolder() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::MakeFolder(const std::string& name, unsigned mode) const {
  std::filesystem::path folder = path_ / name;
  std::filesystem::create_directories(folder);
  // chmod sets the exact mode whatever the umask; in a nested name only the last folder gets it.
  chmod(folder.c_str(), mode);
  return folder;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The value is copied because setenv may invalidate the pointer. An unset variable leaves saved_
  // empty, unlike one set to "".
  if (const char* old = std::getenv(name)) saved_ = old;
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (saved_) setenv(name_.c_str(), saved_->c_str(), 1);
  else unsetenv(name_.c_str());
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace stillreel::test_support
