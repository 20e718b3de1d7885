// The window as a desktop user meets it: what a failed or cancelled job
// leaves on screen, the keyboard, a dropped file, the remembered folder and
// the caption of a long file name.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "common/cancellation.h"
#include "common/program_end.h"
#include "support/scratch.h"
#include "common/file_url.h"

#include <filesystem>
#include <optional>

#include "window_fixture.h"

namespace stillreel {
namespace {

using test_support::FrmStillreelTest;

// Takes the surface's own pixel size, so that the colour covers all of it and ShowsOnly can find
// it on every pixel.
PictureObject Filled(const DrawingSurface& box, QColor colour) {
  QImage image(box.PixelWidth(), box.PixelHeight(), QImage::Format_RGB32);
  image.fill(colour);
  return PictureObject(image);
}

bool ShowsOnly(const DrawingSurface& box, QColor colour) {
  const QImage image = box.Image().Image();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != colour) return false;
  // A null image has no rows and passes the loops without a single comparison; this keeps it from
  // counting as a match.
  return !image.isNull();
}

// The preview never keeps a picture under the name of a file whose job failed.
TEST_F(FrmStillreelTest, AFailedJobClearsThePreviewAndASavedOneKeepsIt) {
  const struct {
    JobOutcome outcome;
    bool keepsPicture;
  } cases[] = {{JobOutcome::Saved, true}, {JobOutcome::Failed, false}, {JobOutcome::Cancelled, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    CurrentJob().InputPath = CurrentJob().OpenPath = "/v/b.mkv";
    CurrentJob().OutputPath = "/v/b.jpg";
    outcome = c.outcome;
    // Paints the preview red in the middle of the job, as a job does that gets some way before it
    // fails.
    duringJob = [](DrawingSurface&, DrawingSurface& preview, DrawingSurface&) {
      preview.SetPicture(Filled(preview, Qt::red));
    };
    frmStillreel& w = MakeWindow();
    // Set before Load, so blue afterwards would mean that the old picture survived, red that the
    // unfinished one did. A job that was not saved may leave neither, only the white ground.
    w.Preview().SetPicture(Filled(w.Preview(), Qt::blue));  // the previous video's sheet
    w.Load();
    EXPECT_EQ(ShowsOnly(w.Preview(), Qt::red), c.keepsPicture);
    EXPECT_EQ(ShowsOnly(w.Preview(), Qt::white), !c.keepsPicture);
  }
}

// A stand-in for the job's frame loop: between "frames" it yields to the
// window's events and looks for a stop, as the grab job does.
JobOutcome PollForCancel(int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    // Events come first, then the check: a key posted before the loop is delivered in frame 0 and
    // seen at once. The frame count bounds the loop, so a stop that does not arrive ends as Saved
    // instead of hanging the test.
    YieldToEvents();
    if (CancelRequested()) return JobOutcome::Cancelled;
  }
  return JobOutcome::Saved;
}

// Presses the key where a user's press would arrive: at the focused widget,
// or at the window when no control has the focus; Qt hands a key a control
// does not take on to the window.
void PostKey(QWidget& window, int key) {
  QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
  // The events are only queued, and Qt deletes them after delivery. Nothing happens until the
  // caller lets events run, through YieldToEvents or a wait.
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

TEST_F(FrmStillreelTest, EscDuringAJobCancelsItAndTheButtonsComeBack) {
  CurrentJob().InputPath = CurrentJob().OpenPath = "/v/lang.mkv";
  CurrentJob().OutputPath = "/v/lang.jpg";
  int framesTaken = 0;
  // Runs inside Load, in place of the real job. The result is stored in the fixture's outcome,
  // which becomes the result of the job, so the window sees a cancelled job only if Esc really
  // reached it.
  duringJob = [&](DrawingSurface&, DrawingSurface&, DrawingSurface&) {
    EXPECT_FALSE(CancelRequested());
    PostKey(*window, Qt::Key_Escape);
    outcome = PollForCancel(1000);
    // Not a frame count: it marks that the callback ran through, because a callback that was
    // skipped would also skip the checks in it.
    framesTaken = 1;
    EXPECT_EQ(CancelCauseNow(), CancelCause::User);
  };
  frmStillreel& w = MakeWindow();
  w.Load();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(framesTaken, 1);
  EXPECT_EQ(outcome, JobOutcome::Cancelled);
  EXPECT_EQ(Caption()->text(), QStringLiteral("Cancelled."));
  EXPECT_TRUE(messages.shown.empty()) << "a cancelled job shows no box";
  EXPECT_TRUE(Button("Command1")->isEnabled());
  EXPECT_TRUE(Button("Command2")->isEnabled());
  EXPECT_FALSE(w.Strip().Visible());
  EXPECT_EQ(w.ExitStatus(), kExitJobFailed);
  EXPECT_FALSE(w.IsUnloaded());
}

// The literal 1 pins the number that a calling script sees; comparing with the constant would
// still pass if its value changed.
TEST_F(FrmStillreelTest, ACancelledJobWithExitAfterJobEndsWithStatusOne) {
  CurrentJob().InputPath = CurrentJob().OpenPath = "/v/lang.mkv";
  CurrentJob().ExitAfterJob = true;
  duringJob = [&](DrawingSurface&, DrawingSurface&, DrawingSurface&) {
    PostKey(*window, Qt::Key_Escape);
    outcome = PollForCancel(1000);
  };
  frmStillreel& w = MakeWindow();
  w.Load();
  EXPECT_EQ(outcome, JobOutcome::Cancelled);
  EXPECT_TRUE(w.IsUnloaded());
  EXPECT_EQ(w.ExitStatus(), 1);
}

TEST_F(FrmStillreelTest, EachJobStartsWithoutAnEarlierStopAndEscOutsideAJobDoesNothing) {
  // The stop is global state and outlives a job. Starting a job must clear it, or the poll below
  // would end in its first frame as Cancelled.
  RequestCancel(CancelCause::User);  // left from an earlier job
  CurrentJob().InputPath = CurrentJob().OpenPath = "/v/a.mkv";
  duringJob = [&](DrawingSurface&, DrawingSurface&, DrawingSurface&) { outcome = PollForCancel(3); };
  frmStillreel& w = MakeWindow();
  w.Load();
  EXPECT_EQ(outcome, JobOutcome::Saved);
  // No job is running now, so the delivered key must neither leave a stop behind nor replace the
  // file name in the caption.
  PostKey(w, Qt::Key_Escape);
  YieldToEvents();
  EXPECT_FALSE(CancelRequested());
  EXPECT_EQ(Caption()->text(), QStringLiteral("File name:\r\na.mkv"));
}

TEST_F(FrmStillreelTest, SelectHasTheFocusAtStartAndAfterEveryJob) {
  frmStillreel& w = MakeWindow();
  w.Load();
  // focusWidget names the control that holds the focus within this window, whether or not the
  // window itself is active.
  EXPECT_EQ(w.focusWidget(), Button("Command1"));
  Button("Command2")->setFocus();
  CurrentJob().InputPath = CurrentJob().OpenPath = "/v/a.mkv";
  // Destroys the first window, so w must not be used from here on.
  window.reset();
  duringJob = [this](DrawingSurface&, DrawingSurface&, DrawingSurface&) {
    Button("Command2")->setFocus();  // wherever the focus went meanwhile
  };
  frmStillreel& again = MakeWindow();
  again.Load();
  ASSERT_EQ(jobs.size(), 1u);
  // Qt takes the focus away from a button that is disabled, as both are during a job, so it has to
  // be given back once they are enabled again.
  EXPECT_EQ(again.focusWidget(), Button("Command1"));
}

TEST_F(FrmStillreelTest, ReturnAndEnterPressTheFocusedButton) {
  // Qt has two codes here, Key_Return for the main keyboard and Key_Enter for the keypad, and a
  // button must answer to both.
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    // Select: the open dialog comes up (and is cancelled).
    bool dialogShown = false;
    frmStillreel& w = MakeWindow();
    w.Load();
    // The dialog is modal and runs its own event loop, so the test cannot act on it in sequence.
    // The timer keeps firing inside that loop, looks every 10 ms for the dialog and rejects it.
    QTimer closer;  // closes the dialog once it is up; ends with the test either way
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        dialogShown = true;
        dialog->reject();
      }
    });
    closer.start(10);
    PostKey(w, key);
    // Waiting also runs the event loop, which is what delivers the posted key. If no dialog opens,
    // the test fails after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogShown; }, 5000));
    closer.stop();
    EXPECT_FALSE(w.IsUnloaded());
    // Exit, once it has the focus.
    Button("Command2")->setFocus();
    PostKey(w, key);
    YieldToEvents();
    EXPECT_TRUE(w.IsUnloaded());
    // This window is unloaded; the second key starts with a new one.
    window.reset();
  }
}

