// A video in a folder the user cannot write: the window asks where its
// picture goes, starting in the Pictures folder, then where the last one went.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "support/scratch.h"
#include "ui/save_dialog.h"
#include "window_fixture.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::FrmStillreelTest;

TEST(FolderOfIsWritable, TriesToMakeAFileThere) {
  test_support::ScratchFolder scratch;
  EXPECT_TRUE(FolderOfIsWritable((scratch.path() / "a.jpg").string()));
  EXPECT_FALSE(FolderOfIsWritable("/proc/a.jpg")) << "no file can be made in /proc, not even by root";
  EXPECT_FALSE(FolderOfIsWritable((scratch.path() / "gone" / "a.jpg").string()));
  EXPECT_TRUE(fs::is_empty(scratch.path())) << "the probe is removed";
}

class SaveDialogTest : public FrmStillreelTest {
 protected:
  void SetUp() override {
    FrmStillreelTest::SetUp();
    folderWritable = [](const std::string& path) { return path.rfind("/disc/", 0) != 0; };
  }
  // Hands the video over and lets drive answer the save dialog, if one comes.
  void HandOverAnswering(const std::string& video, const std::function<void(QFileDialog&)>& drive) {
    QTimer::singleShot(0, [this, drive] { Answer(drive); });
    window->EnqueueVideo(test_support::VideoRequest(video));
    QTest::qWait(50);
  }
  void Answer(const std::function<void(QFileDialog&)>& drive) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(10, [this, drive] { Answer(drive); });
      return;
    }
    shownFolder = dialog->directory().absolutePath().toStdString();
    shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString();
    shownTitle = dialog->windowTitle().toStdString();
    drive(*dialog);
    if (dialog->isVisible()) dialog->reject();
  }
  static void SaveAs(QFileDialog& dialog, const std::string& path) {
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(path));
    QMetaObject::invokeMethod(&dialog, "accept");
  }

  test_support::ScratchFolder scratch;
  test_support::ScopedEnv home{"HOME", scratch.path().c_str()};
  test_support::ScopedEnv config{"XDG_CONFIG_HOME", (scratch.path() / "config").c_str()};
  test_support::ScopedEnv state{"XDG_STATE_HOME", (scratch.path() / "state").c_str()};
  std::string shownFolder, shownName, shownTitle;
};

TEST_F(SaveDialogTest, AsksWhereStartingInPicturesThenInTheFolderLastUsed) {
  frmStillreel& w = MakeWindow();
  w.Load();
  const fs::path pictures = scratch.path() / "Pictures";
  const fs::path stills = pictures / "Stills";
  HandOverAnswering("/disc/VIDEO_TS/talk.vob", [&](QFileDialog& dialog) {
    fs::create_directories(stills);
    SaveAs(dialog, (stills / "talk still.jpg").string());
  });
  EXPECT_EQ(shownFolder, pictures.string()) << "Pictures, made when missing";
  EXPECT_EQ(shownName, "talk.jpg");
  EXPECT_EQ(shownTitle, kSaveDialogTitle);
  ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.size() == 1; }, 5000));
  EXPECT_EQ(jobs[0].outputPath, (stills / "talk still.jpg").string());

  HandOverAnswering("/disc/VIDEO_TS/intro.vob", [&](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(shownFolder, stills.string()) << "remembered";
  QTest::qWait(50);
  EXPECT_EQ(jobs.size(), 1u) << "cancelled: no job";

  // A folder that can be written, or an output named by the later copy: no question.
  shownFolder.clear();
  w.EnqueueVideo(test_support::VideoRequest("/home/u/a.mkv"));
  w.EnqueueVideo(test_support::VideoRequest("/disc/b.vob", "/home/u/b.jpg"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.size() == 3; }, 5000));
  EXPECT_EQ(jobs[1].outputPath, "/home/u/a.jpg");
  EXPECT_EQ(jobs[2].outputPath, "/home/u/b.jpg");
  EXPECT_TRUE(shownFolder.empty());
}

}  // namespace
}  // namespace stillreel
