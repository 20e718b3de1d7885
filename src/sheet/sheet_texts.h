#pragma once
// The texts printed on the contact sheet: the five header lines and the time
// label of each cell. Times are the video's own (the frames' presentation
// times after the first frame, and the duration to the end of the last
// frame), written with seconds cut, not rounded; without usable times the
// resolution line and every label are left out.
#include <cstdint>
#include <optional>
#include <string>

#include "video/core/avi_types.h"

namespace stillreel {

// The time in whole units of 1 / unitsPerSecond s, rounded down (1.9999 s in
// milliseconds gives 1999); nothing without a time base or outside 64 bits.
std::optional<int64_t> TimeInUnits(const StreamTime& time, int64_t unitsPerSecond);

// The time in whole milliseconds, cut (1.9999 s gives 1999); nothing for a
// time below zero, outside 32 bits or without a time base.
std::optional<int32_t> MillisecondsOf(const StreamTime& time);

// True when the cells' times lie less than a second apart (the duration
// spread over cells + 1 steps), so that whole seconds would repeat.
bool LabelsNeedThousandths(int32_t durationMilliseconds, int64_t cells);

// "File Name: " and the name after the last "/" of the path.
std::string FileNameLine(const std::string& inputPath);
// "Resolution: 1920x1080 - Duration: 00:01:00"; nothing without a duration.
std::optional<std::string> ResolutionLine(int32_t width, int32_t height, std::optional<int32_t> durationMilliseconds);
// The product line, "Stillreel v1.10".
std::string ProductLineText();
// The maker's copyright notice.
std::string CopyrightLine();
// "Home page: " and the project's address.
std::string HomePageLine();

// The cell's time, "hh:mm:ss", or "hh:mm:ss,mmm" with thousandths.
std::string CellLabel(int32_t milliseconds, bool withThousandths);

}  // namespace stillreel
