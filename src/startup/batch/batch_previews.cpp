/*
 * Turns a video's picture path into its previews folder, the one name used both to look for
 * finished previews and to tell the copy where to make them.
 */
#include "startup/batch/batch_previews.h"

#include <filesystem>
#include <string_view>

#include "previews/previews_job.h"
#include "startup/previews_command.h"

namespace stillreel {

std::string BatchPreviewsFolder(const std::string& outputPath) {
  constexpr std::string_view kPicture = ".jpg";
  // A path without the ending keeps its whole name: a/clip.jpg gives a/clip, a/clip.png stays as
  // it is.
  const std::string base =
      outputPath.ends_with(kPicture) ? outputPath.substr(0, outputPath.size() - kPicture.size()) : outputPath;
  return base + kPreviewsFolderSuffix;
}

bool BatchOutputExists(const BatchOptions& options, const std::string& videoPath, const std::string& outputPath) {
  if (options.previews) return PreviewsFinished(BatchPreviewsFolder(outputPath), videoPath);
  // Looks at the link itself, not its target, so a symbolic link that points nowhere still counts
  // as an existing output.
  return std::filesystem::exists(std::filesystem::symlink_status(outputPath));
}

std::vector<std::string> PreviewsItemArguments(const BatchOptions& options, const std::string& program,
                                               const BatchItem& item) {
  const PreviewsOptions& previews = options.previewsOptions;
  // Each format brings its own comma and substr(1) below drops the first: ",vtt,bif" is passed on
  // as "vtt,bif". At least one must be on, as substr(1) of an empty text throws.
  const std::string formats = std::string(previews.vtt ? ",vtt" : "") + (previews.playlist ? ",hls" : "") +
                              (previews.bif ? ",bif" : "");
  return {program,
          kPreviewsItemFlag,
          BatchPreviewsFolder(item.outputPath),
          "--interval",
          std::to_string(previews.shape.intervalMs),
          "--tile",
          std::to_string(previews.shape.columns) + "x" + std::to_string(previews.shape.rows),
          "--width",
          std::to_string(previews.shape.tileWidth),
          "--formats",
          formats.substr(1),
          "--quality",
          std::to_string(options.quality),
          "--",
          item.videoPath};
}

}  // namespace stillreel
