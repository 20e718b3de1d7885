#pragma once
// Puts new bytes at a path in one step: they go to a temporary file in the
// path's own folder, are flushed to the disk, and the temporary is renamed
// onto the path. The entry at the path is replaced, not written through, so a
// symbolic link there is replaced by the file and its target keeps what it
// held. Until the rename the entry keeps exactly what it held; on any failure
// the temporary is removed. A kill between writing and renaming can leave a
// hidden ".stillreel-*" file in the folder, which nothing reads.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace stillreel {

// Nothing on success, else why the bytes could not be put there. In a folder
// with the sticky bit an entry that belongs to someone else is never replaced,
// whoever owns the folder and whatever the process may do; nor is an entry
// that is not a regular file or a link (picture/output_check.h). When the
// folder is removed while the bytes are written (another run removing an
// output folder that looked empty), it is made again and the file named there.
// beforeNaming, when given, runs between the write and the naming (for tests).
std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes,
                                               const std::function<void()>& beforeNaming = {});

}  // namespace stillreel