TEST(DroppedFilePath, TakesOneLocalFileUrlDecodedByteByByte) {
  // Each %XX becomes one byte, with no check for UTF-8, and the result is not decoded again:
  // %2342%25 gives #42%. Exactly one file must be left after comments and blank lines, and its
  // host must be empty or localhost. An escaped NUL is refused because it would end the path early
  // in C calls. The UTF-8 name is written as two literals since the b after \x9C would be read as
  // another hex digit.
  const struct {
    const char* name;
    std::string uriList;
    std::optional<std::string> path;
  } cases[] = {
      {"file manager's list", "file:///home/u/Clips/a%20b.mkv\r\n", "/home/u/Clips/a b.mkv"},
      {"Latin-1 name, not UTF-8", "file:///v/%E9t%E9.mkv\r\n", "/v/\xE9t\xE9.mkv"},
      {"UTF-8 name", "file:///v/%C3%9Cbung.mkv", "/v/\xC3\x9C" "bung.mkv"},
      {"localhost", "file://localhost/v/a.mkv\r\n", "/v/a.mkv"},
      {"no authority", "file:/v/a.mkv\n", "/v/a.mkv"},
      {"comment and blank lines", "# from the desktop\r\n\r\nfile:///v/a.mkv\r\n", "/v/a.mkv"},
      {"escaped hash and percent", "file:///v/%2342%25.mkv", "/v/#42%.mkv"},
      {"two files", "file:///v/a.mkv\r\nfile:///v/b.mkv\r\n", std::nullopt},
      {"another scheme", "https://example.com/a.mkv\r\n", std::nullopt},
      {"another host", "file://elsewhere.example/v/a.mkv\r\n", std::nullopt},
      {"broken escape", "file:///v/a%2.mkv", std::nullopt},
      {"escaped NUL", "file:///v/a%00.mkv", std::nullopt},
      {"empty list", "", std::nullopt},
      {"relative", "file:a.mkv", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DroppedFilePath(c.uriList), c.path) << c.name;
}

// Sends a drag of the uri-list onto the window and drops it; whether the window took it.
bool DropOn(QWidget& window, const std::string& uriList) {
  // The events hold only a pointer to the data, so it has to outlive both of them.
  QMimeData data;
  data.setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(uriList));
  const QPoint at = window.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  // A refused drag gets no drop event, just as on a desktop.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  YieldToEvents();  // the job starts once the drop is over
  return drop.isAccepted();
}

