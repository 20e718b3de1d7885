/*
 * Gives a fuzz process one lazily made scratch folder, checked file writes and a recorder that
 * stands in as the message service. Failures in this support code end in Fail, just like failed
 * checks, so a broken setup cannot pass as a good run.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace stillreel::fuzz {
namespace {

std::filesystem::path& ScratchFolder() {
  static std::filesystem::path folder;
  return folder;
}

void RemoveScratchFolder() {
  // The error-code overload reports failure without throwing, since an exception leaving an exit
  // handler would terminate the process.
  std::error_code ignored;
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

std::filesystem::path MakeScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/stillreel-fuzz-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
  if (!mkdtemp(pattern.data())) Fail("cannot make a scratch folder under " + pattern);
  return pattern;
}

}  // namespace

std::string ScratchPath(const std::string& name) {
  if (ScratchFolder().empty()) {
    ScratchFolder() = MakeScratchFolder();
    // Registered after the static path is constructed, so at exit it runs before that path is
    // destroyed.
    std::atexit(RemoveScratchFolder);
  }
  return (ScratchFolder() / name).string();
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so a late write error shows in the check below.
  out.close();
  if (!out) Fail("cannot write the scratch file " + path);
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

RecordedMessages& RecordedMessages::Installed() {
  static RecordedMessages* messages = [] {
    static RecordedMessages instance;
    SetMessageService(&instance);
    return &instance;
  }();
  return *messages;
}

void RecordedMessages::Show(const std::string& text, const std::string& /*title*/, MessageIcon /*icon*/) {
  texts_.push_back(text);
}

}  // namespace stillreel::fuzz
