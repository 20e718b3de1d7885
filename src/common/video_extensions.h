#pragma once
// The one list of the file-name extensions the program takes for videos: the
// open dialog's "Supported files", the batch run's folder walk, and (held
// together by a test) the types the desktop entry claims. Lower case; a name
// matches whatever its case.
#include <array>
#include <string_view>

namespace stillreel {

inline constexpr std::array<std::string_view, 34> kVideoExtensions = {
    "mkv", "flv", "pmp", "divx", "avi", "mp4", "3gp", "dat", "qt", "mov", "mpg", "mpeg",
    "m1v", "wmv", "rmvb", "rm", "asf", "3gp2", "3g2", "3gpp", "fli", "flc", "m4v", "dv",
    "ogm", "dsm", "vob", "cin", "ts", "trp", "webm", "ogv", "mts", "m2ts"};

// True when the name's last extension is one of kVideoExtensions, in any case
// ("CLIP.MTS" too); a name that only starts with a dot (".mkv") has none.
bool HasVideoExtension(std::string_view fileName);

}  // namespace stillreel
