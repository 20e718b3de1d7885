// The window's queue of videos handed over by later copies of the program:
// after the job in progress, in order, never inside a job or under a modal
// box, and the unload of ExitAfterJob once the queue is empty.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include <sys/socket.h>

#include <algorithm>
#include <tuple>

#include "common/program_end.h"
#include "window_fixture.h"

namespace stillreel {
namespace {

using test_support::FrmStillreelTest;

constexpr int kWaitMs = 5000;

// Lets the event loop run for a while, as a job that yields between frames does.
void YieldFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) YieldToEvents();
}

class VideoQueueTest : public FrmStillreelTest {
 protected:
  // Counts the jobs running at once: a queued video must never start inside another job.
  void TrackNesting(std::function<void()> duringFirstJob) {
    duringJob = [this, duringFirstJob](DrawingSurface&, DrawingSurface&, DrawingSurface&) {
      maxJobsAtOnce = std::max(maxJobsAtOnce, ++jobsAtOnce);
      if (jobs.size() == 1 && duringFirstJob) duringFirstJob();
      --jobsAtOnce;
    };
  }
  bool WaitForJobs(size_t count) {
    return QTest::qWaitFor([&] { return jobs.size() >= count; }, kWaitMs);
  }

  int jobsAtOnce = 0, maxJobsAtOnce = 0;
};

TEST_F(VideoQueueTest, VideosHandedOverDuringAJobRunAfterItInOrder) {
  CurrentJob().InputPath = "/v/a.mkv";
  CurrentJob().OpenPath = "/v/a.mkv";
  CurrentJob().OutputPath = "/v/a.jpg";
  frmStillreel& w = MakeWindow();
  TrackNesting([&w] {
    w.EnqueueVideo(test_support::VideoRequest("/v/b.mkv"));
    w.EnqueueVideo(test_support::VideoRequest("/v/My Clips/c.d.mkv", "/out/c.png"));
    YieldFor(600);  // longer than the queue's retry: it must keep waiting
  });
  w.Load();
  ASSERT_TRUE(WaitForJobs(3));
  QTest::qWait(50);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[1].openPath, "/v/b.mkv");
  EXPECT_EQ(jobs[1].outputPath, "/v/b.jpg");  // derived, as "Select" does
  EXPECT_EQ(jobs[2].openPath, "/v/My Clips/c.d.mkv");
  EXPECT_EQ(jobs[2].outputPath, "/out/c.png");
  EXPECT_FALSE(jobs[1].selectEnabled);
  EXPECT_EQ(maxJobsAtOnce, 1);
  EXPECT_EQ(prepared, (std::vector<std::string>{"/v/b.mkv", "/v/My Clips/c.d.mkv"}));
  EXPECT_EQ(Caption()->text(), QStringLiteral("File name:\r\nc.d.mkv"));
  EXPECT_EQ(CurrentJob().InputPath, "/v/My Clips/c.d.mkv");
  EXPECT_FALSE(w.IsUnloaded());
  EXPECT_TRUE(Button("Command1")->isEnabled());
}

TEST_F(VideoQueueTest, IdleWindowRunsAHandedOverVideoAtOnce) {
  frmStillreel& w = MakeWindow();
  w.Load();
  w.EnqueueVideo(test_support::VideoRequest("/v/b.mkv"));
  ASSERT_TRUE(WaitForJobs(1));
  EXPECT_EQ(jobs[0].outputPath, "/v/b.jpg");
  EXPECT_EQ(CurrentJob().OpenPath, "/v/b.mkv");
}

TEST_F(VideoQueueTest, ExitAfterJobUnloadsOnceTheQueueIsEmpty) {
  CurrentJob().OpenPath = "/v/a.mkv";
  CurrentJob().OutputPath = "/v/a.jpg";
  CurrentJob().ExitAfterJob = true;
  frmStillreel& w = MakeWindow();
  TrackNesting([this, &w] {
    w.EnqueueVideo(test_support::VideoRequest("/v/b.mkv"));
    outcome = JobOutcome::Failed;  // the queued job's outcome
  });
  w.Load();
  EXPECT_FALSE(w.IsUnloaded()) << "a video is still queued";
  ASSERT_TRUE(QTest::qWaitFor([&w] { return w.IsUnloaded(); }, kWaitMs));
  EXPECT_EQ(jobs.size(), 2u);
  EXPECT_EQ(w.ExitStatus(), kExitJobFailed);  // the last job's
}

TEST_F(VideoQueueTest, NothingStartsUnderAModalBox) {
  frmStillreel& w = MakeWindow();
  w.Load();
  QDialog box(&w);
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  w.EnqueueVideo(test_support::VideoRequest("/v/b.mkv"));
  QTest::qWait(600);
  EXPECT_TRUE(jobs.empty());
  box.close();
  ASSERT_TRUE(WaitForJobs(1));
  EXPECT_EQ(jobs[0].openPath, "/v/b.mkv");
}

