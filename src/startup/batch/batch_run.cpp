#include "startup/batch/batch_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>

#include "common/job_error.h"
#include "common/path_helpers.h"
#include "record/sheet_record.h"
#include "picture/picture_mark.h"
#include "common/program_end.h"
#include "startup/batch/batch_dry_run.h"
#include "startup/batch/batch_files.h"
#include "startup/batch/batch_foreign.h"
#include "startup/batch/batch_options.h"
#include "startup/batch/batch_previews.h"
#include "startup/batch/batch_progress.h"
#include "startup/batch/batch_skip.h"
#include "startup/batch/child_process.h"
#include "startup/batch/output_folder.h"
#include "startup/batch/recorded_frames.h"
#include "startup/settings.h"
#include "video/core/plan_split.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

constexpr int kPollMilliseconds = 250;
// Each copy decodes with threads of its own; two cores each keeps
// copies × decoder threads within the cores.
constexpr int kCoresPerCopy = 2;

// The cores a slot's copies are pinned to: slot s of n takes every n-th
// allowed core from the s-th on (all of them when there are fewer cores than slots).
cpu_set_t SlotCores(int slot, int slots) {
  cpu_set_t allowed, chosen;
  CPU_ZERO(&allowed);
  CPU_ZERO(&chosen);
  sched_getaffinity(0, sizeof allowed, &allowed);
  int seen = 0;
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (!CPU_ISSET(core, &allowed)) continue;
    if (seen++ % slots == slot % slots) CPU_SET(core, &chosen);
  }
  return CPU_COUNT(&chosen) > 0 ? chosen : allowed;
}

// The three stop signals arrive through a descriptor, read between children.
class StopSignals {
 public:
  StopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signalNumber);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    fd_ = UniqueFd(signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC));
  }
  int fd() const { return fd_.get(); }
  // The signal that arrived, or 0.
  int Read() const {
    signalfd_siginfo info{};
    if (!fd_.valid() || read(fd_.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
    return static_cast<int>(info.ssi_signo);
  }

 private:
  UniqueFd fd_;
};

VideoReport FailedReport(const std::string& path, const std::string& reason) {
  return VideoReport{path, "", "", VideoOutcome::Failed, reason};
}

// A video whose picture is there: saved now, or skipped as already made.
VideoReport MadeReport(const BatchOptions& options, const BatchItem& item, VideoOutcome outcome) {
  if (options.previews) return VideoReport{item.videoPath, BatchPreviewsFolder(item.outputPath), "", outcome, ""};
  const std::string record = options.record ? SheetRecordPath(item.outputPath) : "";
  return VideoReport{item.videoPath, item.outputPath, record, outcome, ""};
}

struct Running {
  BatchItem item;
  std::unique_ptr<ChildProcess> child;
};

class BatchRun {
 public:
  BatchRun(const BatchOptions& options, std::deque<BatchItem> queue, BatchProgress& progress)
      : options_(options), queue_(std::move(queue)), progress_(progress) {
    const int cores = MachineCores();
    slots_ = static_cast<int>(options.jobs > 0 ? options.jobs : std::max(1, cores / kCoresPerCopy));
  }

  // 0, or the number of the signal that stopped the run.
  int Run() {
    while (!queue_.empty() || !running_.empty()) {
      StopIfListingClosed();
      if (stopSignal_ == 0) StartWhileRoom();
      WaitForEvents();
      ReapFinished();
    }
    StopIfListingClosed();  // the last lines were lost: the listing is not whole
    return stopSignal_;
  }

 private:
  void StartWhileRoom() {
    while (!queue_.empty() && static_cast<int>(running_.size()) < slots_) {
      BatchItem item = std::move(queue_.front());
      queue_.pop_front();
      Start(std::move(item));
    }
  }

  std::vector<std::string> ItemArguments(const BatchItem& item) const {
    if (options_.previews) return PreviewsItemArguments(options_, ProgramFilePath(), item);
    return {ProgramFilePath(),     kBatchItemFlag,
            item.videoPath,        item.outputPath,
            options_.grid,         options_.cellSize,
            std::to_string(options_.position), std::to_string(options_.quality),
            options_.record ? "1" : "0", JoinedTimes(options_.cellTimes),
            options_.skipBlank ? "1" : "0", options_.pickShots ? "1" : "0",
            options_.format};
  }

  void Start(BatchItem item) {
    if (auto problem = MakeOutputFolders(item.outputPath)) {
      progress_.Report(FailedReport(item.videoPath, *problem));
      return;
    }
    if (auto refusal = RefuseForeignFiles(options_, item)) {
      progress_.Report(FailedReport(item.videoPath, *refusal));
      return;
    }
    Running run{std::move(item), std::make_unique<ChildProcess>()};
    const cpu_set_t cores = SlotCores(nextSlot_++, slots_);
    if (!run.child->Start(ProgramFilePath(), ItemArguments(run.item), cores)) {
      Finish(run);
      return;
    }
    running_.push_back(std::move(run));
  }

  // The folders the picture needs below the output folder; nothing, or why
  // they cannot be made (the true cause: a folder that cannot be written is
  // "Permission denied", not the save's later "No such file or directory").
  // They are never removed again, even when empty: another run (a shard, a
  // second batch over the same tree) may be writing into them.
  std::optional<std::string> MakeOutputFolders(const std::string& outputPath) const {
    if (options_.outputFolder.empty()) return std::nullopt;
    const fs::path folder = fs::path(outputPath).parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) return std::nullopt;
    return FillText(MessageId::OutputSubfolderNotMade, folder.native(), error.message());
  }

  void WaitForEvents() {
    std::vector<pollfd> watched{{signals_.fd(), POLLIN, 0}};
    // Asked for no event, a pipe's write end still reports POLLERR once its reader is gone.
    const int listing = progress_.ListingDescriptor();
    if (listing >= 0) watched.push_back({listing, 0, 0});
    for (const Running& run : running_)
      if (run.child->errorPipe() >= 0) watched.push_back({run.child->errorPipe(), POLLIN, 0});
    poll(watched.data(), watched.size(), kPollMilliseconds);
    if (listing >= 0 && (watched[1].revents & (POLLERR | POLLNVAL))) progress_.NoteListingClosed();
    for (Running& run : running_) run.child->ReadErrors();
    if (const int signalNumber = signals_.Read()) Stop(signalNumber);
    progress_.Show();
  }

  // The first signal asks every copy to stop cleanly and starts no more; a
  // second ends them at once.
  void Stop(int signalNumber, int copySignal) {
    const bool again = stopSignal_ != 0;
    stopSignal_ = signalNumber;
    for (const BatchItem& item : queue_) progress_.Report(VideoReport{item.videoPath, "", "", VideoOutcome::NotRun, ""});
    queue_.clear();
    for (const Running& run : running_) run.child->Signal(again ? SIGKILL : copySignal);
  }
  void Stop(int signalNumber) { Stop(signalNumber, signalNumber); }

  // Nobody reads the listing any more: the run stops as on SIGTERM, and ends
  // with the status a pipe's broken write gives (128 + SIGPIPE).
  void StopIfListingClosed() {
    if (stopSignal_ != 0 || !progress_.ListingClosed()) return;
    progress_.Pass(FillText(MessageId::ListingClosed) + "\n");
    Stop(SIGPIPE, SIGTERM);
  }

  void ReapFinished() {
    for (auto it = running_.begin(); it != running_.end();) {
      if (!it->child->Reap()) {
        ++it;
        continue;
      }
      Finish(*it);
      it = running_.erase(it);
    }
  }

  // A copy that ends without its picture once the run is stopping was
  // stopped, not failed.
  void Finish(const Running& run) {
    if (run.child->Succeeded()) {
      progress_.Pass(run.child->PictureNotes());
      progress_.Report(MadeReport(options_, run.item, VideoOutcome::Saved));
      return;
    }
    if (stopSignal_ != 0) {
      progress_.Report(VideoReport{run.item.videoPath, "", "", VideoOutcome::Stopped, ""});
      return;
    }
    progress_.Report(FailedReport(run.item.videoPath, run.child->FailureReason()));
  }

  const BatchOptions& options_;
  std::deque<BatchItem> queue_;
  BatchProgress& progress_;
  StopSignals signals_;
  std::vector<Running> running_;
  int slots_ = 1;
  int nextSlot_ = 0;
  int stopSignal_ = 0;
};

