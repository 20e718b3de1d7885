#pragma once
// Where a picture's bytes go once they are complete: standard output for
// "-" (picture/standard_output.h), else the file at the path, replaced in one
// step (picture/replace_file.h).
#include <optional>
#include <string>
#include <string_view>

namespace stillreel {

// Nothing on success, else why the bytes could not be put there.
std::optional<std::string> PutPictureBytes(const std::string& path, std::string_view bytes);

}  // namespace stillreel
