#pragma once
// The one list of the file-name extensions the program takes for videos: the
// open dialog's "Supported files", the batch run's folder walk, and (held
// together by a test) the types the desktop entry claims. Lower case; a name
// matches whatever its case.
#include <array>
#include <string_view>

namespace stillreel {

inline constexpr std::array<std::string_view, 41> kVideoExtensions = {
    "mkv", "flv", "pmp", "divx", "avi", "mp4", "3gp", "dat", "qt", "mov", "mpg", "mpeg",
    "m1v", "wmv", "rmvb", "rm", "asf", "3gp2", "3g2", "3gpp", "fli", "flc", "m4v", "dv",
    "ogm", "dsm", "vob", "cin", "ts", "trp", "webm", "ogv", "mts", "m2ts", "mxf", "ogg",
    "m2v", "f4v", "mpe", "y4m", "mka"};

// Those of kVideoExtensions whose files as often hold sound alone: a batch
// run's folder walk passes such a file by when it has no video stream.
inline constexpr std::array<std::string_view, 3> kAudioOrVideoExtensions = {"ogg", "mka", "webm"};

// True when the name's last extension is one of kVideoExtensions, in any case
// ("CLIP.MTS" too); a name that only starts with a dot (".mkv") has none.
bool HasVideoExtension(std::string_view fileName);

// The name's last extension, without its dot; empty when it has none (as for
// ".mkv" or "trailing.").
std::string_view LastExtension(std::string_view fileName);

// True when the name's last extension is one of kAudioOrVideoExtensions.
bool HasAudioOrVideoExtension(std::string_view fileName);

}  // namespace stillreel
