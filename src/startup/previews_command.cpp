/*
 * Runs the previews command line from raw arguments to an exit status. The saved settings supply
 * the starting quality, the parser turns the arguments into one command, and a parse error ends
 * the run with the usage text before a video is touched. Each video is then given its folder,
 * clashing folders are refused, and the rest are made one after another in the order named. A
 * failed video does not keep later ones from being tried, but it does make the final status a
 * failure.
 */
#include "startup/previews_command.h"

#include <iostream>
#include <sstream>

#include "common/job_error.h"
#include "common/cancellation.h"
#include "common/job_settings.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/program_end.h"
#include "previews/previews_job.h"
#include "startup/settings.h"
#include "version.h"

namespace stillreel {
namespace {

// In milliseconds: 24 hours, or 86,400,000.
constexpr int64_t kLongestIntervalMs = 24LL * 3600 * 1000;
constexpr int64_t kLargestTileWidth = 4096;
constexpr int64_t kLargestLayoutSide = 100;

// Splits at the first "x", so "10x5" gives 10 columns and 5 rows. The shape is written only once
// both numbers have been read, so a refused text leaves it as it was.
bool ReadLayout(const std::string& text, PreviewsShape& shape) {
  const size_t at = text.find('x');
  if (at == std::string::npos) return false;
  auto columns = ParseDigits(std::string_view(text).substr(0, at), 1, kLargestLayoutSide);
  auto rows = ParseDigits(std::string_view(text).substr(at + 1), 1, kLargestLayoutSide);
  if (!columns || !rows) return false;
  shape.columns = static_cast<int32_t>(*columns);
  shape.rows = static_cast<int32_t>(*rows);
  return true;
}

bool ReadFormats(const std::string& text, PreviewsOptions& options) {
  PreviewsOptions chosen = options;
  // The list replaces the earlier choice rather than adding to it: "vtt" alone turns the other two
  // off. Working on a copy keeps the caller's options whole when a later item is refused.
  chosen.vtt = chosen.playlist = chosen.bif = false;
  std::istringstream items(text);
  std::string item;
  bool any = false;
  while (std::getline(items, item, ',')) {
    if (item == "vtt") chosen.vtt = true;
    else if (item == "hls") chosen.playlist = true;
    else if (item == "bif") chosen.bif = true;
    else return false;
    any = true;
  }
  // getline yields no empty item after a final comma, so "vtt," would pass the loop and has to be
  // caught here. An empty text never enters the loop and leaves any false.
  if (!any || text.ends_with(",")) return false;
  options = chosen;
  return true;
}

// One option at arguments[i] (and its value, taken whole or after "=").
bool ReadCommandOption(const std::vector<std::string>& arguments, size_t& i, PreviewsCommand& command,
                       std::string& error) {
  // Both "--width=320" and "--width 320" are taken. In the second form i moves on to the value, so
  // that the caller's loop does not read it again as an argument. Only the first "=" splits, so a
  // value may hold more of them.
  std::string name = arguments[i];
  std::optional<std::string> value;
  if (const size_t equals = name.find('='); equals != std::string::npos) {
    value = name.substr(equals + 1);
    name.resize(equals);
  }
  if (name == "--skip-existing") {
    if (value) return error = name + " takes no value", false;
    return command.skipExisting = true;
  }
  const bool known = name == "--quality" || name == "--interval" || name == "--tile" || name == "--width" ||
                     name == "--formats";
  if (!known) return error = "unknown option " + name, false;
  if (!value) {
    // The next argument is taken as the value whatever it looks like, even when it starts with
    // "--".
    if (i + 1 >= arguments.size()) return error = name + " needs a value", false;
    value = arguments[++i];
  }
  if (name == "--quality") {
    const auto quality = ParseDigits(*value, 0, UINT8_MAX);
    if (!quality) return error = "bad value for --quality: " + *value, false;
    command.quality = static_cast<int>(*quality);
    return true;
  }
  return ReadPreviewsOption(name, *value, command.options, error);
}

// One video: made, found made, or failed with a line naming it.
bool PreviewsOfVideo(const PreviewsCommand& command, const std::string& video, const std::string& folder) {
  PreviewsRequest request;
  request.videoPath = video;
  request.folder = folder;
  // Finished previews count as success, so a repeated run over the same videos can still end with
  // kExitOk.
  if (command.skipExisting && PreviewsFinished(request.folder, request.videoPath)) return true;
  request.shape = command.options.shape;
  request.vtt = command.options.vtt;
  request.playlist = command.options.playlist;
  request.bif = command.options.bif;
  request.quality = command.quality;
  const PreviewsOutcome outcome = MakePreviews(request);
  // A stopped job also returns false but prints no failure line; the caller looks for the stop
  // request right after.
  if (!outcome.made && !outcome.stopped) ShowError(JobError{MessageId::PreviewsFailed, video, outcome.error, {}});
  return outcome.made;
}

// The folder of each video, or nothing for a video whose folder another one
// named would share (both are refused, each line naming the other).
std::vector<std::optional<std::string>> FoldersOf(const PreviewsCommand& command) {
  std::vector<std::string> named;
  for (const std::string& video : command.videos)
    named.push_back(command.ownFolder ? command.folder : PreviewsFolderIn(command.folder, video));
  std::vector<std::optional<std::string>> folders(named.begin(), named.end());
  for (size_t i = 0; i < named.size(); ++i)
    for (size_t k = 0; k < named.size(); ++k) {
      // The same video path named twice is no clash and keeps its folder. Two different paths with
      // one folder are each refused on their own turn of the outer loop, and the break keeps it to
      // one line per video.
      if (k == i || command.videos[k] == command.videos[i] || named[k] != named[i]) continue;
      ShowError(JobError{MessageId::PreviewsFolderShared, command.videos[i], "", {command.videos[k]}});
      folders[i].reset();
      break;
    }
  return folders;
}

}  // namespace

// False with an empty error means the name is not one of these options; false with a text means
// the value was bad. Options change only when the value was read.
bool ReadPreviewsOption(const std::string& name, const std::string& value, PreviewsOptions& options,
                        std::string& error) {
  error.clear();
  bool read = false;
  if (name == "--interval") {
    const auto interval = ParseDigits(value, 1, kLongestIntervalMs);
    if (interval) options.shape.intervalMs = *interval;
    read = interval.has_value();
  } else if (name == "--width") {
    const auto width = ParseDigits(value, 1, kLargestTileWidth);
    if (width) options.shape.tileWidth = static_cast<int32_t>(*width);
    read = width.has_value();
  } else if (name == "--tile") {
    read = ReadLayout(value, options.shape);
  } else if (name == "--formats") {
    read = ReadFormats(value, options);
  } else {
    return false;
  }
  if (!read) error = "bad value for " + name + ": " + value;
  return read;
}

PreviewsParse ParsePreviewsArguments(const std::string& flag, const std::vector<std::string>& arguments,
                                     int quality) {
  PreviewsCommand command;
  command.quality = quality;
  command.ownFolder = flag == kPreviewsItemFlag;
  bool optionsEnded = false;
  std::vector<std::string> positional;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only the first "--" ends the options; a later one is positional, as is an argument with a
    // single dash. Options may stand before, between or after the folder and the videos.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 2 && argument.starts_with("--")) {
      std::string error;
      if (!ReadCommandOption(arguments, i, command, error)) return {std::nullopt, error};
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.empty() || positional.front().empty()) return {std::nullopt, "no folder named"};
  command.folder = positional.front();
  command.videos.assign(positional.begin() + 1, positional.end());
  if (command.videos.empty()) return {std::nullopt, "no video named"};
  if (command.ownFolder && command.videos.size() != 1) return {std::nullopt, "one video only"};
  return {command, {}};
}

