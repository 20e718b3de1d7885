#include "startup/batch/batch_options.h"

#include <functional>
#include <map>
#include <string_view>

#include "common/numbers.h"
#include "common/value_rule.h"

namespace stillreel {
namespace {

// A grid or a cell size by the one rule of every such text (an empty size, the
// video's own, is not given as a value).
bool IsPairText(std::string_view text, ValueForm form) { return !text.empty() && !ValueProblem(text, form); }

std::optional<Shard> ShardFrom(std::string_view text) {
  const size_t at = text.find('/');
  if (at == std::string_view::npos) return std::nullopt;
  constexpr int64_t kLargest = 1'000'000'000;
  auto count = ParseDigits(text.substr(at + 1), 1, kLargest);
  if (!count) return std::nullopt;
  auto index = ParseDigits(text.substr(0, at), 0, *count - 1);
  if (!index) return std::nullopt;
  return Shard{*index, *count};
}

using ValueSetter = std::function<bool(BatchOptions&, const std::string&)>;

const std::map<std::string, ValueSetter>& ValueOptions() {
  static const std::map<std::string, ValueSetter> options = {
      {"--grid", [](BatchOptions& o, const std::string& v) { return IsPairText(v, ValueForm::Grid) && (o.grid = v, true); }},
      {"--size", [](BatchOptions& o, const std::string& v) { return IsPairText(v, ValueForm::CellSize) && (o.cellSize = v, true); }},
      {"--position",
       [](BatchOptions& o, const std::string& v) {
         auto n = ParseDigits(v, 0, INT32_MAX);
         return n && (o.position = static_cast<int32_t>(*n), true);
       }},
      {"--quality",
       [](BatchOptions& o, const std::string& v) {
         auto n = ParseDigits(v, 0, UINT8_MAX);
         return n && (o.quality = static_cast<uint8_t>(*n), true);
       }},
      {"--format",
       [](BatchOptions& o, const std::string& v) {
         auto format = PictureFormatNamed(v);
         return format && (o.format = *format, true);
       }},
      {"--output-dir", [](BatchOptions& o, const std::string& v) { return !v.empty() && (o.outputFolder = v, true); }},
      {"--jobs",
       [](BatchOptions& o, const std::string& v) {
         auto n = ParseDigits(v, 1, 4096);
         return n && (o.jobs = *n, true);
       }},
      {"--frames-from",
       [](BatchOptions& o, const std::string& v) { return !v.empty() && (o.framesFrom = v, true); }},
      {"--shard",
       [](BatchOptions& o, const std::string& v) {
         auto s = ShardFrom(v);
         return s && (o.shard = *s, true);
       }},
  };
  return options;
}

// What a refused value of each option should have been.
std::string ExpectedForm(const std::string& name) {
  static const std::map<std::string, std::string> forms = {
      {"--grid", "CxR: columns and rows, whole numbers from 1, joined by a lower-case x"},
      {"--size", "WxH: width and height in pixels, whole numbers from 1, joined by a lower-case x"},
      {"--position", "whole seconds, from 0"},
      {"--quality", "a whole number from 0 to 255"},
      {"--format", PictureFormatNames()},
      {"--output-dir", "a folder"},
      {"--jobs", "a whole number from 1 to 4096"},
      {"--frames-from", "the path of a record"},
      {"--shard", "I/N: share I of N, counted from 0, so I below N"},
  };
  const auto form = forms.find(name);
  return form == forms.end() ? std::string() : " (expected " + form->second + ")";
}

BatchOptions DefaultsFrom(const JobSettings& settings) {
  BatchOptions options;
  options.grid = settings.Thumbnails;
  options.cellSize = settings.ScreenSize;
  options.position = settings.Position;
  options.quality = settings.Quality;
  options.format = settings.Format;
  options.record = settings.Record == 1;
  options.skipBlank = settings.SkipBlank == 1;
  return options;
}

// One option at arguments[i] (and its value); false with the reason when unusable.
bool ReadOption(const std::vector<std::string>& arguments, size_t& i, BatchOptions& options, std::string& error) {
  std::string name = arguments[i];
  std::optional<std::string> value;
  if (const size_t equals = name.find('='); equals != std::string::npos) {
    value = name.substr(equals + 1);
    name.resize(equals);
  }
  static const std::map<std::string, bool BatchOptions::*> flags = {
      {"--recursive", &BatchOptions::recursive},
      {"--skip-existing", &BatchOptions::skipExisting},
      {"--overwrite", &BatchOptions::overwrite},
      {"--json", &BatchOptions::record},
      {"--previews", &BatchOptions::previews},
      {"--skip-blank", &BatchOptions::skipBlank},
  };
  if (const auto flag = flags.find(name); flag != flags.end()) {
    if (value) return error = name + " takes no value", false;
    options.*(flag->second) = true;
    return true;
  }
  const auto setter = ValueOptions().find(name);
  const bool previewsOption = name == "--interval" || name == "--tile" || name == "--width" || name == "--formats";
  if (setter == ValueOptions().end() && !previewsOption) return error = "unknown option " + name, false;
  if (!value) {
    if (i + 1 >= arguments.size()) return error = name + " needs a value", false;
    value = arguments[++i];
  }
  if (previewsOption) return ReadPreviewsOption(name, *value, options.previewsOptions, error);
  if (!setter->second(options, *value))
    return error = "bad value for " + name + ": " + *value + ExpectedForm(name), false;
  return true;
}

}  // namespace

BatchParse ParseBatchArguments(const std::vector<std::string>& arguments, const JobSettings& settings) {
  BatchOptions options = DefaultsFrom(settings);
  bool optionsEnded = false;
  bool formatNamed = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    formatNamed = formatNamed || (!optionsEnded && (argument == "--format" || argument.starts_with("--format=")));
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      BatchParse help;
      help.help = true;
      return help;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-' && argument[1] != '-') {
      return {std::nullopt, "unknown option " + argument};
    } else if (!optionsEnded && argument.size() > 2 && argument.starts_with("--")) {
      std::string error;
      if (!ReadOption(arguments, i, options, error)) return {std::nullopt, error};
    } else {
      options.paths.push_back(argument);
    }
  }
  if (options.paths.empty()) return {std::nullopt, "no video or folder named"};
  if (options.previews) {
    // Previews' sheets are JPEG for every player that shows them.
    if (formatNamed && options.format != kDefaultPictureFormat)
      return {std::nullopt, "--format applies to pictures, not to --previews (their sheets are JPEG)"};
    options.format = kDefaultPictureFormat;
  }
  return {options, {}};
}

