#pragma once
// frmStillreel, the program's one window: the backdrop, the preview that
// receives the finished picture, the file-name caption, the progress strip
// and the "Select" and "Exit" buttons. Its five events are load, unload, the
// two button clicks and the click of the preview; the job runs at load when
// there is a path to open, and after "Select".
//
// The window reaches the grab job and input preparation only through
// WindowServices, so it can run with stand-ins; RunMainWindow binds the real ones.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QWidget>

#include "common/job_error.h"
#include "sheet/grab_job.h"
#include "ui/picture_opener.h"

class QCloseEvent;
class QKeyEvent;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QLabel;
class QPushButton;
class QTimer;

namespace stillreel {

class DrawingSurface;
class SurfaceBox;
struct JobSettings;

// What input preparation gives the window: the path the video reader opens,
// or "" with, where there is one, the error that says why not (else the
// window names the usual reasons itself). A refusal that makes all work
// impossible (no frame server) ends the window session with endStatus once
// it has been shown.
struct WindowPreparation {
  // Implicit, so that a preparation that only has a path gives it as it is.
  WindowPreparation(std::string path = {}, std::optional<JobError> why = {}, std::optional<int> end = {})
      : openPath(std::move(path)), refusal(std::move(why)), endStatus(end) {}
  std::string openPath;
  std::optional<JobError> refusal;
  std::optional<int> endStatus;
};

struct WindowServices {
  std::function<JobOutcome(const GrabRequest& request, DrawingSurface& canvas, DrawingSurface& preview,
                           DrawingSurface& strip)>
      grabJob;
  // The path the video reader opens for the video (itself or a fresh
  // frame-server script); "" when the path was refused or the script could
  // not be written, with the message when preparation has one of its own.
  std::function<WindowPreparation(const std::string& inputPath)> prepareInput;
  ProgramStarter startProgram = StartDetached;
};

// The grab job's request for the run's settings and paths.
GrabRequest GrabRequestFor(const JobSettings& job);

class frmStillreel final : public QWidget {
  Q_OBJECT

 public:
  explicit frmStillreel(WindowServices services);
  ~frmStillreel() override;

  // The load event: the About entry, the caption, the strip reset, the window
  // shown (not in a headless run), and the job when OpenPath is set. Once.
  void Load();
  // The unload event: deletes the frame-server script when it exists, closes
  // the window and emits unloaded(). Once; later calls do nothing.
  void Unload();
  bool IsUnloaded() const { return unloaded_; }

  // The program's exit status for this window: the status of a refusal that
  // ended it, else kExitJobFailed when the last job failed, else kExitOk.
  int ExitStatus() const;

  // A video handed over by a later copy of the program (frm_stillreel_queue.cpp).
  // It runs as if chosen with "Select" (an empty outputPath: derived from the
  // input path), after the job in progress and every video queued before it;
  // never under a modal dialog or box. With ExitAfterJob the window unloads
  // once a job ends with the queue empty.
  void EnqueueVideo(const std::string& inputPath, const std::string& outputPath = {});

  // The three picture boxes that the job draws on.
  DrawingSurface& Canvas();   // Picture3
  DrawingSurface& Preview();  // PicturePreview
  DrawingSurface& Strip();    // PictureProgress

 signals:
  void unloaded();

 protected:
  // A close request from the window manager is ignored: "Exit" is the way
  // out. A close from the application itself (the desktop session ending) unloads.
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SetUpWindow();
  void CreateControls();
  void CreateBackdrop();
  void CreateButtons();
  void CreateSurfaces();
  void ShowCentred();

  void Command1_Click();  // "Select"
  void TakeVideo(const std::string& video);
  static std::optional<std::string> DroppedVideo(const QMimeData& data);
  void Command2_Click();  // "Exit"
  void PicturePreview_Click();
  void RunJob();
  void ShowSharpPreview();
  void SetCaption(const std::string& text);
  void SetFileCaption(const std::string& inputPath);
  // Shows why the video could not be prepared; ends the session when that
  // makes all work impossible.
  void ReportUnpreparedInput(const std::string& inputPath, const WindowPreparation& prepared);

  struct QueuedVideo {
    std::string inputPath, outputPath;
  };
  bool IdleForQueuedVideo() const;
  void RunNextQueuedVideo();
  void StartQueuedVideo(const QueuedVideo& video);

  WindowServices services_;
  bool loaded_ = false;
  bool unloaded_ = false;
  bool lastJobFailed_ = false;
  std::optional<int> endStatus_;  // set by a refusal that ended the session
  std::deque<QueuedVideo> queuedVideos_;
  QTimer* queueTimer_ = nullptr;  // made by the first EnqueueVideo; Qt owns it through the window
  bool jobRunning_ = false;

  // The controls, named as in the window's design; Qt owns them through their parents.
  QLabel* Picture1 = nullptr;
  QLabel* Label1 = nullptr;
  SurfaceBox* PicturePreview = nullptr;
  QWidget* Picture2 = nullptr;
  QWidget* picProgress = nullptr;
  SurfaceBox* Picture3 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
  SurfaceBox* PictureProgress = nullptr;
};

}  // namespace stillreel
