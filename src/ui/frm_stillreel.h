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
#include <vector>

#include <QWidget>

#include "common/job_error.h"
#include "sheet/grab_job.h"
#include "startup/hand_off.h"
#include "common/file_url.h"
#include "ui/picture_opener.h"
#include "ui/save_dialog.h"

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
  // Whether a picture can be made in the folder of a path (ui/save_dialog.h).
  std::function<bool(const std::string& path)> folderWritable = FolderOfIsWritable;
};

// Saved preferences for the window's next job: grid, size, position, quality, pictures folder,
// skipping blank cells and how the cells are picked.
void TakePreferences(const JobSettings& saved);

// The grab job's request for the run's settings and paths.
GrabRequest GrabRequestFor(const JobSettings& job);

// The options a later copy named, in place of the window's own.
void ApplyHandedOptions(const HandOff& handed, GrabRequest& request);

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

  // A request handed over by a later copy of the program, or a dropped video
  // (frm_stillreel_queue.cpp). The window raises itself at once. A video runs
  // as if chosen with "Select" (an empty outputPath: derived from the input
  // path), with the options the request names in place of the window's own
  // for that job only, after the job in progress and every video queued
  // before it; never under a modal dialog or box. The reply gets the job's
  // exit status; a request with no video gets 0 once the window is raised.
  // With ExitAfterJob the window unloads once a job ends with the queue empty.
  void EnqueueVideo(HandOff request, HandOffReply reply = {});

  // The three picture boxes that the job draws on.
  DrawingSurface& Canvas();   // Picture3
  DrawingSurface& Preview();  // PicturePreview
  DrawingSurface& Strip();    // PictureProgress

 signals:
  void unloaded();

 protected:
  // Idle, a close request (the close box, Alt+F4, the session ending) unloads
  // the window; during a job it cancels the job and unloads after it.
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
  void FocusSelect();
  bool AskForUnwritableOutput();

  void Command1_Click();  // "Select"
  void TakeVideo(const std::string& video);
  // The picture's path for a video: the one named, else the one beside it (or
  // in the pictures folder), or, when that folder cannot be written, where
  // the user says; nothing when the user cancelled.
  std::optional<std::string> OutputPathFor(const std::string& inputPath, const std::string& named);
  static DroppedItems DroppedItemsOf(const QMimeData& data);
  void ReportRefusedDrops(const std::vector<std::string>& refused);
  void Command2_Click();  // "Exit"
  void PicturePreview_Click();
  // The job of the paths in the run's record; the options a handed-over
  // request names take the place of the window's own for this job.
  void RunJob(const HandOff* handed = nullptr);
  void ShowSharpPreview();
  void SetCaption(const std::string& text);
  void ShowSavedLine(const std::string& picturePath);
  void OpenPictureFolder();
  void SetFileCaption(const std::string& inputPath);
  // Shows why the video could not be prepared; ends the session when that
  // makes all work impossible.
  void ReportUnpreparedInput(const std::string& inputPath, const WindowPreparation& prepared);

  struct QueuedVideo {
    HandOff request;
    HandOffReply reply;
  };
  bool IdleForQueuedVideo() const;
  void RunNextQueuedVideo();
  void StartQueuedVideo(QueuedVideo& video);

  WindowServices services_;
  bool loaded_ = false;
  bool unloaded_ = false;
  bool lastJobFailed_ = false;
  std::optional<int> endStatus_;  // set by a refusal that ended the session
  std::deque<QueuedVideo> queuedVideos_;
  QTimer* queueTimer_ = nullptr;  // made by the first EnqueueVideo; Qt owns it through the window
  bool jobRunning_ = false;
  bool closeRequested_ = false;  // closed during a job: unload once it has ended

  // The controls, named as in the window's design; Qt owns them through their parents.
  QLabel* Picture1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* SavedLine = nullptr;  // where the last picture went, with a link to its folder
  std::string savedPicture_;
  SurfaceBox* PicturePreview = nullptr;
  QWidget* Picture2 = nullptr;
  QWidget* picProgress = nullptr;
  SurfaceBox* Picture3 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
  SurfaceBox* PictureProgress = nullptr;
};

}  // namespace stillreel
