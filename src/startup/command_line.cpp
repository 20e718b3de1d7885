/*
 * Turns the joined argument text into job settings. ContainsOptionMark decides between a plain
 * path and options; for options, SplitAtOptionMarks cuts the text into slots, which
 * ReadArgumentText applies and RefusedArgumentValue checks. Both use the same split and quote
 * removal, so the value checked is the value applied. ReadArgumentText reports nothing about a bad
 * number, so a caller that wants to refuse one has to ask RefusedArgumentValue.
 */
#include "startup/command_line.h"

#include <optional>
#include <vector>

#include "common/numbers.h"
#include "common/path_helpers.h"
#include "common/standalone.h"
#include "common/value_rule.h"

namespace stillreel {
namespace {

constexpr std::string_view kOptionLetters = "iopsmqax";

// The position must lie inside text. In "/i /srv/x /x" the marks are at 0 and 10: the "/" at 3 is
// followed by an option letter but then by "r", and the one at 7 has no space ahead of it.
bool IsOptionMarkAt(std::string_view text, size_t at) {
  if (text[at] != '/' || (at > 0 && text[at - 1] != ' ')) return false;
  if (at + 1 >= text.size() || kOptionLetters.find(AsciiLower(text[at + 1])) == std::string_view::npos)
    return false;
  return at + 2 == text.size() || text[at + 2] == ' ';
}

std::string WithoutDoubleQuotes(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c != '"') result.push_back(c);
  }
  return result;
}

// "i value" and the like: the option letter, one space, the value.
bool HasOption(const std::string& slot, char letter) {
  return slot.size() >= 2 && AsciiLower(slot[0]) == letter && slot[1] == ' ';
}

void ApplySlot(const std::string& slot, JobSettings& job) {
  // The value starts at 2, after the letter and the space; a lone letter has none, and HasOption
  // turns it down below.
  const std::string value = slot.size() >= 2 ? WithoutDoubleQuotes(std::string_view(slot).substr(2)) : "";
  if (HasOption(slot, 'i')) job.InputPath = value;
  if (HasOption(slot, 'o')) job.OutputPath = value;
  if (HasOption(slot, 'p')) ConvertToInt32(value, job.Position);
  if (HasOption(slot, 's')) job.ScreenSize = value;
  if (HasOption(slot, 'm')) job.Thumbnails = value;
  if (HasOption(slot, 'q')) ConvertToUInt8(value, job.Quality);
  if (HasOption(slot, 'a')) ConvertToInt32(value, job.AVSInput);
  if (!slot.empty() && AsciiLower(slot[0]) == 'x') job.ExitAfterJob = true;
}

struct NumberOption {
  char letter;
  ValueForm form;
  const char* expected;  // the form's short name
};

constexpr NumberOption kNumberOptions[] = {
    {'p', ValueForm::Position, "SECONDS"}, {'s', ValueForm::CellSize, "WxH"}, {'m', ValueForm::Grid, "CxR"},
    {'q', ValueForm::Quality, "QUALITY"},  {'a', ValueForm::Switch, "NUMBER"},
};

std::optional<JobError> RefusedSlot(const std::string& slot) {
  for (const NumberOption& option : kNumberOptions) {
    if (!HasOption(slot, option.letter)) continue;
    const std::string value = WithoutDoubleQuotes(std::string_view(slot).substr(2));
    // An empty size gets here as quotes only, as in /s "", since trimming leaves a bare /s too
    // short for HasOption.
    if (option.form == ValueForm::CellSize && value.empty()) continue;  // the video's own size
    if (auto problem = ValueProblem(value, option.form))
      return JobError{MessageId::RefusedOptionValue,
                      "",
                      "",
                      {value, std::string(1, option.letter), *problem, ExpectedForm(option.form)}};
  }
  return std::nullopt;
}

}  // namespace

std::optional<JobError> RefusedArgumentValue(std::string_view text) {
  if (!ContainsOptionMark(text)) return std::nullopt;
  for (const std::string& slot : SplitAtOptionMarks(text))
    if (auto refusal = RefusedSlot(slot)) return refusal;
  return std::nullopt;
}

bool ContainsOptionMark(std::string_view text) {
  for (size_t at = 0; at < text.size(); ++at) {
    if (IsOptionMarkAt(text, at)) return true;
  }
  return false;
}

CommandTokens SplitAtOptionMarks(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t pieceStart = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (!IsOptionMarkAt(text, at)) continue;
    // "/i a.mkv /x" gives the pieces "", "i a.mkv " and "x", so the first slot is empty when the
    // text opens with a mark.
    pieces.push_back(text.substr(pieceStart, at - pieceStart));
    pieceStart = at + 1;
  }
  pieces.push_back(text.substr(pieceStart));

  CommandTokens tokens;
  for (size_t n = 0; n < tokens.size() && n < pieces.size(); ++n) tokens[n] = TrimBlanks(pieces[n], " ");
  return tokens;
}

void ReadArgumentText(std::string_view text, JobSettings& job) {
  if (!ContainsOptionMark(text)) {
    job.InputPath = WithoutDoubleQuotes(text);
    return;
  }
  // Slots are applied from left to right, so a repeated option ends with its last value that
  // converts.
  for (const std::string& slot : SplitAtOptionMarks(text)) ApplySlot(slot, job);
}

// The extension is cut from the file's own name only: a dot in a folder's
// name ("/media/my.videos/clip") is part of the folder, not an extension.
std::string DefaultOutputPath(const std::string& inputPath, const std::string& formatText) {
  const size_t nameStart = inputPath.rfind(kPathSeparator) + 1;  // npos + 1 == 0: no folder
  const size_t dot = inputPath.rfind('.');
  // For "/media/my.videos/clip" the name starts at 17 and the dot is at 9, so nothing is cut and
  // ".jpg" gives "/media/my.videos/clip.jpg".
  const bool dotInName = dot != std::string::npos && dot >= nameStart;
  return (dotInName ? inputPath.substr(0, dot) : inputPath) + formatText;
}

}  // namespace stillreel
