#include "ui/frm_stillreel.h"

#include <QCloseEvent>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <optional>
#include <utility>

#include "common/cancellation.h"
#include "common/job_settings.h"
#include "common/messages.h"
#include "common/path_helpers.h"
#include "common/program_end.h"
#include "picture/picture_io.h"
#include "startup/command_line.h"
#include "surface/drawing_surface.h"
#include "surface/surface_font.h"
#include "ui/about_entry.h"
#include "common/file_url.h"
#include "ui/last_folder.h"
#include "ui/open_dialog.h"
#include "ui/preferences_dialog.h"
#include "surface/progress_strip.h"
#include "ui/surface_box.h"
#include "ui/window_layout.h"
#include "version.h"
#include "video/prepare_input.h"

namespace stillreel {
namespace {

constexpr const char* kBackdropResource = ":/stillreel/backdrop.jpg";
constexpr const char* kBackdropResource2x = ":/stillreel/backdrop@2x.jpg";
constexpr const char* kIconResources[] = {":/stillreel/icon32.png", ":/stillreel/icon128.png"};
constexpr uint32_t kPreviewBack = 0xFFFFFF;  // white, as the job fits the preview

QString FromBytes(const std::string& text) { return QString::fromStdString(text); }

// A control of the window, named and placed. Qt's parent owns it and deletes it with the window.
template <typename Control, typename... Arguments>
Control* AddControl(QWidget* parent, const char* name, layout::TwipsRect where, Arguments&&... arguments) {
  auto* control = new Control(std::forward<Arguments>(arguments)..., parent);
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(layout::ToPixels(where));
  return control;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

SurfaceBox* AddSurfaceBox(QWidget* parent, const char* name, layout::TwipsRect where, const QColor& backColor) {
  return AddControl<SurfaceBox>(parent, name, where, layout::ToPixels(where).size(), backColor);
}

// A fixed coloured band: drawn by the toolkit, never touched again.
QWidget* ColouredBox(QWidget* parent, const char* name, layout::TwipsRect where, const QColor& colour) {
  auto* box = AddControl<QWidget>(parent, name, where);
  SetColour(box, QPalette::Window, colour);
  box->setAutoFillBackground(true);
  return box;
}

// The backdrop for the screens' device pixels: the artwork drawn at twice
// the size where a pixel is more than one device pixel.
QPixmap Backdrop() {
  if (qApp->devicePixelRatio() <= 1.0) return QPixmap(QString::fromLatin1(kBackdropResource));
  QPixmap sharp(QString::fromLatin1(kBackdropResource2x));
  sharp.setDevicePixelRatio(2.0);
  return sharp;
}

}  // namespace

void TakePreferences(const JobSettings& saved) {
  JobSettings& job = CurrentJob();
  job.Thumbnails = saved.Thumbnails;
  job.ScreenSize = saved.ScreenSize;
  job.Position = saved.Position;
  job.Quality = saved.Quality;
  job.Format = saved.Format;
  job.PictureFolder = saved.PictureFolder;
  job.SkipBlank = saved.SkipBlank;
  job.PickShots = saved.PickShots;
}

GrabRequest GrabRequestFor(const JobSettings& job) {
  GrabRequest request;
  request.inputPath = job.InputPath;
  request.openPath = job.OpenPath;
  request.outputPath = job.OutputPath;
  request.outputDerived = job.OutputDerived;
  request.grid = job.Thumbnails;
  request.cellSize = job.ScreenSize;
  request.position = job.Position;
  request.quality = job.Quality;
  request.format = job.Format;
  request.record = job.Record == 1;
  request.skipBlank = job.SkipBlank == 1;
  request.pickShots = job.PickShots == 1;
  request.cellTimesMicroseconds = job.CellTimes;
  return request;
}

void ApplyHandedOptions(const HandOff& handed, GrabRequest& request) {
  if (handed.grid) request.grid = *handed.grid;
  if (handed.cellSize) request.cellSize = *handed.cellSize;
  if (handed.position) request.position = *handed.position;
  if (handed.quality) request.quality = *handed.quality;
}

frmStillreel::frmStillreel(WindowServices services) : services_(std::move(services)) {
  SetUpWindow();
  CreateControls();
}

frmStillreel::~frmStillreel() = default;

void frmStillreel::SetUpWindow() {
  setObjectName(QStringLiteral("frmStillreel"));
  setWindowTitle(QString::fromLatin1(kProductName));
  // A title and a close button: no minimise or maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(layout::kClientWidthTwips / kTwipsPerPixel, layout::kClientHeightTwips / kTwipsPerPixel);
  setFont(layout::WidgetFont(QString::fromLatin1(kLayoutFontFamily), layout::kWindowFontPoints, false));
  SetColour(this, QPalette::Window, layout::kButtonFace);
  setAutoFillBackground(true);
  // A headless run never shows the window: its icon (whose files make Qt
  // load every image plug-in to tell their format) is left out.
  if (!IsHeadless()) {
    QIcon icon;
    for (const char* resource : kIconResources) icon.addFile(QString::fromLatin1(resource));
    setWindowIcon(icon);
  }
  setAcceptDrops(true);
}

// Created from the bottom of the stacking order up: a later sibling lies on top.
void frmStillreel::CreateControls() {
  CreateBackdrop();
  Picture2 = ColouredBox(this, "Picture2", layout::kPicture2, layout::kPicture2Back);
  picProgress = ColouredBox(this, "picProgress", layout::kPicProgress, layout::kPicProgressBack);
  CreateButtons();
  CreateSurfaces();
}

void frmStillreel::CreateBackdrop() {
  Picture1 = AddControl<QLabel>(this, "Picture1", layout::kPicture1);
  Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (!IsHeadless()) Picture1->setPixmap(Backdrop());  // a JPEG to decode that a headless run never shows
  SetColour(Picture1, QPalette::Window, Qt::white);
  Picture1->setAutoFillBackground(true);

  Label1 = AddControl<QLabel>(Picture1, "Label1", layout::kLabel1, QStringLiteral("-"));
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  SetColour(Label1, QPalette::WindowText, layout::kLabelText);

  PicturePreview = AddSurfaceBox(Picture1, "PicturePreview", layout::kPicturePreview, Qt::white);
  PicturePreview->setCursor(Qt::PointingHandCursor);
  PicturePreview->ClickableFromTheKeyboard();
  connect(PicturePreview, &SurfaceBox::clicked, this, [this] { PicturePreview_Click(); });

  SavedLine = AddControl<QLabel>(Picture1, "SavedLine", layout::kSavedLine);
  SavedLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SavedLine->setTextFormat(Qt::RichText);
  SavedLine->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  SetColour(SavedLine, QPalette::WindowText, layout::kLabelText);
  connect(SavedLine, &QLabel::linkActivated, this, [this] { OpenPictureFolder(); });
}

// Picture3 lies between the bands and the buttons in the stacking order.
void frmStillreel::CreateButtons() {
  Picture3 = AddSurfaceBox(this, "Picture3", layout::kPicture3, layout::kButtonFace);
  Picture3->Surface().SetForeColor(Qt::white);
  Picture3->Surface().SetFontBold(true);

  const QFont bold = layout::WidgetFont(QString::fromLatin1(kLayoutFontFamily), layout::kWindowFontPoints, true);
  // Alt+S and Alt+X; the captions read "Select" and "Exit".
  Command1 = AddControl<QPushButton>(this, "Command1", layout::kCommand1,
                                     FromBytes(CatalogueText(MessageId::SelectButton)));
  Command1->setFont(bold);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  Command2 = AddControl<QPushButton>(this, "Command2", layout::kCommand2,
                                     FromBytes(CatalogueText(MessageId::ExitButton)));
  Command2->setFont(bold);
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  setTabOrder(Command1, Command2);
  setTabOrder(Command2, PicturePreview);
  setTabOrder(PicturePreview, SavedLine);
}

void frmStillreel::CreateSurfaces() {
  PictureProgress = AddSurfaceBox(this, "PictureProgress", layout::kPictureProgress, layout::kStripBackground);
  PictureProgress->Surface().SetFontSize(layout::kStripFontPoints);
  PictureProgress->Surface().SetVisible(false);
}

DrawingSurface& frmStillreel::Canvas() { return Picture3->Surface(); }
DrawingSurface& frmStillreel::Preview() { return PicturePreview->Surface(); }
DrawingSurface& frmStillreel::Strip() { return PictureProgress->Surface(); }

int frmStillreel::ExitStatus() const {
  if (endStatus_) return *endStatus_;
  return lastJobFailed_ ? kExitJobFailed : kExitOk;
}

void frmStillreel::Load() {
  if (loaded_) return;
  loaded_ = true;
  AddPreferencesEntry(*this, [](const JobSettings& saved) { TakePreferences(saved); });
  AddAboutToSystemMenu(*this);
  const JobSettings& job = CurrentJob();
  SetFileCaption(job.InputPath);
  YieldToEvents();
  ProgressStrip(Strip(), 0, kCaptionOnlyMaximum, QString());
  if (!IsHeadless()) ShowCentred();
  FocusSelect();
  YieldToEvents();  // the window paints before any work starts
  if (CurrentJob().OpenPath.empty()) {
    if (closeRequested_) Unload();  // closed while the window was first painting
    return;
  }
  if (!AskForUnwritableOutput()) return;
  RunJob();
}

// As the keyboard gives it, so the style draws the focus ring from the start
// rather than only after the first Tab. The window is often not active yet
// when this runs, and Qt marks a keyboard focus change only in an active
// window, so the mark is set here (a mouse click clears it, as usual).
void frmStillreel::FocusSelect() {
  Command1->setFocus(Qt::TabFocusReason);
  setAttribute(Qt::WA_KeyboardFocusChange);
}

void frmStillreel::ShowCentred() {
  if (const QScreen* display = screen()) {
    const QRect area = display->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
}

void frmStillreel::RunJob(const HandOff* handed) {
  if (closeRequested_) {  // closed while the steps before the job yielded
    lastJobFailed_ = true;
    Unload();
    return;
  }
  Command1->setEnabled(false);
  Command2->setEnabled(false);
  // A copy: the job must not see the paths change under it.
  GrabRequest request = GrabRequestFor(CurrentJob());
  if (handed) ApplyHandedOptions(*handed, request);
  ShowSavedLine({});
  ClearCancel();
  jobRunning_ = true;
  const JobOutcome outcome = services_.grabJob(request, Canvas(), Preview(), Strip());
  jobRunning_ = false;
  lastJobFailed_ = outcome != JobOutcome::Saved;
  // A failed job may have left a frame, or the previous video's picture, which
  // the caption would now put under this file's name.
  if (lastJobFailed_) Preview().SetPicture(PictureObject{});
  else ShowSharpPreview();
  if (!lastJobFailed_) ShowSavedLine(request.outputPath);
  if (outcome == JobOutcome::Cancelled) {
    ProgressStrip(Strip(), 0, kCaptionOnlyMaximum, QString());
    SetCaption(CatalogueText(MessageId::CancelledCaption));
  }
  Command1->setEnabled(true);
  Command2->setEnabled(true);
  FocusSelect();
  if (closeRequested_ || (CurrentJob().ExitAfterJob && queuedVideos_.empty())) Unload();
}

// Where a pixel is several device pixels, the picture the job fitted the
// preview from (held in memory, never read back from the saved file) is fitted
// again at the device size, so the preview is made from the whole picture
// rather than enlarged from its fitted pixels.
void frmStillreel::ShowSharpPreview() {
  // Let go of the whole picture at once: kept past the job, a large sheet
  // would be held twice while the next job draws its own.
  const PictureObject whole = Preview().FittedFrom();
  Preview().SetFittedFrom(PictureObject{});
  const qreal ratio = devicePixelRatioF();
  if (ratio <= 1.0 || whole.IsEmpty()) return;
  int32_t width = qRound(Preview().PixelWidth() * ratio);
  int32_t height = qRound(Preview().PixelHeight() * ratio);
  const std::optional<PictureObject> picture =
      FitPictureImage(whole.Image(), CurrentJob().OutputPath, width, height, kPreviewBack, true);
  if (!picture) return;
  QImage image = picture->Image();
  image.setDevicePixelRatio(ratio);
  PicturePreview->ShowSharp(image);
}

// Keys the buttons leave alone reach the window: Esc stops a running job
// between frames, and Return or Enter press the button that has the focus
// (Space already does).
void frmStillreel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape && jobRunning_) {
    RequestCancel(CancelCause::User);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button && button->isEnabled() && !jobRunning_) {
      button->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void frmStillreel::Command1_Click() {
  const std::optional<std::string> chosen = AskForVideo(this, OpenDialogStartFolder());
  if (!chosen) return;
  TakeVideo(*chosen);
}

// What follows the open dialog, for a picked or a dropped video alike: input
// preparation, the output path beside the video, the caption and the job.
void frmStillreel::TakeVideo(const std::string& video) {
  RememberVideoFolder(video);
  const std::optional<std::string> outputPath = OutputPathFor(video, {});
  if (!outputPath) return;
  JobSettings& job = CurrentJob();
  // Input preparation records the script it chooses in the job; a video that
  // cannot be prepared must leave the earlier job's paths as they were.
  const JobSettings before = job;
  const WindowPreparation prepared = services_.prepareInput(video);
  const std::string& openPath = prepared.openPath;
  if (openPath.empty()) {
    job.InputPath = before.InputPath;
    job.OpenPath = before.OpenPath;
    job.OutputPath = before.OutputPath;
    job.ScriptPath = before.ScriptPath;
    ReportUnpreparedInput(video, prepared);
    return;
  }
  job.InputPath = video;
  job.OpenPath = openPath;
  job.OutputPath = *outputPath;
  job.OutputDerived = false;  // the window asked before replacing what is not ours
  SetFileCaption(job.InputPath);
  YieldToEvents();  // the caption paints
  RunJob();
}


// The window takes a chosen video as start-up takes a named one, so it is
// the place that shows why one could not be prepared.
void frmStillreel::ReportUnpreparedInput(const std::string& inputPath, const WindowPreparation& prepared) {
  if (prepared.refusal) ShowError(*prepared.refusal);
  else
    ShowError(JobError{FitsBetweenQuotes(inputPath) ? MessageId::ScriptNotWritten : MessageId::PathNotQuotable,
                       inputPath, "", {}});
  if (!prepared.endStatus) return;
  endStatus_ = prepared.endStatus;
  Unload();
}

void frmStillreel::Command2_Click() { Unload(); }

void frmStillreel::PicturePreview_Click() {
  if (Strip().Visible()) return;  // a job is drawing its progress
  const std::string& outputPath = CurrentJob().OutputPath;
  if (!FileExists(outputPath)) return;
  if (const std::optional<ProgramLaunch> launch = ViewerLaunchFor(outputPath)) services_.startProgram(*launch);
}

void frmStillreel::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  const std::string& script = CurrentJob().ScriptPath;
  if (FileExists(script)) std::remove(script.c_str());  // one left behind is not reported
  close();
  emit unloaded();
}

// The close box, Alt+F4 or the desktop session ending. Idle, the window
// unloads as "Exit" does. While a job runs, or the steps before one yield,
// the close stops the job as Esc does; the window unloads once the job has
// wound down, and the cancelled job makes the status 1.
void frmStillreel::closeEvent(QCloseEvent* event) {
  if (!unloaded_ && (jobRunning_ || InsideYieldToEvents())) {
    event->ignore();
    closeRequested_ = true;
    if (jobRunning_) RequestCancel(CancelCause::User);
    return;
  }
  event->accept();
  Unload();
}

void frmStillreel::SetCaption(const std::string& text) { Label1->setText(FromBytes(text)); }

// The file-name caption, empty for a path without a file name. A name too
// long for its line loses its middle, so both its start and its extension
// show; the tooltip keeps the whole path.
void frmStillreel::SetFileCaption(const std::string& inputPath) {
  const std::string name = TextAfterLast(inputPath, kPathSeparator);
  if (name.empty()) {
    SetCaption(std::string());
    Label1->setToolTip(QString());
    return;
  }
  const QString shown =
      Label1->fontMetrics().elidedText(FromBytes(name), Qt::ElideMiddle, Label1->contentsRect().width());
  Label1->setText(FromBytes(CatalogueText(MessageId::FileNameHeading)) + shown);
  Label1->setToolTip(QFile::decodeName(QByteArray::fromStdString(inputPath)));
}

}  // namespace stillreel
