// A video in a folder the user cannot write: the window asks where its
// picture goes, starting in the Pictures folder, then where the last one went.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "picture/picture_mark.h"
#include "support/scratch.h"
#include "ui/save_dialog.h"
#include "window_fixture.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::FrmStillreelTest;

// Checks the questions the window asks before a picture's path is settled: a save dialog when the
// folder cannot be written, and a message box when a file already there is not the program's own.
// The first test runs the real write probe; the fixtures put a rule on paths in its place. The
// dialogs are modal, so an answer is queued on a timer before the video is handed over, runs while
// the dialog is up, and leaves what it saw in fixture members. The tests then compare those
// members and the recorded jobs.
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
    // rfind with position 0 is a prefix test: a path under /disc/ counts as unwritable and the
    // rest as writable, whether or not the folder exists.
    folderWritable = [](const std::string& path) { return path.rfind("/disc/", 0) != 0; };
  }
  // Hands the video over and lets drive answer the save dialog, if one comes.
  void HandOverAnswering(const std::string& video, const std::function<void(QFileDialog&)>& drive) {
    // Queued first so that the answer is already waiting when the dialog comes up; the 50 ms
    // afterwards keep events running for it.
    QTimer::singleShot(0, [this, drive] { Answer(drive); });
    window->EnqueueVideo(test_support::VideoRequest(video));
    QTest::qWait(50);
  }
  void Answer(const std::function<void(QFileDialog&)>& drive) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      // Looks again every 10 ms with no limit, so use this only where a dialog is sure to come.
      // The lambda copies drive, since the caller's reference may be gone by then.
      QTimer::singleShot(10, [this, drive] { Answer(drive); });
      return;
    }
    shownFolder = dialog->directory().absolutePath().toStdString();
    shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString();
    shownTitle = dialog->windowTitle().toStdString();
    drive(*dialog);
    if (dialog->isVisible()) dialog->reject();
  }
  // fileNameEdit is the name field of Qt's own dialog, not of a native one. accept is protected in
  // QFileDialog, so it is invoked by name.
  static void SaveAs(QFileDialog& dialog, const std::string& path) {
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(path));
    QMetaObject::invokeMethod(&dialog, "accept");
  }

  // Declared first because the three variables below take their paths from it. With HOME inside
  // it, the Pictures folder is the scratch folder's own.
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
    // Made only now, after Answer has noted the starting folder, so this line cannot be what put
    // Pictures there.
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
  // A job that must not come cannot be waited for, so give a wrong one time to turn up.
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

// A photo beside the video that the program did not make: the box asks
// before anything is replaced, and each answer does what it says.
class ForeignFileBoxTest : public SaveDialogTest {
 protected:
  // Presses the box's button whose caption starts with `caption` once it shows;
  // then, for Save as, answers the save dialog with savedAs.
  // Gives up after about two seconds without a box.
  void Press(const QString& caption, const std::string& savedAs = {}, int tries = 200) {
    // True while another try is due; the tests wait for it to turn false. At 200 tries, 10 ms
    // apart, that takes about two seconds, and at 0 no new timer is set.
    pressing = tries > 0;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (pressing) QTimer::singleShot(10, [this, caption, savedAs, tries] { Press(caption, savedAs, tries - 1); });
      return;
    }
    pressing = false;
    boxText = box->text().toStdString();
    // The & in a caption marks its keyboard shortcut and is dropped from a copy of the text, so
    // "Replace" matches "&Replace". Comparing only the start lets "Save as" match a caption that
    // goes on after it.
    for (QAbstractButton* button : box->buttons())
      if (button->text().remove('&').startsWith(caption)) {
        // Queued before the click, because the save dialog may open and block inside it; Answer
        // then polls until that dialog is up.
        if (!savedAs.empty())
          QTimer::singleShot(0, [this, savedAs] { Answer([savedAs](QFileDialog& d) { SaveAs(d, savedAs); }); });
        button->click();
        return;
      }
    box->reject();
  }
  std::string boxText;
  bool pressing = false;
};

