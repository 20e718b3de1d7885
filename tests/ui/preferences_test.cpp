// The preferences dialog: opened from the context menu or Ctrl+, with the
// values of the settings file in force, saved to the user's file, and used
// from the next job on.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "common/path_helpers.h"
#include "support/scratch.h"
#include "ui/preferences_dialog.h"
#include "window_fixture.h"

namespace stillreel {
namespace {

using test_support::FrmStillreelTest;

// Drives the preferences dialog of a loaded window and checks what reaches the settings file, the
// current job settings and the next job. A test sets up the file or the job settings, loads the
// window, then calls OpenWith with a callback that reads and fills the fields while the dialog is
// modal. What the callback captured is compared after the dialog has closed. XDG_CONFIG_HOME
// points into a scratch folder, so the settings file used here is the test's own.
class PreferencesTest : public FrmStillreelTest {
 protected:
  // Opens the dialog (from the entry, or with Ctrl+,), lets drive fill it in and press a button.
  bool OpenWith(bool byShortcut, const std::function<void(PreferencesDialog&)>& drive) {
    bool shown = false;
    // Queued before the dialog opens, because the call that opens it returns only once the dialog
    // has closed; the callback runs inside the dialog's own event loop. Without a dialog, shown
    // stays false and the caller's ASSERT_TRUE fails.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      shown = true;
      drive(*dialog);
      // A drive that presses nothing, or a Save that leaves the dialog up, would keep the modal
      // loop running and hang the test.
      if (dialog->isVisible()) dialog->reject();
    });
    if (byShortcut) {
      window->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
      QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    } else {
      window->findChild<QAction*>(QStringLiteral("PreferencesEntry"))->trigger();
    }
    return shown;
  }
  static void Save(PreferencesDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  }
  // Both the object name and the widget class must match the dialog's field; findChild returns
  // null otherwise, and the callers use the result without a check.
  template <typename Field>
  static Field* FieldOf(PreferencesDialog& dialog, const char* name) {
    return dialog.findChild<Field*>(QString::fromLatin1(name));
  }

  // Members are built in this order: config needs scratch, and configHome and userFile need
  // config.
  test_support::ScratchFolder scratch;
  std::filesystem::path config = scratch.path() / "config";
  test_support::ScopedEnv configHome{"XDG_CONFIG_HOME", config.c_str()};
  std::filesystem::path userFile = config / "stillreel" / (ProgramBaseName() + ".ini");
};

