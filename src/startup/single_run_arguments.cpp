/*
 * Sorts a single run's arguments in one pass into words, known flags and the first unknown option,
 * looking back one argument to tell a value from an option; JoinWords then makes the words one
 * text.
 */
#include "startup/single_run_arguments.h"

#include <string_view>

#include "common/standalone.h"

namespace stillreel {
namespace {

// "/i", "/P" and the like: an option mark standing alone as one argument,
// whose value therefore begins with the next argument.
bool IsValueOptionMark(std::string_view argument) {
  // Letters of the options that take a value, matched in either case. "/x" is not among them, so a
  // "-" argument after it is still read as an option.
  constexpr std::string_view kValueLetters = "iopsmqa";
  return argument.size() == 2 && argument[0] == '/' &&
         kValueLetters.find(AsciiLower(argument[1])) != std::string_view::npos;
}

bool LooksLikeOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

}  // namespace

SingleRunArguments ReadSingleRunArguments(const std::vector<std::string>& arguments) {
  SingleRunArguments read;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // With "/p -5 --bogus -v", "-5" follows a value mark and becomes a word, "--bogus" is refused,
    // and "-v" is passed over because the first refusal is kept.
    const bool isValue = i > 0 && IsValueOptionMark(arguments[i - 1]);
    if (isValue || !LooksLikeOption(argument)) {
      read.words.push_back(argument);
    } else if (argument == "--help" || argument == "-h") {
      read.help = true;
    } else if (argument == "--version") {
      read.version = true;
    } else if (argument == kHeadlessFlag) {
      read.headless = true;
    } else if (read.refused.empty()) {
      read.refused = argument;
    }
  }
  return read;
}

// No quotes are added, so a word that holds a space is no longer distinct from two words.
std::string JoinWords(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text.push_back(' ');
    text += words[i];
  }
  return text;
}

}  // namespace stillreel