std::string PreviewsUsageText() {
  return "usage: stillreel --previews DIR [--interval MS] [--tile CxR] [--width W]\n"
         "                 [--formats vtt,hls,bif] [--quality Q] [--skip-existing] [--] VIDEO...\n";
}

int RunPreviewsCommand(const std::string& flag, const std::vector<std::string>& arguments) {
  TakeOverStopSignals();  // before the workers start, so that they all keep the signals blocked
  JobSettings settings;
  LoadSettingsFrom(SettingsFilePath(), settings);
  const PreviewsParse parse = ParsePreviewsArguments(flag, arguments, settings.Quality);
  if (!parse.command) {
    std::cerr << "stillreel --previews: " << parse.error << '\n' << PreviewsUsageText();
    return kExitUsage;
  }
  SetHeadless(true);
  // A batch run's copy: the batch's line names the video.
  if (parse.command->ownFolder) TellFailuresOnOneLine(parse.command->videos.front());
  bool allMade = true;
  const std::vector<std::optional<std::string>> folders = FoldersOf(*parse.command);
  for (size_t i = 0; i < folders.size(); ++i) {
    // allMade comes last in the chain on purpose: placed first, one failure would short-circuit
    // PreviewsOfVideo for every later video.
    allMade = folders[i] && PreviewsOfVideo(*parse.command, parse.command->videos[i], *folders[i]) && allMade;
    if (CancelRequested()) EndForStopSignal();
  }
  return allMade ? kExitOk : kExitJobFailed;
}

}  // namespace stillreel
