// The argument text on any bytes: the options are split at option marks only,
// paths never keep a double quote, and a text without marks is the input path.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "startup/command_line.h"

namespace {

using stillreel::fuzz::Require;

std::string WithoutQuotes(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != '"') result.push_back(c);
  return result;
}

void RequireTokensTrimmed(const stillreel::CommandTokens& tokens) {
  for (const std::string& token : tokens) {
    Require(token.empty() || (token.front() != ' ' && token.back() != ' '), "a token keeps a space at an end");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  stillreel::JobSettings job;
  job.ScriptPath = "untouched";
  stillreel::ReadArgumentText(text, job);

  Require(job.InputPath.find('"') == std::string::npos, "the input path keeps a double quote");
  Require(job.OutputPath.find('"') == std::string::npos, "the output path keeps a double quote");
  Require(job.ScriptPath == "untouched", "the argument text changed a field it does not own");
  if (!stillreel::ContainsOptionMark(text)) {
    Require(job.InputPath == WithoutQuotes(text), "a text without option marks is not the input path");
  } else {
    RequireTokensTrimmed(stillreel::SplitAtOptionMarks(text));
  }
  const std::string output = stillreel::DefaultOutputPath(job.InputPath, job.Format);
  Require(output.size() >= 4 && output.ends_with(".jpg"), "the default output path does not end in .jpg");
  return 0;
}
