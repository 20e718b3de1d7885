#pragma once
// The open dialog of "Select": Qt's own file dialog (the same on every
// desktop), with an empty title, the filter entries "Supported files" (the
// program's video extensions) and "All files", one file at a time, no test
// that the file exists, and a typed name taken as typed.
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

class QWidget;

namespace stillreel {

inline constexpr const char* kSupportedFilesName = "Supported files";
inline constexpr const char* kAllFilesFilter = "All files (*)";

// The patterns of the first filter entry, one per video extension, in order.
QStringList SupportedPatterns();

// The first filter entry as Qt reads it: "Supported files (*.mkv *.flv ...)".
// Qt splits the patterns at blanks, so they are joined by single spaces.
QString SupportedFilesFilter();

// Both entries, "Supported files" first (in force when the dialog opens).
QStringList OpenDialogFilters();

// Shows the dialog modal to the parent, in startFolder (file-name bytes; ""
// leaves Qt's choice); the chosen path (as file-name bytes), or nothing when
// the user cancelled.
std::optional<std::string> AskForVideo(QWidget* parent, const std::string& startFolder = "");

}  // namespace stillreel
