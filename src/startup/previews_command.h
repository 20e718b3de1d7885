#pragma once
// `stillreel --previews DIR [options] VIDEO...`: seek-bar previews of each
// video into DIR/<name>.trickplay (see previews/previews_job.h). Read before
// Qt and the single-instance rule; always headless.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "previews/previews_layout.h"

namespace stillreel {

inline constexpr const char* kPreviewsFlag = "--previews";
// A batch run's copy: FOLDER is the video's own previews folder, and one VIDEO follows.
inline constexpr const char* kPreviewsItemFlag = "--previews-item";

// The options both forms and a batch run's --previews share.
struct PreviewsOptions {
  PreviewsShape shape;
  bool vtt = true;
  bool playlist = true;
  bool bif = false;
};

// One of --interval MS, --tile CxR, --width W, --formats LIST (of vtt, hls,
// bif, comma-separated, at least one): false with the reason for a value
// it cannot take. Names it does not know give false with an empty reason.
bool ReadPreviewsOption(const std::string& name, const std::string& value, PreviewsOptions& options,
                        std::string& error);

struct PreviewsCommand {
  std::string folder;  // DIR, or with kPreviewsItemFlag the video's own folder
  bool ownFolder = false;
  PreviewsOptions options;
  int quality = 85;
  bool skipExisting = false;
  std::vector<std::string> videos;
};

struct PreviewsParse {
  std::optional<PreviewsCommand> command;
  std::string error;
};

// The arguments after the flag (flag is kPreviewsFlag or kPreviewsItemFlag);
// quality is the settings' JPEG quality unless --quality is given.
PreviewsParse ParsePreviewsArguments(const std::string& flag, const std::vector<std::string>& arguments,
                                     int quality);

std::string PreviewsUsageText();

// The exit status: 0 when every video's previews were made (or found made,
// with --skip-existing), 1 when any failed, 2 for a bad command line, 128 +
// the signal's number when stopped by SIGINT, SIGTERM or SIGHUP.
int RunPreviewsCommand(const std::string& flag, const std::vector<std::string>& arguments);

}  // namespace stillreel
