#pragma once
// The open dialog of "Select": Qt's own file dialog (the same on every
// desktop), with an empty title, the single filter entry "Supported files",
// one file at a time, no test that the file exists, and "srt" appended to a
// typed name without an extension.
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

class QWidget;

namespace stillreel {

inline constexpr const char* kSupportedFilesName = "Supported files";
inline constexpr const char* kDefaultSuffix = "srt";

// The 30 patterns of the filter entry, in order.
QStringList SupportedPatterns();

// The filter entry as Qt reads it: "Supported files (*.mkv *.flv ...)". Qt
// splits the patterns at blanks, so they are joined by single spaces.
QString SupportedFilesFilter();

// Shows the dialog modal to the parent, in startFolder (file-name bytes; ""
// leaves Qt's choice); the chosen path (as file-name bytes), or nothing when
// the user cancelled.
std::optional<std::string> AskForVideo(QWidget* parent, const std::string& startFolder = "");

}  // namespace stillreel