TEST_F(FrmStillreelTest, ADroppedFileIsTakenAsIfPickedInTheDialog) {
  test_support::ScratchFolder state;
  // An accepted drop writes the remembered folder, so the state home points into a scratch folder
  // and not at the user's own.
  test_support::ScopedEnv stateHome("XDG_STATE_HOME", state.path().c_str());
  frmStillreel& w = MakeWindow();
  w.Load();
  // A leftover output path from an earlier job; the drop must replace it with one beside the new
  // video, ending in .jpg.
  CurrentJob().OutputPath = "/given/with/o.jpg";
  ASSERT_TRUE(DropOn(w, "file:///v/Ferien/%E9t%E9%201.mkv\r\n"));
  // %E9 stands for one Latin-1 byte and %20 for a space. The bytes must reach the preparation, the
  // job and the input path unchanged.
  const std::string video = "/v/Ferien/\xE9t\xE9 1.mkv";
  EXPECT_EQ(prepared, std::vector<std::string>{video});
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].openPath, video);
  EXPECT_EQ(jobs[0].outputPath, "/v/Ferien/\xE9t\xE9 1.jpg");
  EXPECT_EQ(CurrentJob().InputPath, video);
  EXPECT_FALSE(DropOn(w, "file:///v/a.mkv\r\nfile:///v/b.mkv\r\n"));
  EXPECT_FALSE(DropOn(w, "http://example.com/a.mkv\r\n"));
  EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(FrmStillreelTest, ADropWhileAJobRunsIsRefusedWithNoEffect) {
  test_support::ScratchFolder state;
  test_support::ScopedEnv stateHome("XDG_STATE_HOME", state.path().c_str());
  CurrentJob().InputPath = CurrentJob().OpenPath = "/v/a.mkv";
  CurrentJob().OutputPath = "/v/a.jpg";
  // Starts as true, so the test also fails if the callback does not run.
  bool taken = true;
  duringJob = [&](DrawingSurface&, DrawingSurface&, DrawingSurface&) { taken = DropOn(*window, "file:///v/b.mkv"); };
  frmStillreel& w = MakeWindow();
  w.Load();
  // A drop starts its job only when events run, so one wrongly accepted during the job would show
  // up here as a second entry in jobs.
  YieldToEvents();
  EXPECT_FALSE(taken);
  EXPECT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(prepared.empty());
  EXPECT_EQ(CurrentJob().InputPath, "/v/a.mkv");
  EXPECT_EQ(CurrentJob().OutputPath, "/v/a.jpg");
  // The remembered folder must not change either: a refused drop does not even create the state
  // file.
  EXPECT_FALSE(std::filesystem::exists(state.path() / "stillreel" / "state"));
}

