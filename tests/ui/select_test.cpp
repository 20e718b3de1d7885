// "Select" through the real Qt file dialog, driven on the offscreen platform.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>

#include "common/program_end.h"
#include "window_fixture.h"

namespace stillreel {
namespace {

using test_support::FrmStillreelTest;

constexpr int kListingTimeoutMs = 5000;
constexpr qsizetype kListedFixtures = 7;  // the fixture files with a supported extension

// The names the dialog lists (and lets the user pick) in its current folder.
QStringList ListedNames(QFileDialog& dialog) {
  auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  if (!view) return {};
  const QAbstractItemModel* model = view->model();
  QStringList names;
  for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
    const QModelIndex index = model->index(row, 0, view->rootIndex());
    if (model->flags(index) & Qt::ItemIsEnabled) names << index.data().toString();
  }
  names.sort(Qt::CaseInsensitive);
  return names;
}

class SelectTest : public FrmStillreelTest {
 protected:
  void SetUp() override {
    FrmStillreelTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"CLIP.MKV", "a.mkv", "notes.txt", "say \"hi\".mkv", "two\nlines.mkv", "Holiday.MTS",
                             "talk.webm", "disc.m2ts", "noext"})
      std::ofstream(Path(name)) << "x";
  }

  std::string Path(const char* name) const {
    return QDir(folder.path()).filePath(QString::fromUtf8(name)).toStdString();
  }

  // Clicks "Select" and hands the dialog, shown on our folder, to the driver.
  void SelectWith(const std::function<void(QFileDialog&)>& drive) {
    QTimer::singleShot(0, [this, drive] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;  // the test's expectations then fail; nothing is left open
      dialog->setDirectory(folder.path());
      const auto loaded = [dialog] { return ListedNames(*dialog).size() >= kListedFixtures; };
      listingLoaded = QTest::qWaitFor(loaded, kListingTimeoutMs);
      listed = ListedNames(*dialog);
      title = dialog->windowTitle();
      drive(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    QTest::mouseClick(Button("Command1"), Qt::LeftButton);
  }

  static void TypeAndAccept(QFileDialog& dialog, const QString& name) {
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    QMetaObject::invokeMethod(&dialog, "accept");  // what the "Open" button does
  }

  // Clicks the listed file (a typed name would have its quotes read as separators) and accepts.
  static void PickAndAccept(QFileDialog& dialog, const QString& name) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
      const QModelIndex index = model->index(row, 0, view->rootIndex());
      if (index.data().toString() != name) continue;
      view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      QMetaObject::invokeMethod(&dialog, "accept");
      return;
    }
    ADD_FAILURE() << "not listed: " << name.toStdString();
  }

  QTemporaryDir folder;
  bool listingLoaded = false;
  QStringList listed;
  QString title = QStringLiteral("(not shown)");
};

// The camcorder and web formats are there too; "All files" shows the rest.
TEST_F(SelectTest, DialogListsSupportedFilesWhateverTheirCaseAndAllFilesOnRequest) {
  MakeWindow().Load();
  QStringList everything;
  SelectWith([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(dialog.defaultSuffix(), QString());
    ASSERT_EQ(dialog.nameFilters().size(), 2);
    EXPECT_TRUE(dialog.nameFilters()[0].startsWith(QStringLiteral("Supported files (*.mkv *.flv *.pmp ")));
    EXPECT_TRUE(
        dialog.nameFilters()[0].endsWith(QStringLiteral(" *.mts *.m2ts *.mxf *.ogg *.m2v *.f4v *.mpe *.y4m *.mka)")));
    EXPECT_EQ(dialog.nameFilters()[1], QStringLiteral("All files (*)"));
    EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("Supported files"));  // the details hidden
    dialog.selectNameFilter(dialog.nameFilters()[1]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ListedNames(dialog).size() > kListedFixtures; }, kListingTimeoutMs));
    everything = ListedNames(dialog);
  });
  EXPECT_TRUE(listingLoaded);
  EXPECT_EQ(listed, (QStringList{"a.mkv", "CLIP.MKV", "disc.m2ts", "Holiday.MTS", "say \"hi\".mkv", "talk.webm",
                                 "two\nlines.mkv"}));
  EXPECT_TRUE(everything.contains(QStringLiteral("notes.txt")));
  EXPECT_TRUE(everything.contains(QStringLiteral("noext")));
  EXPECT_TRUE(title.isEmpty());
}

TEST_F(SelectTest, CancelChangesNothing) {
  CurrentJob().InputPath = "/v/old.mkv";
  CurrentJob().OpenPath = "/v/old.mkv";
  CurrentJob().OutputPath = "/v/old.jpg";
  MakeWindow().Load();
  jobs.clear();
  SelectWith([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_TRUE(jobs.empty());
  EXPECT_TRUE(prepared.empty());
  EXPECT_EQ(CurrentJob().InputPath, "/v/old.mkv");
  EXPECT_EQ(CurrentJob().OutputPath, "/v/old.jpg");
  EXPECT_EQ(Caption()->text(), QStringLiteral("File name:\r\nold.mkv"));
  EXPECT_TRUE(Button("Command1")->isEnabled());
}

// After a start with /o, the result of "Select" still goes next to the video.
TEST_F(SelectTest, ChosenFileRunsAJobWithItsOutputNextToIt) {
  CurrentJob().OutputPath = "/elsewhere/picked.png";
  prepare = [](const std::string& input) { return input + ".avs"; };
  MakeWindow().Load();
  SelectWith([](QFileDialog& dialog) { PickAndAccept(dialog, QStringLiteral("CLIP.MKV")); });
  EXPECT_EQ(prepared, std::vector<std::string>{Path("CLIP.MKV")});
  EXPECT_EQ(CurrentJob().InputPath, Path("CLIP.MKV"));
  EXPECT_EQ(CurrentJob().OpenPath, Path("CLIP.MKV") + ".avs");
  EXPECT_EQ(CurrentJob().OutputPath, Path("CLIP.jpg"));
  EXPECT_EQ(Caption()->text(), QStringLiteral("File name:\r\nCLIP.MKV"));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].openPath, Path("CLIP.MKV") + ".avs");
  EXPECT_EQ(jobs[0].outputPath, Path("CLIP.jpg"));
  EXPECT_FALSE(jobs[0].selectEnabled);
  EXPECT_TRUE(Button("Command1")->isEnabled());
  EXPECT_TRUE(Button("Command2")->isEnabled());
}

