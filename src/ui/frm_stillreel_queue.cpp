// frmStillreel's queue of videos handed over by later copies of the program.
#include <QApplication>
#include <QTimer>

#include "common/job_settings.h"
#include "common/messages.h"
#include "common/program_end.h"
#include "startup/command_line.h"
#include "startup/picture_folder.h"
#include "surface/drawing_surface.h"
#include "ui/frm_stillreel.h"
#include "ui/window_activation.h"

namespace stillreel {
namespace {

// How soon a waiting queue looks again whether the window has become idle.
constexpr int kQueueRetryMilliseconds = 200;

}  // namespace

void frmStillreel::EnqueueVideo(HandOff request, HandOffReply reply) {
  if (unloaded_) return;
  if (!IsHeadless()) RaiseAndActivate(*this, request.startupId, request.activationToken);
  if (request.inputPath.empty()) {
    reply.SendStatus(kExitOk);  // only the window was asked for
    return;
  }
  queuedVideos_.push_back(QueuedVideo{std::move(request), std::move(reply)});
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
  QueuedVideo next = std::move(queuedVideos_.front());
  queuedVideos_.pop_front();
  StartQueuedVideo(next);
  if (!queuedVideos_.empty() && !unloaded_) queueTimer_->start(0);
}

// What "Select" does once its dialog has given a video: input preparation, the
// output path, the caption and the job. The caption paints at the job's first
// yield, after the buttons are disabled.
void frmStillreel::StartQueuedVideo(QueuedVideo& video) {
  JobSettings& job = CurrentJob();
  const std::string& inputPath = video.request.inputPath;
  const std::optional<std::string> outputPath = OutputPathFor(inputPath, video.request.outputPath);
  if (!outputPath) {  // the user did not say where its picture goes
    lastJobFailed_ = true;
    video.reply.SendStatus(kExitJobFailed);
    if (job.ExitAfterJob && queuedVideos_.empty()) Unload();
    return;
  }
  const std::string scriptBefore = job.ScriptPath;
  const WindowPreparation prepared = services_.prepareInput(inputPath);
  const std::string& openPath = prepared.openPath;
  if (openPath.empty()) {
    job.ScriptPath = scriptBefore;
    ReportUnpreparedInput(inputPath, prepared);
    if (unloaded_) return;
    // No picture for it: with ExitAfterJob the window still ends with the queue.
    lastJobFailed_ = true;
    video.reply.SendStatus(kExitJobFailed);
    if (job.ExitAfterJob && queuedVideos_.empty()) Unload();
    return;
  }
  job.InputPath = inputPath;
  job.OpenPath = openPath;
  job.OutputPath = *outputPath;
  job.OutputDerived = false;  // named by the later copy, or asked for by OutputPathFor
  SetFileCaption(job.InputPath);
  RunJob(&video.request);
  video.reply.SendStatus(lastJobFailed_ ? kExitJobFailed : kExitOk);
}

}  // namespace stillreel