// --frames-from: the record's grid, cell size and times replace the options'.
bool TakeRecordedFrames(BatchOptions& options) {
  const RecordedFrames recorded = ReadRecordedFrames(options.framesFrom);
  if (!recorded.problem.empty()) {
    std::cerr << "stillreel --batch: --frames-from " << options.framesFrom << ": " << recorded.problem << '\n';
    return false;
  }
  options.grid = recorded.grid;
  options.cellSize = recorded.cellSize;
  options.cellTimes = recorded.cellTimesMicroseconds;
  return true;
}

// Nothing when the run ends at once, with status (the usage asked for: 0).
std::optional<BatchOptions> ReadOptions(const std::vector<std::string>& arguments, int& status) {
  JobSettings settings;
  LoadSettingsFrom(SettingsFilePath(), settings);
  BatchParse parse = ParseBatchArguments(arguments, settings);
  status = kExitUsage;
  if (parse.help) {
    std::cout << BatchUsageText() << std::flush;
    status = kExitOk;
    return std::nullopt;
  }
  if (!parse.options) {
    std::cerr << "stillreel --batch: " << parse.error << '\n' << BatchUsageText();
    return std::nullopt;
  }
  if (!parse.options->framesFrom.empty() && !TakeRecordedFrames(*parse.options)) return std::nullopt;
  return parse.options;
}


}  // namespace

int RunBatch(const std::vector<std::string>& arguments) {
  int status = kExitUsage;
  const std::optional<BatchOptions> options = ReadOptions(arguments, status);
  if (!options) return status;
  if (auto refusal = RefuseOutputFolder(options->outputFolder)) {
    std::cerr << *refusal << '\n';
    return kExitJobFailed;
  }
  BatchSelection selection = SelectBatchItems(*options);
  if (options->dryRun) return ListDryRun(*options, selection);
  // A listing whose reader has gone is a failed write, which stops the run
  // cleanly, not a signal that ends it with its copies still running. The
  // copies start with SIGPIPE at its default again (common/spawn_child.h).
  std::signal(SIGPIPE, SIG_IGN);
  BatchProgress progress(selection.items.size() + selection.problems.size(), stderr, stdout,
                         options->jsonLines ? Listing::JsonLines : Listing::Pictures);
  for (const BatchProblem& problem : selection.problems) progress.Report(FailedReport(problem.path, problem.reason));
  std::deque<BatchItem> queue;
  for (BatchItem& item : selection.items) {
    if (SkippedInRun(*options, item))
      progress.Report(MadeReport(*options, item, VideoOutcome::Skipped));
    else
      queue.push_back(std::move(item));
  }
  const int stopSignal = BatchRun(*options, std::move(queue), progress).Run();
  progress.Summary();
  if (stopSignal != 0) return 128 + stopSignal;
  return progress.AnyFailed() ? kExitJobFailed : kExitOk;
}

}  // namespace stillreel