TEST_F(PreferencesTest, SavedValuesGoToTheUsersFileAndServeTheNextJob) {
  const std::filesystem::path pictures = scratch.MakeFolder("Stills");
  CurrentJob().Thumbnails = "9x9";  // from the command line: the dialog starts from the file's values
  frmStillreel& w = MakeWindow();
  w.Load();
  QString shownGrid;
  int shownQuality = 0;
  ASSERT_TRUE(OpenWith(false, [&](PreferencesDialog& dialog) {
    shownGrid = FieldOf<QLineEdit>(dialog, "Thumbnails")->text();
    shownQuality = FieldOf<QSpinBox>(dialog, "Quality")->value();
    // The surrounding spaces are dropped on saving: the file below holds 3x2, and so does the
    // job's grid.
    FieldOf<QLineEdit>(dialog, "Thumbnails")->setText(QStringLiteral(" 3x2 "));
    FieldOf<QLineEdit>(dialog, "ScreenSize")->setText(QStringLiteral("200x150"));
    FieldOf<QSpinBox>(dialog, "Position")->setValue(7);
    FieldOf<QSpinBox>(dialog, "Quality")->setValue(70);
    auto* format = FieldOf<QComboBox>(dialog, "Format");
    EXPECT_EQ(format->currentText(), QStringLiteral("JPEG"));
    format->setCurrentIndex(format->findText(QStringLiteral("WebP")));
    FieldOf<QLineEdit>(dialog, "PictureFolder")->setText(QString::fromStdString(pictures.string()));
    FieldOf<QComboBox>(dialog, "Pick")->setCurrentIndex(1);
    FieldOf<QCheckBox>(dialog, "SkipBlank")->setChecked(true);
    Save(dialog);
  }));
  EXPECT_EQ(shownGrid, QStringLiteral("1x1")) << "no settings file: the defaults";
  EXPECT_EQ(shownQuality, 85);
  // Compares the whole text, so the order of the keys counts, as do AVSInput and Record, which the
  // callback leaves alone. The WebP entry is stored as webp, the ticked box as 1 and entry 1 of
  // Pick as shots.
  EXPECT_EQ(test_support::ReadWholeFile(userFile),
            "[Setting]\nPosition=7\nScreenSize=200x150\nThumbnails=3x2\nQuality=70\nFormat=webp\nAVSInput=0\n"
            "Record=0\nPictureFolder=" + pictures.string() + "\nSkipBlank=1\nPick=shots\n");
  w.EnqueueVideo(test_support::VideoRequest("/v/Urlaub/clip.final.mkv"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !jobs.empty(); }, 5000));
  const GrabRequest& job = jobs[0].request;
  EXPECT_EQ(std::tie(job.grid, job.cellSize, job.position, job.quality, job.skipBlank, job.pickShots),
            std::make_tuple("3x2", "200x150", 7, uint8_t{70}, true, true));
  EXPECT_EQ(job.format, ".webp");
  // Only the last extension is replaced, so clip.final.mkv gives clip.final.webp, in the saved
  // picture folder and not beside the video.
  EXPECT_EQ(job.outputPath, (pictures / "clip.final.webp").string());
  // A video handed over with /o still goes where it was told.
  w.EnqueueVideo(test_support::VideoRequest("/v/b.mkv", "/out/b.jpg"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.size() == 2; }, 5000));
  EXPECT_EQ(jobs[1].outputPath, "/out/b.jpg");
}

// Ctrl+, opens it too, with the values of the file in force; Cancel writes nothing.
TEST_F(PreferencesTest, CtrlCommaOpensItWithTheFilesValuesAndCancelWritesNothing) {
  std::filesystem::create_directories(userFile.parent_path());
  const std::string text = "; mine\n[Setting]\nThumbnails=5x5\nQuality=60\nFormat=png\n";
  test_support::WriteWholeFile(userFile, text);
  frmStillreel& w = MakeWindow();
  w.Load();
  QString shownGrid, shownFormat;
  ASSERT_TRUE(OpenWith(true, [&](PreferencesDialog& dialog) {
    shownGrid = FieldOf<QLineEdit>(dialog, "Thumbnails")->text();
    shownFormat = FieldOf<QComboBox>(dialog, "Format")->currentText();
    FieldOf<QLineEdit>(dialog, "Thumbnails")->setText(QStringLiteral("2x2"));
    dialog.reject();
  }));
  EXPECT_EQ(shownGrid, QStringLiteral("5x5"));
  EXPECT_EQ(shownFormat, QStringLiteral("PNG"));
  EXPECT_EQ(test_support::ReadWholeFile(userFile), text);
  // Neither the file's 5x5 nor the rejected 2x2 has reached the job settings.
  EXPECT_EQ(CurrentJob().Thumbnails, "1x1");
}

// A file that cannot be written is reported, and the window keeps its values.
TEST_F(PreferencesTest, AFileThatCannotBeWrittenIsReported) {
  // A plain file where the folder should be: config/stillreel cannot be created below it, not even
  // by root, whom a read-only folder would not stop.
  test_support::WriteWholeFile(config, "not a folder");
  frmStillreel& w = MakeWindow();
  w.Load();
  ASSERT_TRUE(OpenWith(false, [](PreferencesDialog& dialog) {
    FieldOf<QLineEdit>(dialog, "Thumbnails")->setText(QStringLiteral("2x2"));
    Save(dialog);
  }));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find(userFile.string()), std::string::npos) << messages.shown[0].text;
  EXPECT_EQ(CurrentJob().Thumbnails, "1x1");
}

}  // namespace
}  // namespace stillreel
