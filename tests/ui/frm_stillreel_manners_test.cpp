// The window as a desktop user meets it: what a failed or cancelled job
// leaves on screen, the keyboard, a dropped file, the remembered folder and
// the caption of a long file name.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "common/cancellation.h"
#include "common/program_end.h"

#include "window_fixture.h"

namespace stillreel {
namespace {

using test_support::FrmStillreelTest;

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
    duringJob = [](DrawingSurface&, DrawingSurface& preview, DrawingSurface&) {
      preview.SetPicture(Filled(preview, Qt::red));
    };
    frmStillreel& w = MakeWindow();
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
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

TEST_F(FrmStillreelTest, EscDuringAJobCancelsItAndTheButtonsComeBack) {
  CurrentJob().InputPath = CurrentJob().OpenPath = "/v/lang.mkv";
  CurrentJob().OutputPath = "/v/lang.jpg";
  int framesTaken = 0;
  duringJob = [&](DrawingSurface&, DrawingSurface&, DrawingSurface&) {
    EXPECT_FALSE(CancelRequested());
    PostKey(*window, Qt::Key_Escape);
    outcome = PollForCancel(1000);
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
  RequestCancel(CancelCause::User);  // left from an earlier job
  CurrentJob().InputPath = CurrentJob().OpenPath = "/v/a.mkv";
  duringJob = [&](DrawingSurface&, DrawingSurface&, DrawingSurface&) { outcome = PollForCancel(3); };
  frmStillreel& w = MakeWindow();
  w.Load();
  EXPECT_EQ(outcome, JobOutcome::Saved);
  PostKey(w, Qt::Key_Escape);
  YieldToEvents();
  EXPECT_FALSE(CancelRequested());
  EXPECT_EQ(Caption()->text(), QStringLiteral("File name:\r\na.mkv"));
}

TEST_F(FrmStillreelTest, SelectHasTheFocusAtStartAndAfterEveryJob) {
  frmStillreel& w = MakeWindow();
  w.Load();
  EXPECT_EQ(w.focusWidget(), Button("Command1"));
  Button("Command2")->setFocus();
  CurrentJob().InputPath = CurrentJob().OpenPath = "/v/a.mkv";
  window.reset();
  duringJob = [this](DrawingSurface&, DrawingSurface&, DrawingSurface&) {
    Button("Command2")->setFocus();  // wherever the focus went meanwhile
  };
  frmStillreel& again = MakeWindow();
  again.Load();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(again.focusWidget(), Button("Command1"));
}

TEST_F(FrmStillreelTest, ReturnAndEnterPressTheFocusedButton) {
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    // Select: the open dialog comes up (and is cancelled).
    bool dialogShown = false;
    frmStillreel& w = MakeWindow();
    w.Load();
    QTimer closer;  // closes the dialog once it is up; ends with the test either way
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        dialogShown = true;
        dialog->reject();
      }
    });
    closer.start(10);
    PostKey(w, key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogShown; }, 5000));
    closer.stop();
    EXPECT_FALSE(w.IsUnloaded());
    // Exit, once it has the focus.
    Button("Command2")->setFocus();
    PostKey(w, key);
    YieldToEvents();
    EXPECT_TRUE(w.IsUnloaded());
    window.reset();
  }
}

}  // namespace
}  // namespace stillreel