TEST_F(ForeignFileBoxTest, ReplaceSaveAsAndCancelDoWhatTheySay) {
  frmStillreel& w = MakeWindow();
  w.Load();
  const fs::path video = scratch.path() / "holiday.mkv";
  const fs::path photo = scratch.path() / "holiday.jpg";
  const fs::path elsewhere = scratch.path() / "holiday sheet.jpg";
  // Plain text without the program's mark, so the window takes it for another program's file.
  test_support::WriteWholeFile(photo, "a holiday photo");
  struct Answer {
    QString button;
    std::string savedAs;
    std::string jobOutput;  // "" when no job runs
  };
  const Answer answers[] = {
      {QStringLiteral("Cancel"), "", ""},
      {QStringLiteral("Save as"), elsewhere.string(), elsewhere.string()},
      {QStringLiteral("Replace"), "", photo.string()},
  };
  // One window and one untouched photo serve the three rounds, so the box comes up each time. The
  // job count stays at 0 for Cancel, goes to 1 for Save as and to 2 for Replace.
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.button.toStdString());
    const size_t before = jobs.size();
    boxText.clear();
    QTimer::singleShot(0, [this, answer] { Press(answer.button, answer.savedAs); });
    w.EnqueueVideo(test_support::VideoRequest(video.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressing; }, 5000));
    QTest::qWait(50);
    EXPECT_NE(boxText.find(photo.string()), std::string::npos) << boxText;
    if (answer.jobOutput.empty()) {
      EXPECT_EQ(jobs.size(), before) << "cancelled: no job";
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.size() == before + 1; }, 5000));
      EXPECT_EQ(jobs.back().outputPath, answer.jobOutput);
      EXPECT_FALSE(jobs.back().request.outputDerived) << "the user chose it: the job may replace it";
    }
    EXPECT_EQ(test_support::ReadWholeFile(photo), "a holiday photo") << "nothing replaced before the job";
  }
}

// With a record asked for, a file of another program at the record's path
// asks the same question, naming that file; a record of ours does not.
TEST_F(ForeignFileBoxTest, AForeignFileAtTheRecordsPathAsksToo) {
  CurrentJob().Record = 1;
  frmStillreel& w = MakeWindow();
  w.Load();
  const fs::path video = scratch.path() / "talk.mkv";
  // The record's path is the picture's path plus .json. No talk.jpg exists here, so the record
  // alone can raise the question.
  const fs::path record = scratch.path() / "talk.jpg.json";
  const struct {
    const char* name;
    std::string text;
    bool asks;
  } cases[] = {
      {"another program's JSON", "{\"tags\": [\"talk\"]}\n", true},
      {"a record of ours", "{\"format\": \"stillreel-sheet-record\", \"format_version\": 1}\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::WriteWholeFile(record, c.text);
    const size_t before = jobs.size();
    boxText.clear();
    QTimer::singleShot(0, [this, &c] { Press(QStringLiteral("Replace"), {}, c.asks ? 200 : 50); });
    w.EnqueueVideo(test_support::VideoRequest(video.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressing; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.size() == before + 1; }, 5000));
    EXPECT_EQ(jobs.back().outputPath, (scratch.path() / "talk.jpg").string());
    if (c.asks) {
      EXPECT_NE(boxText.find(record.string()), std::string::npos) << boxText;
      EXPECT_NE(boxText.find("record"), std::string::npos) << boxText;
      EXPECT_FALSE(jobs.back().request.outputDerived) << "the user chose to replace it";
    } else {
      QTest::qWait(20);  // the watch for a box that never shows runs out before the next case
      // The queued Press has run by now and set pressing, so this waits for the watch to end
      // instead of passing at once.
      ASSERT_TRUE(QTest::qWaitFor([&] { return !pressing; }, 5000));
      EXPECT_TRUE(boxText.empty()) << boxText;
    }
    EXPECT_EQ(test_support::ReadWholeFile(record), c.text) << "nothing replaced before the job";
  }
}

TEST_F(ForeignFileBoxTest, OurOwnPictureIsReplacedWithoutAsking) {
  frmStillreel& w = MakeWindow();
  w.Load();
  const fs::path video = scratch.path() / "talk.mkv";
  const fs::path picture = scratch.path() / "talk.jpg";
  QImage grey(4, 4, QImage::Format_RGB32);
  grey.fill(Qt::gray);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && grey.save(&buffer, "JPEG"));
  const std::optional<std::string> marked = WithPictureMark(jpeg.toStdString(), MarkedFormat::Jpeg, "");
  ASSERT_TRUE(marked);
  test_support::WriteWholeFile(picture, *marked);
  // A box would be cancelled, leaving its text in boxText and no job, so the checks below would
  // fail. The 50 tries end the watch after about half a second.
  QTimer::singleShot(0, [this] { Press(QStringLiteral("Cancel"), {}, 50); });  // were a box to show
  w.EnqueueVideo(test_support::VideoRequest(video.string()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pressing; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.size() == 1; }, 5000));
  EXPECT_EQ(jobs[0].outputPath, picture.string());
  EXPECT_TRUE(boxText.empty()) << boxText;
}

}  // namespace
}  // namespace stillreel