TEST_F(FrmStillreelTest, TheOpenDialogStartsInTheFolderOfTheLastVideo) {
  test_support::ScratchFolder state;
  // The test does not create the folder "fresh"; saving the state has to make it, together with
  // the stillreel folder below it.
  test_support::ScopedEnv stateHome("XDG_STATE_HOME", (state.path() / "fresh").c_str());
  const std::filesystem::path videos = state.MakeFolder("Meine Videos");
  // The click returns only when the modal dialog has closed, so by then the timer has noted the
  // folder and rejected the dialog. Rejecting also keeps these visits from choosing a video and
  // changing the remembered folder.
  auto dialogFolder = [this] {
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        shown = dialog->directory().absolutePath();
        dialog->reject();
      }
    });
    closer.start(10);
    QTest::mouseClick(Button("Command1"), Qt::LeftButton);
    return shown;
  };
  frmStillreel& w = MakeWindow();
  w.Load();
  EXPECT_EQ(dialogFolder(), QDir::homePath()) << "the first time";
  // The video itself does not exist; only its folder is remembered.
  ASSERT_TRUE(DropOn(w, "file://" + (videos / "a%20b.mkv").string()));
  EXPECT_EQ(test_support::ReadWholeFile(state.path() / "fresh" / "stillreel" / "state"),
            "LastFolder=" + videos.string() + "\n");
  EXPECT_EQ(dialogFolder(), QString::fromStdString(videos.string()));
  // A new window (a new run) remembers it too; a folder since removed gives home again.
  window.reset();
  // The new window can know the folder only from the state file, since the old window is gone.
  MakeWindow().Load();
  EXPECT_EQ(dialogFolder(), QString::fromStdString(videos.string()));
  // remove deletes only an empty folder, which this one is because the dropped video was not
  // created.
  std::filesystem::remove(videos);
  EXPECT_EQ(dialogFolder(), QDir::homePath());
}

