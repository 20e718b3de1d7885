#pragma once
// Replaces a file whole or not at all: the bytes go to a hidden temporary in
// the file's own folder, are flushed to the disk, and the temporary is then
// renamed onto the path, which replaces a symbolic link there rather than
// writing through it. On failure the path is as it was and the temporary is gone.
#include <string>
#include <string_view>

namespace stillreel {

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace stillreel