// No existence test, and nothing added: a typed name is taken as it is typed.
TEST_F(SelectTest, TypedNameIsTakenAsTyped) {
  for (const char* name : {"noext", "not there"}) {
    SCOPED_TRACE(name);
    MakeWindow().Load();
    SelectWith([name](QFileDialog& dialog) { TypeAndAccept(dialog, QString::fromLatin1(name)); });
    EXPECT_EQ(CurrentJob().InputPath, Path(name));
    EXPECT_EQ(CurrentJob().OutputPath, Path(name) + ".jpg");
    jobs.clear();
    window.reset();
  }
}

TEST_F(SelectTest, SelectAgainWithExitAfterJobUnloads) {
  CurrentJob().ExitAfterJob = true;
  frmStillreel& w = MakeWindow();
  w.Load();
  SelectWith([](QFileDialog& dialog) { TypeAndAccept(dialog, QStringLiteral("a.mkv")); });
  EXPECT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(w.IsUnloaded());
}

// A path the script cannot hold, or a script that cannot be written: a box
// naming the file, no job, and the earlier state kept.
TEST_F(SelectTest, UnpreparedInputIsReportedAndChangesNothing) {
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"say \"hi\".mkv", "double quote or a line break"},
      {"two\nlines.mkv", "double quote or a line break"},
      {"a.mkv", "could not be written"},
  };
  // As input preparation does when the script cannot be written: it has already recorded the script.
  prepare = [](const std::string&) {
    CurrentJob().OpenPath = CurrentJob().ScriptPath = "/run/user/VB263.avs";
    return std::string();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    CurrentJob().InputPath = "/v/old.mkv";
    CurrentJob().OpenPath = "/v/old.mkv";
    CurrentJob().OutputPath = "/v/old.jpg";
    CurrentJob().ScriptPath = "";
    MakeWindow().Load();
    jobs.clear();
    const QString name = QString::fromUtf8(c.name);
    SelectWith([name](QFileDialog& dialog) { PickAndAccept(dialog, name); });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Error");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
    EXPECT_NE(messages.shown[0].text.find(c.reason), std::string::npos);
    EXPECT_NE(messages.shown[0].text.find(Path(c.name)), std::string::npos);
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(CurrentJob().InputPath, "/v/old.mkv");
    EXPECT_EQ(CurrentJob().OpenPath, "/v/old.mkv");
    EXPECT_EQ(CurrentJob().OutputPath, "/v/old.jpg");
    EXPECT_EQ(CurrentJob().ScriptPath, "");
    EXPECT_EQ(Caption()->text(), QStringLiteral("File name:\r\nold.mkv"));
    EXPECT_TRUE(Button("Command1")->isEnabled());
    EXPECT_TRUE(Button("Command2")->isEnabled());
  }
}

// Input preparation that says why it could not prepare (no private folder
// for the script): its own message, once, instead of the usual reasons.
TEST_F(SelectTest, APreparationThatSaysWhyIsReportedInItsOwnWords) {
  prepare = [](const std::string&) {
    return WindowPreparation({}, JobError{MessageId::NoPrivateFolder, "", "no folder of this user's own", {}});
  };
  MakeWindow().Load();
  SelectWith([](QFileDialog& dialog) { PickAndAccept(dialog, QStringLiteral("a.mkv")); });
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, "Error");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
  EXPECT_EQ(messages.shown[0].text, "No private folder for the frame-server script: no folder of this user's own");
  EXPECT_TRUE(jobs.empty());
}

// Without the frame server no work is possible: the box, then the session
// ends with the status start-up gives, through the window's own unload.
TEST_F(SelectTest, AMissingFrameServerEndsTheSessionWithStatusTwo) {
  prepare = [](const std::string&) {
    return WindowPreparation({}, JobError{MessageId::MissingFrameServer, "", "", {}}, kExitUsage);
  };
  bool unloaded = false;
  frmStillreel& window = MakeWindow();
  QObject::connect(&window, &frmStillreel::unloaded, [&] { unloaded = true; });
  window.Load();
  SelectWith([](QFileDialog& dialog) { PickAndAccept(dialog, QStringLiteral("a.mkv")); });
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "error: AviSynth 2.5.7 not installed");
  EXPECT_EQ(messages.shown[0].title, "Error");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  EXPECT_TRUE(unloaded);
  EXPECT_EQ(window.ExitStatus(), kExitUsage);
  EXPECT_TRUE(jobs.empty());
}

}  // namespace
}  // namespace stillreel
