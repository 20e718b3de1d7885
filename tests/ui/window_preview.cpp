// Shows frmStillreel with a stand-in job, to look at the window on a real X
// server: window_preview [PICTURE [STAGE_PAUSE_MS]]. With a picture the job
// runs at load: it walks the progress stages, pausing after each, and puts
// the picture in the preview. "Exit" ends the program.
// window_preview --about opens the About box once the window shows, and
// window_preview --decoder-box a box with the decoder message's Chinese text,
// and window_preview --select clicks "Select" (the open dialog);
// --preferences opens the preferences, --save-dialog the save dialog of a
// video in a folder that cannot be written, --refused-drop the box of a drop
// that is no video.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <string>

#include "common/cancellation.h"
#include "common/job_settings.h"
#include "common/messages.h"
#include "ui/about_entry.h"
#include "ui/frm_stillreel.h"
#include "ui/save_dialog.h"
#include "ui/session.h"
#include "surface/drawing_surface.h"
#include "surface/progress_strip.h"

namespace {

constexpr int kGridCells = 9;

stillreel::JobOutcome StandInJob(const QString& picturePath, int pauseMs, stillreel::DrawingSurface& preview,
                                 stillreel::DrawingSurface& strip) {
  // Each stage yields to the window's events inside the strip's update, so
  // Esc is seen between stages as the real job sees it between frames.
  const auto stage = [&](int value, int maximum, const char* caption) {
    stillreel::ProgressStrip(strip, value, maximum, QString::fromLatin1(caption));
    QThread::msleep(static_cast<unsigned long>(pauseMs));
    stillreel::YieldToEvents();
    return !stillreel::CancelRequested();
  };
  if (!stage(0, 100, "Please wait...Initialize.")) return stillreel::JobOutcome::Cancelled;
  for (int i = 1; i <= kGridCells; ++i)
    if (!stage(i + 1, kGridCells + 4, "Grabber...")) return stillreel::JobOutcome::Cancelled;
  for (int j = 1; j <= kGridCells; ++j)
    if (!stage(j + 2, kGridCells + 4, "Create thumbnails...")) return stillreel::JobOutcome::Cancelled;
  if (!stage(0, 100, "Save picture...")) return stillreel::JobOutcome::Cancelled;
  const QImage picture(picturePath);
  if (picture.isNull()) return stillreel::JobOutcome::Failed;
  QImage fitted(preview.PixelWidth(), preview.PixelHeight(), QImage::Format_RGB32);
  fitted.fill(Qt::white);
  const QImage scaled = picture.scaled(fitted.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  for (int y = 0; y < scaled.height(); ++y)
    for (int x = 0; x < scaled.width(); ++x)
      fitted.setPixel(x + (fitted.width() - scaled.width()) / 2, y + (fitted.height() - scaled.height()) / 2,
                      scaled.pixel(x, y));
  preview.SetPicture(stillreel::PictureObject(fitted));
  return stillreel::JobOutcome::Saved;
}

}  // namespace

int main(int argc, char** argv) {
  stillreel::ChooseQtPlatform();
  QApplication app(argc, argv);
  stillreel::WindowSession session;
  const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  const bool about = first == QStringLiteral("--about");
  const bool decoderBox = first == QStringLiteral("--decoder-box");
  const bool select = first == QStringLiteral("--select");
  const bool preferences = first == QStringLiteral("--preferences");
  const bool saveDialog = first == QStringLiteral("--save-dialog");
  const bool refusedDrop = first == QStringLiteral("--refused-drop");
  const QString picture = first.startsWith(QStringLiteral("--")) ? QString() : first;
  const int pauseMs = argc > 2 ? std::stoi(argv[2]) : 0;
  // A third argument names the video the caption shows.
  stillreel::CurrentJob().InputPath = argc > 3 ? argv[3] : "/home/user/Videos/holiday clip 2024.mkv";
  if (!picture.isEmpty()) stillreel::CurrentJob().OpenPath = stillreel::CurrentJob().InputPath;
  stillreel::CurrentJob().OutputPath = picture.toStdString();

  stillreel::WindowServices services;
  services.grabJob = [&](const stillreel::GrabRequest&, stillreel::DrawingSurface&,
                         stillreel::DrawingSurface& preview, stillreel::DrawingSurface& strip) {
    return StandInJob(picture, pauseMs, preview, strip);
  };
  services.prepareInput = [](const std::string& input) { return input; };
  stillreel::frmStillreel window(std::move(services));
  QObject::connect(&window, &stillreel::frmStillreel::unloaded, &app, [] { QCoreApplication::exit(0); });
  if (about) QTimer::singleShot(500, [] { stillreel::ShowAboutBox(); });
  if (decoderBox)
    QTimer::singleShot(500, [] {
      stillreel::ShowMessage("\xE6\xB2\xA1\xE6\x9C\x89\xE5\x90\x88\xE9\x80\x82\xE8\xBF\x99\xE4\xB8\xAA"
                             "\xE8\xA7\x86\xE9\xA2\x91\xE7\x9A\x84\xE8\xA7\xA3\xE7\xA0\x81\xE5\x99\xA8!",
                             "Stillreel", stillreel::MessageIcon::Information);
    });
  if (select)
    QTimer::singleShot(500, &window,
                       [&window] { window.findChild<QPushButton*>(QStringLiteral("Command1"))->click(); });
  if (preferences)
    QTimer::singleShot(500, &window, [&window] {
      window.findChild<QAction*>(QStringLiteral("PreferencesEntry"))->trigger();
    });
  if (saveDialog)
    QTimer::singleShot(500, &window, [&window] { stillreel::AskWhereToSave(&window, "/media/cdrom/VIDEO_TS/talk.jpg"); });
  if (refusedDrop)
    QTimer::singleShot(500, [] {
      stillreel::ShowMessage("Not videos, so not taken:\nholiday.jpg\nnotes.txt", "Stillreel",
                             stillreel::MessageIcon::Warning);
    });
  window.Load();
  if (window.IsUnloaded()) return window.ExitStatus();
  QApplication::exec();
  return window.ExitStatus();
}
