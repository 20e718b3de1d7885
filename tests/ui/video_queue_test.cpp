// The window's queue of videos handed over by later copies of the program:
// after the job in progress, in order, never inside a job or under a modal
// box, and the unload of ExitAfterJob once the queue is empty.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include <algorithm>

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

}  // namespace
}  // namespace stillreel
