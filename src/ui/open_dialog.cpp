#include "ui/open_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "common/video_extensions.h"

namespace stillreel {

QStringList SupportedPatterns() {
  QStringList patterns;
  for (std::string_view extension : kVideoExtensions)
    patterns << QStringLiteral("*.") + QString::fromLatin1(extension.data(), qsizetype(extension.size()));
  return patterns;
}

QString SupportedFilesFilter() {
  return QString::fromLatin1(kSupportedFilesName) + QStringLiteral(" (") + SupportedPatterns().join(u' ') +
         QStringLiteral(")");
}

QStringList OpenDialogFilters() { return {SupportedFilesFilter(), QString::fromLatin1(kAllFilesFilter)}; }

std::optional<std::string> AskForVideo(QWidget* parent, const std::string& startFolder) {
  QFileDialog dialog(parent);
  if (!startFolder.empty()) dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(startFolder)));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // one file, which need not exist
  dialog.setNameFilters(OpenDialogFilters());
  // Linux names are case-sensitive, the patterns are not: CLIP.MKV must show.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  // Last: the dialog puts its own "Open" title back whenever its mode changes.
  dialog.setWindowTitle(QString());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return QFile::encodeName(chosen.first()).toStdString();
}

}  // namespace stillreel
