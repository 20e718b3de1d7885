#include "startup/batch/batch_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "common/message_catalogue.h"
#include "common/path_helpers.h"
#include "common/standalone.h"
#include "startup/batch/batch_extensions.h"
#include "startup/batch/batch_places.h"
#include "startup/batch/batch_shard.h"
#include "startup/batch/batch_sound_only.h"
#include "startup/command_line.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::string& path, bool followLink) {
  struct stat info {};
  const int result = followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  return result == 0 && S_ISDIR(info.st_mode);
}

// An entry of a folder walk: a folder to walk, a video to make, or neither.
enum class EntryKind { Folder, Video, Other };

// What the walk makes of one entry; nothing, with problems noted, when the
// entry cannot be looked at (a path past the system's limit, a link or folder
// that cannot be reached) but may hold or be a video.
std::optional<EntryKind> KindOf(const fs::directory_entry& entry, const BatchOptions& options,
                                std::vector<BatchProblem>& problems) {
  const bool recursive = options.recursive;
  const std::string& full = entry.path().native();
  const bool videoName = HasExtensionIn(entry.path().filename().native(), options.extensions);
  struct stat info {};
  if (lstat(full.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
    if (!videoName) return EntryKind::Other;
    if (stat(full.c_str(), &info) == 0) return S_ISREG(info.st_mode) ? EntryKind::Video : EntryKind::Other;
    if (errno == ENOENT) return EntryKind::Other;  // a dangling link
    problems.push_back({full, FillText(MessageId::FileNotExamined, "", std::strerror(errno))});
    return std::nullopt;
  }
  const int reason = errno;
  // The folder's listing still says what it is, without a look at its path.
  std::error_code error;
  const bool folder = entry.is_directory(error) && !error;
  if (!videoName && !(folder && recursive)) return EntryKind::Other;
  const MessageId what = folder ? MessageId::FolderNotExamined : MessageId::FileNotExamined;
  problems.push_back({full, FillText(what, "", std::strerror(reason))});
  return std::nullopt;
}

// The files below folder whose names look like videos, as paths relative to
// it; a folder that cannot be read and a video that cannot be looked at are
// problems, never left out in silence.
void WalkFolder(const fs::path& folder, const fs::path& relative, const BatchOptions& options,
                std::vector<std::string>& found, std::vector<BatchProblem>& problems) {
  std::error_code error;
  fs::directory_iterator it(folder / relative, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::optional<EntryKind> kind = KindOf(*it, options, problems);
    const fs::path entryRelative = relative / it->path().filename();
    if (kind == EntryKind::Folder && options.recursive) WalkFolder(folder, entryRelative, options, found, problems);
    if (kind == EntryKind::Video) found.push_back(entryRelative.native());
  }
  if (error) problems.push_back({(folder / relative).native(), FillText(MessageId::FolderNotRead, "", error.message())});
}

// The videos of one PATH; place is its place in the output folder (empty: none of its own).
void AddPath(const BatchOptions& options, const NamedPath& path, const std::string& place,
             std::vector<BatchItem>& items, std::vector<BatchProblem>& problems) {
  if (path.folder) {
    std::vector<std::string> relatives;
    WalkFolder(fs::path(path.path), fs::path(), options, relatives, problems);
    std::sort(relatives.begin(), relatives.end());  // bytewise: std::string compares chars as unsigned
    for (const std::string& relative : relatives) {
      const std::string below = place.empty() ? relative : (fs::path(place) / relative).native();
      items.push_back({(fs::path(path.path) / relative).native(), relative, below, {}, true});
    }
    return;
  }
  struct stat info {};
  if (stat(path.path.c_str(), &info) != 0) {
    problems.push_back({path.path, FillText(MessageId::PathNotExamined, "", std::strerror(errno))});
  } else if (!S_ISREG(info.st_mode)) {
    problems.push_back({path.path, FillText(MessageId::PathNotVideoOrFolder)});
  } else {
    const std::string name = fs::path(path.path).filename().native();
    items.push_back({path.path, name, place.empty() ? name : place, {}});
  }
}

// A video named twice (a folder and a file in it) is made once, where it first comes.
void DropRepeats(std::vector<BatchItem>& items) {
  std::set<std::string> seen;
  std::vector<BatchItem> kept;
  for (BatchItem& item : items)
    if (seen.insert(fs::path(item.videoPath).lexically_normal().native()).second) kept.push_back(std::move(item));
  items = std::move(kept);
}

std::vector<BatchItem> TakeShard(const std::vector<BatchItem>& items, const Shard& shard) {
  std::vector<BatchItem> taken;
  for (const BatchItem& item : items)
    if (InShard(item.relativePath, shard)) taken.push_back(item);
  return taken;
}

// The videos of each output path; where several share one, a file the run
// passes by for holding sound alone (a talk.ogg beside its talk.webm) makes
// none, and is left out.
std::map<std::string, std::vector<std::string>> VideosByOutput(const std::vector<BatchItem>& all) {
  std::map<std::string, std::vector<const BatchItem*>> sharing;
  for (const BatchItem& item : all) sharing[item.outputPath].push_back(&item);
  std::map<std::string, std::vector<std::string>> byOutput;
  for (const auto& [output, items] : sharing)
    for (const BatchItem* item : items)
      if (items.size() == 1 || !PassedByAsSoundOnly(item->videoPath, item->walked))
        byOutput[output].push_back(item->videoPath);
  return byOutput;
}

// Videos that would write one picture fail together, each line naming the
// other. Judged over the whole list, so shards on other machines agree.
void RemoveSharedOutputs(const std::vector<BatchItem>& all, std::vector<BatchItem>& items,
                         std::vector<BatchProblem>& problems) {
  std::map<std::string, std::vector<std::string>> byOutput = VideosByOutput(all);
  std::vector<BatchItem> kept;
  for (const BatchItem& item : items) {
    const std::vector<std::string>& sharing = byOutput[item.outputPath];
    if (sharing.size() <= 1 || std::find(sharing.begin(), sharing.end(), item.videoPath) == sharing.end()) {
      kept.push_back(item);
      continue;
    }
    std::string others;
    for (const std::string& video : sharing)
      if (video != item.videoPath) others += (others.empty() ? "" : ", ") + video;
    problems.push_back({item.videoPath, FillText(MessageId::PictureShared, item.outputPath, "", {others})});
  }
  items = std::move(kept);
}

}  // namespace

std::string BatchOutputPath(const BatchOptions& options, const std::string& videoPath,
                            const std::string& relativePath) {
  if (options.outputFolder.empty()) return DefaultOutputPath(videoPath, options.format);
  return (fs::path(options.outputFolder) / DefaultOutputPath(relativePath, options.format)).native();
}

BatchSelection SelectBatchItems(const BatchOptions& options) {
  BatchSelection selection;
  std::vector<NamedPath> paths;
  for (const std::string& path : options.paths) paths.push_back({path, IsFolder(path, true)});
  const std::vector<std::string> places =
      options.outputFolder.empty() ? std::vector<std::string>(paths.size()) : PathPlaces(paths);
  std::vector<BatchItem> all;
  for (size_t i = 0; i < paths.size(); ++i) AddPath(options, paths[i], places[i], all, selection.problems);
  DropRepeats(all);
  for (BatchItem& item : all) item.outputPath = BatchOutputPath(options, item.videoPath, item.outputRelative);
  selection.items = TakeShard(all, options.shard);
  RemoveSharedOutputs(all, selection.items, selection.problems);
  return selection;
}

}  // namespace stillreel
