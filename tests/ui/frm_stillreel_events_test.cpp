// The window's events: load, the job run, "Exit" and unload, close requests,
// the preview click and About.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QTimer>
#include <QWindow>

#include <fstream>

#include "common/program_end.h"
#include "common/path_helpers.h"
#include "window_fixture.h"

namespace stillreel {
namespace {

using test_support::FrmStillreelTest;

// The stream is a temporary, closed at the end of its statement, so the file is complete on disk
// when the path is returned.
std::string WriteFile(const QTemporaryDir& dir, const char* name) {
  const std::string path = QDir(dir.path()).filePath(QString::fromLatin1(name)).toStdString();
  std::ofstream(path) << "x";
  return path;
}

TEST_F(FrmStillreelTest, LoadSetsTheFileNameCaptionFromTheInputPath) {
  struct Case {
    const char* inputPath;
    const char* caption;
  };
  // Only the part after the last slash is shown. A path that ends in a slash has no file name, and
  // the caption is then empty, without the "File name:" heading.
  const Case cases[] = {
      {"/v/talk.mkv", "File name:\r\ntalk.mkv"},
      {"talk.mkv", "File name:\r\ntalk.mkv"},
      {"/v/Übung 1.mkv", "File name:\r\nÜbung 1.mkv"},
      {"/v/folder/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputPath);
    CurrentJob().InputPath = c.inputPath;
    MakeWindow().Load();
    EXPECT_EQ(Caption()->text(), QString::fromUtf8(c.caption));
  }
}

// With no path there is nothing to run, so Load must return with an empty job list and both
// buttons usable.
TEST_F(FrmStillreelTest, LoadWithoutPathShowsTheWindowAndWaits) {
  frmStillreel& w = MakeWindow();
  w.Load();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(jobs.empty());
  EXPECT_TRUE(Button("Command1")->isEnabled());
  EXPECT_TRUE(Button("Command2")->isEnabled());
  EXPECT_FALSE(w.Strip().Visible());
  EXPECT_FALSE(w.IsUnloaded());
}

// The job opens OpenPath, here a script, and not InputPath, which names the video. The recorded
// button states were taken while the job ran; the window's own are read after Load has returned,
// so together they show the buttons being disabled and enabled again.
TEST_F(FrmStillreelTest, LoadWithPathRunsTheJobWithTheButtonsDisabled) {
  CurrentJob().InputPath = "/v/talk.mkv";
  CurrentJob().OpenPath = "/run/VB263.avs";
  CurrentJob().OutputPath = "/v/talk.jpg";
  frmStillreel& w = MakeWindow();
  w.Load();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].openPath, "/run/VB263.avs");
  EXPECT_EQ(jobs[0].outputPath, "/v/talk.jpg");
  EXPECT_FALSE(jobs[0].selectEnabled);
  EXPECT_FALSE(jobs[0].exitEnabled);
  EXPECT_TRUE(Button("Command1")->isEnabled());
  EXPECT_TRUE(Button("Command2")->isEnabled());
  EXPECT_FALSE(w.IsUnloaded());  // no ExitAfterJob
  EXPECT_EQ(w.ExitStatus(), kExitOk);
}

// Headless suppresses only the showing of the window; the job still runs from Load.
TEST_F(FrmStillreelTest, HeadlessLoadRunsTheJobWithoutShowingTheWindow) {
  SetHeadless(true);
  CurrentJob().OpenPath = "/v/a.avi";
  frmStillreel& w = MakeWindow();
  w.Load();
  EXPECT_EQ(jobs.size(), 1u);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(FrmStillreelTest, ExitAfterJobUnloadsWhateverTheOutcomeAndKeepsTheStatus) {
  // Failed stands beside Saved because a failed job must not keep the window open: ExitAfterJob
  // unloads in both cases, and only the exit status tells them apart.
  for (const JobOutcome result : {JobOutcome::Saved, JobOutcome::Failed}) {
    CurrentJob().OpenPath = "/v/a.avi";
    CurrentJob().ExitAfterJob = true;
    outcome = result;
    frmStillreel& w = MakeWindow();
    bool told = false;
    // Connected before Load, because the job, the unload and the signal all happen within that one
    // call.
    QObject::connect(&w, &frmStillreel::unloaded, [&told] { told = true; });
    w.Load();
    EXPECT_TRUE(w.IsUnloaded());
    EXPECT_TRUE(told);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ExitStatus(), result == JobOutcome::Saved ? kExitOk : kExitJobFailed);
  }
}

// Unloading removes the script file named by ScriptPath. The click goes through the real Exit
// button, so the test covers the button's connection as well as the deletion.
TEST_F(FrmStillreelTest, ExitUnloadsAndDeletesTheScript) {
  QTemporaryDir dir;
  CurrentJob().ScriptPath = WriteFile(dir, "VB263.avs");
  frmStillreel& w = MakeWindow();
  w.Load();
  QTest::mouseClick(Button("Command2"), Qt::LeftButton);
  EXPECT_TRUE(w.IsUnloaded());
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(FileExists(CurrentJob().ScriptPath));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FrmStillreelTest, ExitWithoutScriptDeletesNothingAndSaysNothing) {
  QTemporaryDir dir;
  // A file of the same kind as a script, which the job does not name; it must survive an unload
  // that has no ScriptPath to delete.
  const std::string bystander = WriteFile(dir, "keep.avs");
  frmStillreel& w = MakeWindow();
  w.Load();
  w.Unload();
  EXPECT_TRUE(w.IsUnloaded());
  EXPECT_TRUE(FileExists(bystander));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FrmStillreelTest, CloseRequestFromTheWindowManagerIsIgnored) {
  frmStillreel& w = MakeWindow();
  w.Load();
  // A widget has a window handle only once its native window has been created, so this has to come
  // after Load has shown it.
  ASSERT_TRUE(w.windowHandle());
  // What the title bar's close button or the window manager's menu delivers.
  QCloseEvent request;
  QSpontaneKeyEvent::setSpontaneous(&request);
  QApplication::sendEvent(w.windowHandle(), &request);
  EXPECT_FALSE(request.isAccepted());
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.IsUnloaded());
}

