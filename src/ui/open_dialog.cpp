#include "ui/open_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace stillreel {

QStringList SupportedPatterns() {
  static const char* const kPatterns[] = {
      "*.mkv", "*.flv", "*.pmp", "*.divx", "*.avi", "*.mp4",  "*.3gp", "*.dat", "*.qt",   "*.mov",
      "*.mpg", "*.mpeg", "*.m1v", "*.wmv", "*.rmvb", "*.rm",  "*.asf", "*.3gp2", "*.3g2", "*.3gpp",
      "*.fli", "*.flc", "*.m4v", "*.dv",   "*.ogm",  "*.dsm", "*.vob", "*.cin",  "*.ts",  "*.trp"};
  QStringList patterns;
  for (const char* pattern : kPatterns) patterns << QString::fromLatin1(pattern);
  return patterns;
}

QString SupportedFilesFilter() {
  return QString::fromLatin1(kSupportedFilesName) + QStringLiteral(" (") + SupportedPatterns().join(u' ') +
         QStringLiteral(")");
}

std::optional<std::string> AskForVideo(QWidget* parent, const std::string& startFolder) {
  QFileDialog dialog(parent);
  if (!startFolder.empty()) dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(startFolder)));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // one file, which need not exist
  dialog.setNameFilter(SupportedFilesFilter());
  // Linux names are case-sensitive, the patterns are not: CLIP.MKV must show.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.setDefaultSuffix(QString::fromLatin1(kDefaultSuffix));
  // Last: the dialog puts its own "Open" title back whenever its mode changes.
  dialog.setWindowTitle(QString());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return QFile::encodeName(chosen.first()).toStdString();
}

}  // namespace stillreel
