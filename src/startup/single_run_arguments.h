#pragma once
// The separate arguments of a single run (one that is neither --batch nor
// --thumbnail). Its options are the "/" options of the argument text
// (startup/command_line.h); beside them it knows four in the GNU form:
// --help and -h, --version, and --headless. Any other argument that starts
// with "-" (other than "-" itself) is refused, so that `stillreel -v` or
// `stillreel --bogus` prints the usage instead of opening a file of that name;
// only the word right after a "/" option that takes a value may start with
// "-" (`/p -5`, `/i -clip.mp4`). Such a file is otherwise reached as
// `./-clip.mp4`.
#include <string>
#include <vector>

namespace stillreel {

inline constexpr const char* kHeadlessFlag = "--headless";

struct SingleRunArguments {
  std::vector<std::string> words;  // the arguments left, which form the argument text
  bool headless = false;           // --headless: run as without a display
  bool help = false;               // --help or -h
  bool version = false;            // --version
  std::string refused;             // the first argument that is no option of a single run
};

SingleRunArguments ReadSingleRunArguments(const std::vector<std::string>& arguments);

// The words joined with single spaces: the argument text.
std::string JoinWords(const std::vector<std::string>& words);

}  // namespace stillreel
