// A video whose name holds a double quote, picked in the window: no script
// can quote it, so it is opened directly, and its picture is made.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>

#include "sheet/grab_job.h"
#include "support/scratch.h"
#include "ui/main_window.h"
#include "window_fixture.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

TEST(PrepareForWindow, ANameNoScriptCanHoldIsOpenedDirectly) {
  CurrentJob() = JobSettings{};
  for (const char* path : {"/v/say \"hi\".mkv", "/v/two\nlines.mp4"}) {
    const WindowPreparation prepared = PrepareForWindow(path);
    EXPECT_EQ(prepared.openPath, path);
    EXPECT_FALSE(prepared.refusal.has_value());
    EXPECT_EQ(CurrentJob().ScriptPath, "") << "no script for it";
  }
}

class QuotedNameTest : public test_support::WindowTest {};

TEST_F(QuotedNameTest, TheWindowMakesItsPicture) {
  test_support::ScratchFolder scratch;
  const fs::path video = scratch.path() / "say \"hi\".mp4";
  fs::copy_file(fs::path(STILLREEL_VIDEO_FIXTURES) / "h264_25frames.mp4", video);
  CurrentJob().Thumbnails = "2x2";
  CurrentJob().ScreenSize = "80x60";
  WindowServices services{&GrabJob, &PrepareForWindow};
  services.folderWritable = [](const std::string&) { return true; };
  frmStillreel window(std::move(services));
  window.Load();
  window.EnqueueVideo(test_support::VideoRequest(video.string()));
  const fs::path picture = scratch.path() / "say \"hi\".jpg";
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(picture); }, 20000));
  EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
  EXPECT_EQ(window.ExitStatus(), 0);
}

}  // namespace
}  // namespace stillreel