// Each video is prepared as "Select" prepares it; one that cannot be is
// reported and the queue goes on.
TEST_F(VideoQueueTest, UnpreparedVideoIsReportedAndTheQueueGoesOn) {
  prepare = [](const std::string& input) { return input == "/v/bad.mkv" ? std::string() : "/run/" + input.substr(3); };
  frmStillreel& w = MakeWindow();
  w.Load();
  w.EnqueueVideo(test_support::VideoRequest("/v/bad.mkv"));
  w.EnqueueVideo(test_support::VideoRequest("/v/good.mkv"));
  ASSERT_TRUE(WaitForJobs(1));
  EXPECT_EQ(jobs[0].openPath, "/run/good.mkv");
  EXPECT_EQ(jobs[0].outputPath, "/v/good.jpg");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("/v/bad.mkv"), std::string::npos);
  EXPECT_EQ(CurrentJob().InputPath, "/v/good.mkv");
}

TEST_F(VideoQueueTest, UnloadedWindowTakesNoMoreVideos) {
  frmStillreel& w = MakeWindow();
  w.Load();
  w.Unload();
  w.EnqueueVideo(test_support::VideoRequest("/v/b.mkv"));
  QTest::qWait(100);
  EXPECT_TRUE(jobs.empty());
}

// One end of a connected socket pair as the window's reply; the test reads the other.
struct ReplyPair {
  ReplyPair() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0) {
      window = HandOffReply(UniqueFd(ends[0]));
      copy = UniqueFd(ends[1]);
    }
  }
  // The bytes the window sent before it closed its end.
  std::string Answer() const {
    std::string bytes;
    char buffer[16];
    for (ssize_t n; (n = recv(copy.get(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) bytes.append(buffer, size_t(n));
    return bytes;
  }
  HandOffReply window;
  UniqueFd copy;
};

// The options a later copy named serve its job; the window's own serve every
// other job, and each copy hears its own job's status.
TEST_F(VideoQueueTest, HandedOptionsServeTheirJobOnlyAndItsStatusGoesBack) {
  CurrentJob().Thumbnails = "4x4";
  CurrentJob().ScreenSize = "320x180";
  CurrentJob().Position = 0;
  CurrentJob().Quality = 90;
  HandOff still = test_support::VideoRequest("/v/a.mp4", "/v/still5.jpg");
  still.grid = "1x1";
  still.cellSize = "";
  still.position = 5;
  still.quality = 70;
  HandOff gridOnly = test_support::VideoRequest("/v/b.mp4");
  gridOnly.grid = "2x3";
  ReplyPair first, second, third;
  frmStillreel& w = MakeWindow();
  w.Load();
  duringJob = [&](DrawingSurface&, DrawingSurface&, DrawingSurface&) {
    outcome = jobs.size() == 2 ? JobOutcome::Failed : JobOutcome::Saved;
  };
  w.EnqueueVideo(still, std::move(first.window));
  w.EnqueueVideo(gridOnly, std::move(second.window));
  w.EnqueueVideo(test_support::VideoRequest("/v/c.mp4"), std::move(third.window));
  ASSERT_TRUE(WaitForJobs(3));
  QTest::qWait(20);
  const GrabRequest& a = jobs[0].request;
  EXPECT_EQ(a.outputPath, "/v/still5.jpg");
  EXPECT_EQ(std::tie(a.grid, a.cellSize, a.position, a.quality), std::make_tuple("1x1", "", 5, uint8_t{70}));
  const GrabRequest& b = jobs[1].request;
  EXPECT_EQ(std::tie(b.grid, b.cellSize, b.position, b.quality), std::make_tuple("2x3", "320x180", 0, uint8_t{90}));
  const GrabRequest& c = jobs[2].request;
  EXPECT_EQ(std::tie(c.grid, c.cellSize, c.position, c.quality), std::make_tuple("4x4", "320x180", 0, uint8_t{90}));
  EXPECT_EQ(CurrentJob().Thumbnails, "4x4");
  EXPECT_EQ(first.Answer(), std::string("S\0", 2));
  EXPECT_EQ(second.Answer(), std::string("S\1", 2));
  EXPECT_EQ(third.Answer(), std::string("S\0", 2));
}

// A request with no video only brings the window forward: no job, status 0 at once.
// A video that cannot be prepared, or still queued when the window goes, fails its copy.
TEST_F(VideoQueueTest, RequestsWithoutAJobAnswerAtOnce) {
  prepare = [](const std::string& input) { return input == "/v/bad.mkv" ? std::string() : input; };
  ReplyPair raise, bad, left;
  frmStillreel& w = MakeWindow();
  w.Load();
  w.EnqueueVideo(HandOff{}, std::move(raise.window));
  EXPECT_EQ(raise.Answer(), std::string("S\0", 2));
  w.EnqueueVideo(test_support::VideoRequest("/v/bad.mkv"), std::move(bad.window));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, kWaitMs));
  EXPECT_EQ(bad.Answer(), std::string("S\1", 2));
  auto* box = new QDialog(&w);  // keeps the next video waiting in the queue; goes with the window
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
  w.EnqueueVideo(test_support::VideoRequest("/v/c.mkv"), std::move(left.window));
  w.Unload();
  window.reset();
  EXPECT_EQ(left.Answer(), "") << "closed unanswered";
  char byte = 0;
  EXPECT_EQ(recv(left.copy.get(), &byte, 1, MSG_DONTWAIT), 0) << "and closed";
  EXPECT_TRUE(jobs.empty());
}

}  // namespace
}  // namespace stillreel
