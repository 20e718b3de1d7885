/*
 * Turns the arguments of a batch run into one BatchOptions, starting from the settings and
 * applying the arguments from left to right, so a later option acts on what earlier ones left. The
 * parse loop tells options from paths and hands each long option to ReadOption, which finds flags
 * in one table and options with values in another, and passes the previews' own options to their
 * reader. The shard and the previews' format are settled after the loop, because they depend on
 * options that may come in any order. The first error ends the parse.
 */
#include "startup/batch/batch_options.h"

#include <functional>
#include <map>
#include <string_view>

#include "common/numbers.h"
#include "common/value_rule.h"
#include "startup/settings.h"

namespace stillreel {
namespace {

// A grid or a cell size by the one rule of every such text (an empty size, the
// video's own, is not given as a value).
bool IsPairText(std::string_view text, ValueForm form) { return !text.empty() && !ValueProblem(text, form); }

// "even" or "shots", as the settings key Pick reads them.
bool PickFrom(const std::string& text, bool& shots) {
  // The comma expression yields true after the assignment, so "even", which stores false in shots,
  // still counts as accepted; only a text that PickShotsValue does not know gives false.
  const std::optional<int32_t> pick = PickShotsValue(text);
  return pick && (shots = *pick == 1, true);
}

using ValueSetter = std::function<bool(BatchOptions&, const std::string&)>;

// The options that take a value, each with a setter that checks the text and stores it. A setter
// returns false without touching the options when the value is unusable; the "(assignment, true)"
// form keeps a stored zero or empty result from reading as a refusal. An option added here also
// needs its line in ExpectedForm and in the usage text.
const std::map<std::string, ValueSetter>& ValueOptions() {
  static const std::map<std::string, ValueSetter> options = {
      {"--grid", [](BatchOptions& o, const std::string& v) { return IsPairText(v, ValueForm::Grid) && (o.grid = v, true); }},
      {"--size", [](BatchOptions& o, const std::string& v) { return IsPairText(v, ValueForm::CellSize) && (o.cellSize = v, true); }},
      {"--position",
       [](BatchOptions& o, const std::string& v) {
         // The upper bound is that of the int32_t field, so the cast below cannot change the
         // number.
         auto n = ParseDigits(v, 0, INT32_MAX);
         return n && (o.position = static_cast<int32_t>(*n), true);
       }},
      {"--quality",
       [](BatchOptions& o, const std::string& v) {
         // The bound keeps the narrowing cast exact: 300 is refused, where a bare cast would store
         // 44.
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
         // Counting from 1 keeps 0 for the default, the number chosen from the cores, which is had
         // by leaving the option out.
         auto n = ParseDigits(v, 1, 4096);
         return n && (o.jobs = *n, true);
       }},
      {"--frames-from",
       [](BatchOptions& o, const std::string& v) { return !v.empty() && (o.framesFrom = v, true); }},
      {"--shard", [](BatchOptions& o, const std::string& v) { return !v.empty() && (o.shardRequest.text = v, true); }},
      {"--ext",
       [](BatchOptions& o, const std::string& v) {
         // The list so far is the base, so "--ext +foo --ext +bar" keeps both names, while a later
         // "--ext mkv" leaves mkv alone.
         auto list = WithExtensionOption(o.extensions, v);
         return list && (o.extensions = *list, true);
       }},
      {"--shard-count",
       [](BatchOptions& o, const std::string& v) {
         // Only noted here; what the count means depends on the shard text, which may come later
         // on the command line.
         auto n = ParseDigits(v, 1, 1'000'000'000);
         return n && (o.shardRequest.count = *n, true);
       }},
      {"--pick", [](BatchOptions& o, const std::string& v) { return PickFrom(v, o.pickShots); }},
  };
  return options;
}

// What a refused value of each option should have been.
std::string ExpectedForm(const std::string& name) {
  // The keys repeat those of ValueOptions, and the ranges are written out by hand, so a bound
  // changed in a setter has to be changed here too.
  static const std::map<std::string, std::string> forms = {
      {"--grid", "CxR: columns and rows, whole numbers from 1, joined by a lower-case x"},
      {"--size", "WxH: width and height in pixels, whole numbers from 1, joined by a lower-case x"},
      {"--position", "whole seconds, from 0"},
      {"--quality", "a whole number from 0 to 255"},
      {"--format", PictureFormatNames()},
      {"--output-dir", "a folder"},
      {"--jobs", "a whole number from 1 to 4096"},
      {"--frames-from", "the path of a record"},
      {"--shard", "I/N: share I of N, counted from 0, so I below N; or env"},
      {"--shard-count", "a whole number from 1 to 1000000000"},
      {"--ext", "extensions joined by commas: mkv,mp4 in place of the list, +mkv2,foo added to it"},
      {"--pick", "even or shots"},
  };
  // A name without a form adds nothing, and the error then ends after the refused value.
  const auto form = forms.find(name);
  return form == forms.end() ? std::string() : " (expected " + form->second + ")";
}

// Fields not set here keep the defaults of BatchOptions. A switch is on only when its setting is
// exactly 1. The flags of the command line can only turn things on, so a record or skipBlank
// switched on here stays on, whereas --pick can set pickShots either way.
BatchOptions DefaultsFrom(const JobSettings& settings) {
  BatchOptions options;
  options.grid = settings.Thumbnails;
  options.cellSize = settings.ScreenSize;
  options.position = settings.Position;
  options.quality = settings.Quality;
  options.format = settings.Format;
  options.record = settings.Record == 1;
  options.skipBlank = settings.SkipBlank == 1;
  options.pickShots = settings.PickShots == 1;
  return options;
}

// One option at arguments[i] (and its value); false with the reason when unusable.
bool ReadOption(const std::vector<std::string>& arguments, size_t& i, BatchOptions& options, std::string& error) {
  std::string name = arguments[i];
  std::optional<std::string> value;
  // Splits at the first "=" only, so "--output-dir=a=b" names the folder "a=b". "--grid=" gives an
  // empty value, which is still a value: the next argument is not taken in its place.
  if (const size_t equals = name.find('='); equals != std::string::npos) {
    value = name.substr(equals + 1);
    name.resize(equals);
  }
  // Pointers to members let one lookup set any plain switch; giving a flag twice does no harm.
  static const std::map<std::string, bool BatchOptions::*> flags = {
      {"--recursive", &BatchOptions::recursive},
      {"--skip-existing", &BatchOptions::skipExisting},
      {"--overwrite", &BatchOptions::overwrite},
      {"--json", &BatchOptions::record},
      {"--previews", &BatchOptions::previews},
      {"--skip-blank", &BatchOptions::skipBlank},
      {"--dry-run", &BatchOptions::dryRun},
      {"--json-lines", &BatchOptions::jsonLines},
  };
  // Handled apart from the table because oneBased lies inside shardRequest, which a pointer to a
  // bool member of BatchOptions cannot reach. The assignment's own value, true, is the result.
  if (name == "--one-based") {
    if (value) return error = name + " takes no value", false;
    return options.shardRequest.oneBased = true;
  }
  if (const auto flag = flags.find(name); flag != flags.end()) {
    if (value) return error = name + " takes no value", false;
    options.*(flag->second) = true;
    return true;
  }
  const auto setter = ValueOptions().find(name);
  // These four are stored in previewsOptions whether or not --previews is given, before or after
  // them.
  const bool previewsOption = name == "--interval" || name == "--tile" || name == "--width" || name == "--formats";
  // An unknown name is refused before its value is looked for, so "--foo" as the last argument is
  // reported as unknown, not as lacking a value.
  if (setter == ValueOptions().end() && !previewsOption) return error = "unknown option " + name, false;
  if (!value) {
    if (i + 1 >= arguments.size()) return error = name + " needs a value", false;
    // Moves the caller's index too, so the parse loop does not see the value as an argument of its
    // own. The value is taken as it stands, even with a dash in front: "--output-dir --json" names
    // a folder "--json".
    value = arguments[++i];
  }
  if (previewsOption) return ReadPreviewsOption(name, *value, options.previewsOptions, error);
  // The setter exists here: names missing from the table have either failed above or gone to the
  // previews' reader.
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
    // Noted before ReadOption moves the index on. The settings also fill in a format, so
    // options.format alone cannot tell whether the command line asked for one.
    formatNamed = formatNamed || (!optionsEnded && (argument == "--format" || argument.starts_with("--format=")));
    // Only the first "--" is dropped; a second one is a path like any other argument after it.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      // Help wins over whatever follows it, but an error in an earlier argument has already ended
      // the parse.
      BatchParse help;
      help.help = true;
      return help;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-' && argument[1] != '-') {
      // A single dash with more behind it is never an option apart from -h; "-" alone is too short
      // for this test and becomes a path.
      return {std::nullopt, "unknown option " + argument};
    } else if (!optionsEnded && argument.size() > 2 && argument.starts_with("--")) {
      std::string error;
      if (!ReadOption(arguments, i, options, error)) return {std::nullopt, error};
    } else {
      // Takes plain names, "-", an empty argument, and everything after "--".
      options.paths.push_back(argument);
    }
  }
  if (options.paths.empty()) return {std::nullopt, "no video or folder named"};
  // Waits for the whole command line, since --one-based and --shard-count may stand before or
  // after --shard. It is called without --shard as well, and its error ends the parse.
  const ShardChoice shard = ResolveShard(options.shardRequest, ProcessEnvironment);
  if (!shard.shard) return {std::nullopt, shard.error};
  options.shard = *shard.shard;
  if (options.previews) {
    // Previews' sheets are JPEG for every player that shows them.
    if (formatNamed && options.format != kDefaultPictureFormat)
      return {std::nullopt, "--format applies to pictures, not to --previews (their sheets are JPEG)"};
    // A different format that came from the settings gives way without a message; only one named
    // on the command line is refused above.
    options.format = kDefaultPictureFormat;
  }
  return {options, {}};
}

// One string joined from adjacent literals, so each line needs its own "\n". The ranges and
// defaults in it are typed by hand and have to follow the tables above, as with the 0 to 255 of
// --quality.
std::string BatchUsageText() {
  return "usage: stillreel --batch [--recursive] [--grid CxR] [--size WxH] [--position SECONDS]\n"
         "                 [--ext [+]EXT,...]\n"
         "                 [--quality Q] [--output-dir DIR] [--skip-existing] [--overwrite] [--jobs N]\n"
         "                 [--format jpeg|png|webp]\n"
         "                 [--shard I/N [--one-based] | --shard env [--shard-count N]] [--dry-run]\n"
         "                 [--json] [--frames-from SHEET.json] [--skip-blank]\n"
         "                 [--pick even|shots]\n"
         "                 [--previews [--interval MS] [--tile CxR] [--width W] [--formats LIST]]\n"
         "                 [--json-lines] [--] PATH...\n"
         "       stillreel --batch --help | -h\n"
         "\n"
         "Pictures of every video named and of every video in every folder named,\n"
         "headless, several at a time. Defaults come from the settings file.\n"
         "\n"
         "  --recursive            walk folders all the way down\n"
         "  --ext [+]EXT,...       the extensions a folder walk takes: +EXT,... adds to the list\n"
         "                         of video extensions, EXT,... replaces it\n"
         "  --grid CxR             grid of the contact sheet; 1x1 makes a single still\n"
         "  --size WxH             size of each frame picture\n"
         "  --position SECONDS     whole seconds into the video of a single still\n"
         "  --quality Q            JPEG quality, 0 to 255 (WebP's too)\n"
         "  --format FORMAT        jpeg, png or webp: the pictures' format and extension\n"
         "  --output-dir DIR       pictures below DIR, mirroring the tree below each PATH; with\n"
         "                         several PATHs, each folder's tree below DIR/NAME, its own name\n"
         "                         (NAME-2, NAME-3, ... for a name given again)\n"
         "  --skip-existing        leave a video whose picture is already there, whole, ours,\n"
         "                         and of the video as it is now\n"
         "  --overwrite            replace a file at a picture's path that Stillreel did not make\n"
         "  --jobs N               videos at a time\n"
         "  --shard I/N            only share I of N (counted from 0), by a hash of each file's path\n"
         "                         below its PATH, so a file keeps its share as the library grows\n"
         "  --one-based            the I of --shard I/N counts from 1\n"
         "  --shard env            the share of a Slurm array task (SLURM_ARRAY_TASK_ID, _MIN,\n"
         "                         _COUNT) or of a Kubernetes indexed job (JOB_COMPLETION_INDEX)\n"
         "  --shard-count N        the shares of a Kubernetes indexed job\n"
         "  --dry-run              list what would be made and skipped (make|skip, TAB, video, TAB,\n"
         "                         picture), and write nothing\n"
         "  --json                 write the record <picture>.json beside each picture\n"
         "  --frames-from SHEET.json  each sheet at the grid, size and times of that record\n"
         "  --previews             seek-bar previews (sheets, WebVTT, playlist, BIF) in place of pictures;\n"
         "                         --interval, --tile, --width and --formats as in stillreel --previews\n"
         "  --skip-blank           a blank cell shows the nearest frame near its slot that is not\n"
         "                         blank\n"
         "  --pick even|shots      a sheet's cells evenly spaced in time (even, the default), or one\n"
         "                         to a shot: the longest shots, each at its middle (shots)\n"
         "  --json-lines           one JSON object per video on standard output, in place\n"
         "                         of the paths of the pictures saved\n"
         "  -h, --help             this usage\n"
         "\n"
         "An option's value follows as the next argument or after \"=\" (--grid=4x4);\n"
         "\"--\" ends the options (a video named -a.mkv: -- -a.mkv, or ./-a.mkv).\n"
         "Exit status: 0 every picture saved or skipped, 1 any failed, 2 unusable\n"
         "command line, 128 + the signal's number when stopped.\n"
         "Standard output lists the path of each picture saved, one a line; each\n"
         "failure is a line on standard error, PATH: what failed: reason.\n";
}

}  // namespace stillreel