TEST_F(FrmStillreelTest, ALongFileNameLosesItsMiddleAndTheTooltipKeepsThePath) {
  const std::string longPath =
      "/home/u/Videos/Ein sehr langer Dateiname für das Urlaubsvideo vom Strand (ungeschnitten).mp4";
  const struct {
    std::string path;
    bool elided;
  } cases[] = {{longPath, true}, {"/v/Übung 1.mkv", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CurrentJob().InputPath = c.path;
    MakeWindow().Load();
    const QString text = Caption()->text();
    const QString name = QString::fromStdString(c.path.substr(c.path.rfind('/') + 1));
    ASSERT_TRUE(text.startsWith(QStringLiteral("File name:\r\n")));
    // Skips the heading "File name:" and its line break, 10 + 2 = 12 characters.
    const QString line = text.mid(12);
    EXPECT_EQ(line == name, !c.elided) << line.toStdString();
    if (c.elided) {
      // Both ends must survive: the beginning tells videos apart and the end carries the
      // extension. The character 0x2026 is the ellipsis that replaces the middle.
      EXPECT_TRUE(line.startsWith(QStringLiteral("Ein sehr ")));
      EXPECT_TRUE(line.endsWith(QStringLiteral("geschnitten).mp4")));
      EXPECT_TRUE(line.contains(QChar(0x2026)));
    }
    // Measured in the label's own font, since whether a name fits depends on its width in pixels
    // and not on its number of characters.
    EXPECT_LE(Caption()->fontMetrics().horizontalAdvance(line), Caption()->contentsRect().width());
    EXPECT_EQ(Caption()->toolTip(), QString::fromStdString(c.path));
  }
}

// What a screen of two device pixels per pixel receives from the preview.
QImage RenderedAtTwice(QWidget& box) {
  // For the 225 x 159 preview this gives 450 x 318 device pixels; the ratio of 2.0 lets the box
  // paint in its usual coordinates. Green appears in no picture used here, so a pixel left
  // unpainted would be noticed.
  QImage shown(box.size() * 2, QImage::Format_RGB32);
  shown.setDevicePixelRatio(2.0);
  shown.fill(Qt::green);
  box.render(&shown);
  return shown;
}

TEST_F(FrmStillreelTest, ASharpPreviewIsPaintedAtDevicePixelsUntilTheSurfaceChanges) {
  frmStillreel& w = MakeWindow();
  SurfaceBox& box = *Box("PicturePreview");
  QImage sharp(box.size() * 2, QImage::Format_RGB32);  // single device pixels, black and white
  // A checkerboard of single device pixels is the hardest pattern to keep: any scaling or
  // smoothing blends neighbours to grey, and a shift by one pixel swaps black and white.
  for (int y = 0; y < sharp.height(); ++y)
    for (int x = 0; x < sharp.width(); ++x) sharp.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  sharp.setDevicePixelRatio(2.0);
  box.ShowSharp(sharp);
  const QImage shown = RenderedAtTwice(box);
  // Takes both colours at the corner and well inside: 101 + 57 is even and white, 102 + 57 is odd
  // and black.
  for (const QPoint at : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(101, 57), QPoint(102, 57)})
    EXPECT_EQ(shown.pixel(at), sharp.pixel(at)) << at.x() << "," << at.y();
  w.Preview().SetPicture(Filled(w.Preview(), Qt::red));  // a new job draws
  const QImage after = RenderedAtTwice(box);
  EXPECT_EQ(after.pixel(0, 0), qRgb(255, 0, 0));
  // This pixel was black in the checkerboard. Red here shows that the sharp image was dropped and
  // that one surface pixel again covers two device pixels.
  EXPECT_EQ(after.pixel(1, 0), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace stillreel
