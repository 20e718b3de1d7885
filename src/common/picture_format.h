#pragma once
// The picture formats a run may be asked for by name (--format, the settings'
// Format): each name's format text, which is both the picture saver's key
// (picture/picture_io.h) and the extension of a picture path the program
// derives itself. A path the user names keeps its extension, whatever the
// format.
#include <optional>
#include <string>
#include <string_view>

namespace stillreel {

// The format of every run that names none.
inline constexpr const char* kDefaultPictureFormat = ".jpg";

// "jpeg" gives ".jpg", "png" ".png", "webp" ".webp", in any case; blanks
// around the name are dropped. Nothing for any other text.
std::optional<std::string> PictureFormatNamed(std::string_view name);

// The names, for a usage or a refusal: "jpeg, png or webp".
std::string PictureFormatNames();

// The name of a format text (".jpg" gives "jpeg"), as the settings file
// writes it; empty for a text that is not one.
std::string PictureFormatName(std::string_view formatText);

// How a save dialog names the format of a format text ("JPEG", "PNG",
// "WebP"); empty for a text that is not one.
std::string PictureFormatTitle(std::string_view formatText);

}  // namespace stillreel
