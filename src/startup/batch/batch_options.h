#pragma once
// The command line of a batch run: `--batch [options] PATH...`. Each argument
// stands alone (nothing is joined), so any file name works. Options take
// their defaults from the settings file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/job_settings.h"
#include "startup/batch/batch_extensions.h"
#include "startup/batch/batch_shard.h"
#include "common/picture_format.h"
#include "startup/previews_command.h"

namespace stillreel {

struct BatchOptions {
  std::vector<std::string> paths;  // videos or folders, in the order given
  bool recursive = false;
  std::vector<std::string> extensions = DefaultWalkExtensions();  // what a folder walk takes; --ext
  std::string grid = "1x1";  // "CxR"
  std::string cellSize;      // "WxH"; empty: the video's own size
  int32_t position = 0;
  uint8_t quality = 85;
  std::string format = kDefaultPictureFormat;  // --format: the saver's format text, also the pictures' extension
  std::string outputFolder;  // empty: each picture beside its video
  bool skipExisting = false;
  bool overwrite = false;  // replace a file at a picture path that is not a picture of ours
  int64_t jobs = 0;  // 0: chosen from the cores
  Shard shard;                // from shardRequest, once the command line is read
  ShardRequest shardRequest;  // --shard, --one-based, --shard-count
  bool dryRun = false;        // --dry-run: list what would be made and skipped, write nothing
  bool record = false;     // --json: the record <picture>.json beside each picture
  bool skipBlank = false;  // --skip-blank: a blank cell takes a frame near its slot that is not blank
  bool pickShots = false;  // --pick shots: a sheet's cells one to a shot; --pick even: evenly spaced
  std::string framesFrom;  // --frames-from: a record whose grid, cell size and times are used
  std::vector<int64_t> cellTimes;  // the times read from framesFrom, microseconds after t0
  bool previews = false;           // --previews: a previews folder per video in place of a picture
  bool jsonLines = false;  // --json-lines: one JSON object per video on standard output, not picture paths
  PreviewsOptions previewsOptions;
};

struct BatchParse {
  std::optional<BatchOptions> options;  // nothing: the command line is unusable, or help was asked
  std::string error;                    // why, for one line on standard error
  bool help = false;                    // --help or -h: the usage, and nothing else
};

// The options after "--batch" (arguments[0] is the first one after it), over
// the defaults of settings. Options take their value as the next argument or
// after "=" (--grid=4x4); "--" ends the options, and any other argument that
// starts with "-" (other than "-" itself) before it is an option, so a video
// named -a.mkv is given as ./-a.mkv or after "--".
BatchParse ParseBatchArguments(const std::vector<std::string>& arguments, const JobSettings& settings);

// The usage of batch mode: its lines and its options.
std::string BatchUsageText();

}  // namespace stillreel
