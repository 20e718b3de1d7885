#pragma once
// A video in a folder the user cannot write (a disc, a share, another user's
// files) would leave its picture nowhere: the window asks where to save it
// instead, in Qt's own save dialog starting in the folder the last such
// picture went to, else the user's Pictures folder (made when missing).
#include <optional>
#include <string>

class QWidget;

namespace stillreel {

inline constexpr const char* kSaveDialogTitle = "This video's folder cannot be written: save the picture as";
inline constexpr const char* kSaveElsewhereTitle = "Save the picture as";
inline constexpr const char* kForeignPictureTitle = "Replace a file Stillreel did not make?";

// True when a file can be made in the folder of path (tried with a probe
// file, removed at once, so that a read-only mount, an ACL or a missing
// folder count as they will for the save).
bool FolderOfIsWritable(const std::string& path);

// The folder the save dialog starts in: the remembered one, else Qt's
// Pictures location, made when missing; "" when there is none either.
std::string SaveDialogStartFolder();

// Asks where the picture suggested at derivedPath goes; the chosen path
// (remembered for next time), or nothing when the user cancelled.
std::optional<std::string> AskWhereToSave(QWidget* parent, const std::string& derivedPath,
                                          const char* title = kSaveDialogTitle);

// A file that is not a picture of ours at derivedPath (picture/output_check.h),
// or, when recordPath is given, one that is no record of ours there: a box
// asks Replace (derivedPath), Save as… (the save dialog's choice) or Cancel
// (nothing, the file left as it is).
std::optional<std::string> AskToReplaceForeignFile(QWidget* parent, const std::string& derivedPath,
                                                   const std::string& recordPath = "");

}  // namespace stillreel
