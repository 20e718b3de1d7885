#pragma once
// Where each PATH's pictures go in the output folder when a batch run names
// several PATHs: a folder PATH's tree goes below a folder of its own name, a
// file PATH's picture straight into the output folder under the video's name.
// Where two folder PATHs have one name (two cards' STREAM), the later ones
// get NAME-2, NAME-3, … in the order the PATHs were given, passing over a name
// another PATH has of its own; two file PATHs of one name alike (00000.MTS,
// 00000-2.MTS). With one PATH its tree goes straight into the output folder.
#include <string>
#include <vector>

namespace stillreel {

struct NamedPath {
  std::string path;
  bool folder = false;
};

// The place of each PATH, in their order: the folder name below the output
// folder for a folder PATH, the file name its picture is named after for a
// file PATH. Empty names when there is one PATH (or none): no place of its own.
std::vector<std::string> PathPlaces(const std::vector<NamedPath>& paths);

// The name a PATH goes by: its last component ("STREAM" for
// /media/cardA/STREAM/), the working folder's own for "." or "..", "root" for "/".
std::string PathName(const std::string& path);

}  // namespace stillreel
