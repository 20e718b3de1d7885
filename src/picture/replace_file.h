#pragma once
// Puts new bytes at a path in one step: they go to a temporary file in the
// path's own folder, are flushed to the disk, and the temporary is renamed
// onto the path. The entry at the path is replaced, not written through, so a
// symbolic link there is replaced by the file and its target keeps what it
// held. Until the rename the entry keeps exactly what it held; on any failure
// the temporary is removed. A kill between writing and renaming can leave a
// hidden ".stillreel-*" file in the folder, which nothing reads.
#include <optional>
#include <string>
#include <string_view>

namespace stillreel {

// Nothing on success, else why the bytes could not be put there. In a folder
// with the sticky bit an entry that belongs to someone else (with a folder that
// is not ours) is never replaced, whatever the process may do.
std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace stillreel
