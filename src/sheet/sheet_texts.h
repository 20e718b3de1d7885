#pragma once
// The texts printed on the contact sheet: the five header lines and the time
// label of each cell. Times are frame counts over whole frames per second; with
// 0 frames per second there is no time, and the resolution line and every
// label are left out.
#include <cstdint>
#include <optional>
#include <string>

namespace stillreel {

// frames / fps x 1000 in double precision, rounded half to even; nothing when
// fps is 0 or the result does not fit in 32 bits.
std::optional<int32_t> FramesToMilliseconds(int64_t frames, int16_t fps);

// "File Name: " and the name after the last "/" of the path.
std::string FileNameLine(const std::string& inputPath);
// "Resolution: 1920x1080 - Duration: 00:01:00"; nothing without a duration.
std::optional<std::string> ResolutionLine(int32_t width, int32_t height, int32_t lengthFrames, int16_t fps);
// The product line, "Stillreel v1.10".
std::string ProductLineText();
// The maker's copyright notice.
std::string CopyrightLine();
// "Home page: " and the project's address.
std::string HomePageLine();

// The cell's time, "hh:mm:ss"; nothing without a time.
std::optional<std::string> CellLabel(int32_t stamp, int16_t fps);

}  // namespace stillreel
