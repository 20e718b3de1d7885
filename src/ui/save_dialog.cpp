/*
 * Finds a place for a picture that cannot, or should not, go to its suggested path. A folder is
 * tested by making a file in it, and the save dialog opens in the remembered folder or the
 * Pictures folder with the suggested name filled in. The box about a foreign file can lead into
 * that same dialog. Both questions return a path, or nothing when the user backs out; neither
 * writes the picture.
 */
#include "ui/save_dialog.h"

#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include "common/job_error.h"
#include "common/path_helpers.h"
#include "common/picture_format.h"
#include "ui/last_folder.h"

namespace stillreel {
namespace {

// The suggested picture's own format first: "PNG pictures (*.png)".
QString PicturesFilter(const std::string& derivedPath) {
  // The extension keeps its dot: "clip.png" gives ".png" and the pattern "*.png", while ".jpg"
  // also lists "*.jpeg". An extension without a known title gets the general filter.
  const size_t dot = derivedPath.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : derivedPath.substr(dot);
  const std::string title = PictureFormatTitle(extension);
  if (title.empty()) return QStringLiteral("Pictures (*.jpg *.jpeg *.png *.webp)");
  const std::string patterns = extension == ".jpg" ? "*.jpg *.jpeg" : "*" + extension;
  return QString::fromStdString(title + " pictures (" + patterns + ")");
}

}  // namespace

bool FolderOfIsWritable(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A bare name stands for the current folder, and "/clip.png" for the root, where the cut would
  // leave nothing.
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string probe = folder + "/.stillreel-probe-XXXXXX";
  // mkstemp creates a new file under an unused name and writes that name over the X's in place.
  // The string must therefore be modifiable, and the unlink below removes the file really made.
  const int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

std::string SaveDialogStartFolder() {
  const std::string remembered = RememberedSaveFolder();
  if (!remembered.empty()) return remembered;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // mkpath also succeeds when the folder is already there. An empty result makes AskWhereToSave
  // leave the dialog in Qt's own starting folder.
  if (pictures.isEmpty() || !QDir().mkpath(pictures)) return "";
  return QFile::encodeName(pictures).toStdString();
}

std::optional<std::string> AskWhereToSave(QWidget* parent, const std::string& derivedPath, const char* title) {
  QFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({PicturesFilter(derivedPath), QStringLiteral("All files (*)")});
  const std::string folder = SaveDialogStartFolder();
  if (!folder.empty()) dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(folder)));
  // Just the file name is suggested: an absolute path would move the dialog away from the folder
  // set above.
  dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(TextAfterLast(derivedPath, kPathSeparator))));
  // Last: the dialog puts its own title back whenever its mode changes.
  dialog.setWindowTitle(QString::fromUtf8(title));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const std::string chosen = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  // The folder is remembered as soon as it is chosen, before the picture is written there.
  RememberSaveFolder(chosen);
  return chosen;
}

std::optional<std::string> AskToReplaceForeignFile(QWidget* parent, const std::string& derivedPath,
                                                   const std::string& recordPath) {
  // The record path selects the message alone; Replace returns derivedPath in both cases.
  const std::string text = recordPath.empty()
                               ? MessageText(JobError{MessageId::ForeignPictureInWindow, derivedPath, "", {}})
                               : MessageText(JobError{MessageId::ForeignRecordInWindow, recordPath, "", {}});
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kForeignPictureTitle), QString::fromStdString(text),
                  QMessageBox::NoButton, parent);
  QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::DestructiveRole);
  QPushButton* saveAs = box.addButton(QStringLiteral("&Save as…"), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(cancel);  // Return leaves the file as it is
  // Escape or closing the box counts as Cancel and so ends in the empty result below.
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == replace) return derivedPath;
  if (box.clickedButton() == saveAs) return AskWhereToSave(parent, derivedPath, kSaveElsewhereTitle);
  return std::nullopt;
}

}  // namespace stillreel
