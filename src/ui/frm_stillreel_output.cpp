// frmStillreel's pictures: where a job's picture goes, and where it went.
#include <QFile>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <optional>
#include <string>

#include "common/job_settings.h"
#include "common/messages.h"
#include "common/path_helpers.h"
#include "picture/output_check.h"
#include "sheet/record_beside.h"
#include "startup/picture_folder.h"
#include "ui/frm_stillreel.h"
#include "ui/save_dialog.h"

namespace stillreel {
namespace {

constexpr const char* kSavedHeading = "Saved: ";
constexpr const char* kOpenFolderLink = "Open folder";

}  // namespace

std::optional<std::string> frmStillreel::OutputPathFor(const std::string& inputPath, const std::string& named) {
  if (!named.empty()) return named;
  const std::string derived = WindowOutputPath(inputPath, CurrentJob().PictureFolder, CurrentJob().Format);
  if (IsHeadless()) return derived;
  if (!services_.folderWritable(derived)) return AskWhereToSave(this, derived);
  // Asked here, so the job is given a path the user chose.
  if (RefuseForeignPicture(derived, true)) return AskToReplaceForeignFile(this, derived);
  if (CurrentJob().Record == 1)
    if (const std::optional<std::string> record = ForeignFileAtRecordPath(derived))
      return AskToReplaceForeignFile(this, derived, *record);
  return derived;
}

// A video named on the command line whose picture would go beside it, in a
// folder the user cannot write: asked where instead. False when the user
// cancelled: no job, and with ExitAfterJob the window ends with status 1.
bool frmStillreel::AskForUnwritableOutput() {
  JobSettings& job = CurrentJob();
  if (IsHeadless() || job.OutputPath != WindowOutputPath(job.InputPath, job.PictureFolder, job.Format)) return true;
  const std::optional<std::string> outputPath = OutputPathFor(job.InputPath, {});
  if (outputPath) {
    job.OutputPath = *outputPath;
    job.OutputDerived = false;
    return true;
  }
  lastJobFailed_ = true;
  if (job.ExitAfterJob) Unload();
  return false;
}

// "Saved: <path>" with an "Open folder" link, the path losing its middle when
// too long (the tooltip keeps it whole); nothing for an empty path.
void frmStillreel::ShowSavedLine(const std::string& picturePath) {
  savedPicture_ = picturePath;
  if (picturePath.empty()) {
    SavedLine->clear();
    SavedLine->setToolTip(QString());
    return;
  }
  const QString path = QFile::decodeName(QByteArray::fromStdString(picturePath));
  const QString link = QString::fromLatin1(kOpenFolderLink);
  const QFontMetrics metrics = SavedLine->fontMetrics();
  const int room = SavedLine->contentsRect().width() - metrics.horizontalAdvance(QString::fromLatin1(kSavedHeading)) -
                   metrics.horizontalAdvance(QStringLiteral("  ") + link);
  const QString shown = metrics.elidedText(path, Qt::ElideMiddle, std::max(room, 0));
  SavedLine->setText(QString::fromLatin1(kSavedHeading) + shown.toHtmlEscaped() +
                     QStringLiteral("&nbsp; <a href=\"folder\">") + link + QStringLiteral("</a>"));
  SavedLine->setToolTip(path);
}

void frmStillreel::OpenPictureFolder() {
  const size_t slash = savedPicture_.rfind(kPathSeparator);
  if (slash == std::string::npos) return;
  const std::string folder = slash == 0 ? std::string(1, kPathSeparator) : savedPicture_.substr(0, slash);
  if (const std::optional<ProgramLaunch> launch = ViewerLaunchFor(folder)) services_.startProgram(*launch);
}

}  // namespace stillreel
