#pragma once
// Where a window job puts its picture when no output path was named: the
// settings' PictureFolder, or beside the video when that is empty. Headless
// and batch runs always put it beside the video (DefaultOutputPath).
#include <string>

namespace stillreel {

// The video's name cut before its last "." plus the format's extension, in
// pictureFolder; DefaultOutputPath(inputPath, formatText) when pictureFolder is empty.
std::string WindowOutputPath(const std::string& inputPath, const std::string& pictureFolder,
                             const std::string& formatText);

}  // namespace stillreel