// The counterpart of the ignored close request: closing through the application at session end
// must get through, and it must clean up the script just as Exit does.
TEST_F(FrmStillreelTest, ClosingEveryWindowAtSessionEndUnloads) {
  QTemporaryDir dir;
  CurrentJob().ScriptPath = WriteFile(dir, "VB263.avs");
  frmStillreel& w = MakeWindow();
  w.Load();
  QApplication::closeAllWindows();
  EXPECT_TRUE(w.IsUnloaded());
  EXPECT_FALSE(FileExists(CurrentJob().ScriptPath));
}

TEST_F(FrmStillreelTest, PreviewClickOpensAnExistingPictureWhenNoJobDraws) {
  QTemporaryDir dir;
  const std::string picture = WriteFile(dir, "talk sheet.jpg");
  frmStillreel& w = MakeWindow();
  w.Load();
  struct Case {
    const char* what;
    std::string outputPath;
    bool stripShown;
    bool opens;
  };
  // A click opens the picture only if the output path is set, the file exists and the strip is
  // hidden. Each of the first three rows breaks one of these conditions, and the last meets them
  // all.
  const Case cases[] = {
      {"no output yet", "", false, false},
      {"missing output", QDir(dir.path()).filePath("gone.jpg").toStdString(), false, false},
      {"strip shown", picture, true, false},
      {"existing output", picture, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is kept by the fixture across the loop, so without this an earlier launch would
    // count for a later case.
    launches.clear();
    CurrentJob().OutputPath = c.outputPath;
    w.Strip().SetVisible(c.stripShown);
    QTest::mouseClick(Box("PicturePreview"), Qt::LeftButton);
    ASSERT_EQ(launches.size(), c.opens ? 1u : 0u);
    if (!c.opens) continue;
    EXPECT_EQ(launches[0].program, "xdg-open");
    // The file name contains a space and must still arrive as a single argument, unquoted and
    // unsplit.
    EXPECT_EQ(launches[0].arguments, std::vector<std::string>{picture});
    EXPECT_EQ(launches[0].workingFolder, dir.path().toStdString());
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FrmStillreelTest, PreviewClickMakesARelativeOutputAbsolute) {
  QTemporaryDir dir;
  WriteFile(dir, "-x.jpg");
  // The current folder belongs to the whole process. It is put back before the first ASSERT, since
  // a failing ASSERT leaves the function at once and later tests would then run in a folder that
  // has been deleted.
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  CurrentJob().OutputPath = "-x.jpg";  // would read as an option if passed as it stands
  MakeWindow().Load();
  QTest::mouseClick(Box("PicturePreview"), Qt::LeftButton);
  QDir::setCurrent(before);
  ASSERT_EQ(launches.size(), 1u);
  // Made absolute, the argument begins with a slash instead of a dash, so the viewer reads it as a
  // file.
  EXPECT_EQ(launches[0].arguments, std::vector<std::string>{QDir(dir.path()).filePath("-x.jpg").toStdString()});
  EXPECT_EQ(launches[0].workingFolder, dir.path().toStdString());
}

// On Linux a file name is a run of bytes and need not be valid UTF-8. The bytes FF and FE do not
// occur in UTF-8, so a detour through QString would replace them and name another file. The
// pictures need not exist here: ViewerLaunchFor builds the launch without requiring the file.
TEST(ViewerLaunchTest, NamesThatAreNotTextKeepTheirBytes) {
  for (const std::string picture : {"/p/\xff\xfe.jpg", "/p/\xfe\xff.jpg"}) {
    const std::optional<ProgramLaunch> launch = ViewerLaunchFor(picture);
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->arguments, std::vector<std::string>{picture});
    EXPECT_EQ(launch->workingFolder, "/p");
  }
}

TEST_F(FrmStillreelTest, PreviewClickDuringTheJobActsOnlyWhileTheStripIsHidden) {
  QTemporaryDir dir;
  CurrentJob().OpenPath = "/v/a.avi";
  CurrentJob().OutputPath = WriteFile(dir, "a.jpg");
  // Clicks twice within one job, once with the strip shown and once with it hidden. Only the
  // second may open the picture, hence the single launch expected below; a running job alone does
  // not block the preview.
  duringJob = [this](DrawingSurface&, DrawingSurface&, DrawingSurface& strip) {
    strip.SetVisible(true);
    QTest::mouseClick(Box("PicturePreview"), Qt::LeftButton);
    strip.SetVisible(false);
    QTest::mouseClick(Box("PicturePreview"), Qt::LeftButton);
  };
  MakeWindow().Load();
  EXPECT_EQ(launches.size(), 1u);
}

TEST_F(FrmStillreelTest, AboutShowsTheSixLinesWithInformationIcon) {
  frmStillreel& w = MakeWindow();
  w.Load();
  QAction* about = w.findChild<QAction*>(QStringLiteral("AboutEntry"));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(), QStringLiteral("&About"));
  EXPECT_EQ(about->shortcut(), QKeySequence(Qt::Key_F1));
  // Triggers the action directly, which leaves the shortcut and the menu to the two tests that
  // follow.
  about->trigger();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "Stillreel v1.10\r\nCopyright (C) 2026 The Stillreel developers\r\nLicense: GPL-3.0-or-later\r\n\r\n"
            "Home page:\r\nnone yet (see the README)");
  EXPECT_EQ(messages.shown[0].title, "About");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
  EXPECT_FALSE(w.IsUnloaded());
}

TEST_F(FrmStillreelTest, AboutOpensOnF1) {
  frmStillreel& w = MakeWindow();
  w.Load();
  w.activateWindow();
  // Qt delivers a shortcut only to the active window, and activation is asynchronous, so the key
  // must wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_F1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, "About");
}

// A right-click on a control reaches the window's menu, which offers About.
TEST_F(FrmStillreelTest, ContextMenuAnywhereOffersAbout) {
  MakeWindow().Load();
  QStringList offered;
  // Queued before the menu opens, because the menu runs its own event loop inside sendEvent. The
  // callback fires within that loop, notes the entries and closes the menu; without the close,
  // sendEvent would not return. If no menu comes up, the list stays empty and the comparison
  // fails.
  QTimer::singleShot(0, [&offered] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (const QAction* action : menu->actions()) offered << action->text();
      menu->close();
    }
  });
  // The label lies two levels below the window, inside Picture1. It does not handle the event
  // itself, so Qt passes it up through the parents until the window takes it.
  QWidget* label = Caption();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(label, &click);
  EXPECT_EQ(offered, QStringList{QStringLiteral("&About")});
}

}  // namespace
}  // namespace stillreel
