#include "ui/picture_opener.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace stillreel {

void StartDetached(const ProgramLaunch& launch) {
  QProcess::startDetached(launch.program, launch.arguments, launch.workingFolder);
}

std::optional<ProgramLaunch> ViewerLaunchFor(const std::string& picturePath) {
  if (picturePath.empty()) return std::nullopt;
  const QFileInfo picture(QFile::decodeName(QByteArray::fromStdString(picturePath)));
  const QString absolute = picture.absoluteFilePath();
  // An absolute path starts with "/"; the check guards the opener's option parsing all the same.
  if (absolute.startsWith(u'-')) return std::nullopt;
  return ProgramLaunch{QString::fromLatin1(kDesktopOpener), {absolute}, picture.absolutePath()};
}

}  // namespace stillreel
