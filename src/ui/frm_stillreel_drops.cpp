// frmStillreel's drops: the files a file manager drops on the window.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

#include "common/messages.h"
#include "common/path_helpers.h"
#include "common/video_extensions.h"
#include "common/file_url.h"
#include "common/job_error.h"
#include "ui/frm_stillreel.h"
#include "ui/last_folder.h"
#include "version.h"

namespace stillreel {

// A drop of files is taken at any time: its videos join the queue (after the
// job in progress, if one runs) once the drop is over, so the file manager is
// not kept waiting. What is not a video is refused first, with a short box.
void frmStillreel::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedItemsOf(*event->mimeData()).paths.empty()) event->acceptProposedAction();
  else event->ignore();
}

void frmStillreel::dropEvent(QDropEvent* event) {
  const DroppedItems items = DroppedItemsOf(*event->mimeData());
  if (items.paths.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  std::vector<std::string> videos, refused = items.others;
  for (const std::string& path : items.paths) (HasVideoExtension(path) ? videos : refused).push_back(path);
  QTimer::singleShot(0, this, [this, videos, refused] {
    if (!refused.empty()) ReportRefusedDrops(refused);
    for (const std::string& video : videos) {
      RememberVideoFolder(video);
      HandOff request;
      request.inputPath = video;
      EnqueueVideo(std::move(request));
    }
  });
}

DroppedItems frmStillreel::DroppedItemsOf(const QMimeData& data) {
  const QString type = QString::fromLatin1(kUriListMimeType);
  if (!data.hasFormat(type)) return {};
  return DroppedFiles(data.data(type).toStdString());
}

void frmStillreel::ReportRefusedDrops(const std::vector<std::string>& refused) {
  std::string names;
  for (const std::string& item : refused) names += "\n" + TextAfterLast(item, kPathSeparator);
  ShowError(JobError{refused.size() == 1 ? MessageId::DropNotVideo : MessageId::DropsNotVideos, "", "", {names}});
}

}  // namespace stillreel
