#include "startup/batch/batch_places.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace stillreel {
namespace {

namespace fs = std::filesystem;

// The name with "-k" put in: after a folder's name, before a file's extension.
std::string Numbered(const std::string& name, bool folder, int k) {
  const std::string suffix = "-" + std::to_string(k);
  if (folder) return name + suffix;
  const fs::path file(name);
  return file.stem().native() + suffix + file.extension().native();
}

}  // namespace

std::string PathName(const std::string& path) {
  fs::path normal = fs::path(path).lexically_normal();
  if (normal.filename() == "." || normal.filename() == "..") {
    std::error_code error;
    normal = fs::absolute(normal, error).lexically_normal();
  }
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();  // "a/b/"
  const std::string name = normal.filename().native();
  return name.empty() ? "root" : name;
}

std::vector<std::string> PathPlaces(const std::vector<NamedPath>& paths) {
  std::vector<std::string> places(paths.size());
  if (paths.size() < 2) return places;
  // Folders and files are named apart: a folder STREAM and STREAM.mp4's picture never meet.
  std::set<std::pair<bool, std::string>> own, taken;
  for (const NamedPath& path : paths) own.insert({path.folder, PathName(path.path)});
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string name = PathName(paths[i].path);
    std::string place = name;
    for (int k = 2; taken.count({paths[i].folder, place}) > 0; ++k) {
      place = Numbered(name, paths[i].folder, k);
      if (own.count({paths[i].folder, place}) > 0) place = name;  // another PATH's own name: on to the next
    }
    taken.insert({paths[i].folder, place});
    places[i] = place;
  }
  return places;
}

}  // namespace stillreel