std::string BatchUsageText() {
  return "usage: stillreel --batch [--recursive] [--grid CxR] [--size WxH] [--position SECONDS]\n"
         "                 [--quality Q] [--output-dir DIR] [--skip-existing] [--overwrite] [--jobs N]\n"
         "                 [--format jpeg|png|webp]\n"
         "                 [--shard I/N] [--json] [--frames-from SHEET.json] [--skip-blank]\n"
         "                 [--previews [--interval MS] [--tile CxR] [--width W] [--formats LIST]] [--] PATH...\n"
         "       stillreel --batch --help | -h\n"
         "\n"
         "Pictures of every video named and of every video in every folder named,\n"
         "headless, several at a time. Defaults come from the settings file.\n"
         "\n"
         "  --recursive            walk folders all the way down\n"
         "  --grid CxR             grid of the contact sheet; 1x1 makes a single still\n"
         "  --size WxH             size of each frame picture\n"
         "  --position SECONDS     whole seconds into the video of a single still\n"
         "  --quality Q            JPEG quality, 0 to 255 (WebP's too)\n"
         "  --format FORMAT        jpeg, png or webp: the pictures' format and extension\n"
         "  --output-dir DIR       pictures below DIR, mirroring the tree below each PATH\n"
         "  --skip-existing        leave a video whose picture is already there\n"
         "  --overwrite            replace a file at a picture's path that Stillreel did not make\n"
         "  --jobs N               videos at a time\n"
         "  --shard I/N            only every N-th file of the sorted list, from I (counted from 0)\n"
         "  --json                 write the record <picture>.json beside each picture\n"
         "  --frames-from SHEET.json  each sheet at the grid, size and times of that record\n"
         "  --previews             seek-bar previews (sheets, WebVTT, playlist, BIF) in place of pictures;\n"
         "                         --interval, --tile, --width and --formats as in stillreel --previews\n"
         "  --skip-blank           a blank cell shows the nearest frame near its slot that is not\n"
         "                         blank\n"
         "  -h, --help             this usage\n"
         "\n"
         "An option's value follows as the next argument or after \"=\" (--grid=4x4);\n"
         "\"--\" ends the options (a video named -a.mkv: -- -a.mkv, or ./-a.mkv).\n"
         "Exit status: 0 every picture saved or skipped, 1 any failed, 2 unusable\n"
         "command line, 128 + the signal's number when stopped.\n";
}

}  // namespace stillreel
