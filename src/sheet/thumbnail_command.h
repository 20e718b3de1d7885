#pragma once
// `stillreel --thumbnail -s SIZE INPUT OUTPUT`: the thumbnailer that file
// managers run (share/thumbnailers/stillreel.thumbnailer), many at a time and
// while the window may be open. Read before Qt and the single-instance rule;
// offscreen, with a time limit and a memory limit of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stillreel {

inline constexpr const char* kThumbnailFlag = "--thumbnail";
inline constexpr int kDefaultThumbnailSeconds = 10;

struct ThumbnailCommand {
  int32_t size = 0;
  int seconds = kDefaultThumbnailSeconds;
  bool skipBlank = true;  // --no-skip-blank: the frames at their times, blank or not
  std::string format = ".png";  // --format: the saver's format text
  std::string input;  // a path, or a file: URI turned into its path's bytes
  std::string output;
};

struct ThumbnailParse {
  std::optional<ThumbnailCommand> command;  // nothing: unusable (error says why), or help was asked
  std::string error;
  bool help = false;  // --help or -h: the usage, and nothing else
};

// The arguments after "--thumbnail": -s SIZE (or --size) [--time-limit SECONDS]
// [--no-skip-blank] [--format jpeg|png|webp] INPUT OUTPUT. A value follows its option as the next argument, after "=" of
// a long option (--time-limit=5), or joined to -s (-s256); "--" ends the
// options, and before it any other argument that starts with "-" (other than
// "-" itself) is an unknown option.
ThumbnailParse ParseThumbnailArguments(const std::vector<std::string>& arguments);

// The usage of thumbnail runs.
std::string ThumbnailUsageText();

// A file: URL of this machine gives its path, byte for byte
// (LocalPathOfFileUrl: "file:///a%20b.mkv" gives "/a b.mkv"); any other text
// without "://" is a path already. Nothing for a URI of another scheme or
// host, or with a broken escape.
std::optional<std::string> LocalPathOfInput(const std::string& input);

// The exit status: 0 saved, 1 failed (one line on standard error), 2 a bad command line.
int RunThumbnailCommand(const std::vector<std::string>& arguments);

}  // namespace stillreel
