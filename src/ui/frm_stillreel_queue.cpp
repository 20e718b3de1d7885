// frmStillreel's queue of videos handed over by later copies of the program.
#include <QApplication>
#include <QTimer>

#include "common/job_settings.h"
#include "startup/command_line.h"
#include "surface/drawing_surface.h"
#include "ui/frm_stillreel.h"

namespace stillreel {
namespace {

// How soon a waiting queue looks again whether the window has become idle.
constexpr int kQueueRetryMilliseconds = 200;

}  // namespace

void frmStillreel::EnqueueVideo(const std::string& inputPath, const std::string& outputPath) {
  if (unloaded_) return;
  queuedVideos_.push_back(QueuedVideo{inputPath, outputPath});
  if (queueTimer_ == nullptr) {
    queueTimer_ = new QTimer(this);
    queueTimer_->setSingleShot(true);
    connect(queueTimer_, &QTimer::timeout, this, [this] { RunNextQueuedVideo(); });
  }
  if (!queueTimer_->isActive()) queueTimer_->start(0);
}

// A queued video starts only from the top of the event loop: not while a job
// or the steps before one yield to events (the job's paths may be half set),
// and not under a modal dialog or box, the open dialog included.
bool frmStillreel::IdleForQueuedVideo() const {
  return !InsideYieldToEvents() && QApplication::activeModalWidget() == nullptr;
}

void frmStillreel::RunNextQueuedVideo() {
  if (unloaded_ || queuedVideos_.empty()) return;
  if (!IdleForQueuedVideo()) {
    queueTimer_->start(kQueueRetryMilliseconds);
    return;
  }
  const QueuedVideo next = queuedVideos_.front();
  queuedVideos_.pop_front();
  StartQueuedVideo(next);
  if (!queuedVideos_.empty()) queueTimer_->start(0);
}

// What "Select" does once its dialog has given a video: input preparation, the
// output path, the caption and the job. The caption paints at the job's first
// yield, after the buttons are disabled.
void frmStillreel::StartQueuedVideo(const QueuedVideo& video) {
  JobSettings& job = CurrentJob();
  const std::string scriptBefore = job.ScriptPath;
  const WindowPreparation prepared = services_.prepareInput(video.inputPath);
  const std::string& openPath = prepared.openPath;
  if (openPath.empty()) {
    job.ScriptPath = scriptBefore;
    ReportUnpreparedInput(video.inputPath, prepared);
    if (unloaded_) return;
    // No picture for it: with ExitAfterJob the window still ends with the queue.
    lastJobFailed_ = true;
    if (job.ExitAfterJob && queuedVideos_.empty()) Unload();
    return;
  }
  job.InputPath = video.inputPath;
  job.OpenPath = openPath;
  job.OutputPath = video.outputPath.empty() ? DefaultOutputPath(video.inputPath) : video.outputPath;
  SetFileCaption(job.InputPath);
  RunJob();
}

}  // namespace stillreel
