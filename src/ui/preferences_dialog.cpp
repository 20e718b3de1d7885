/*
 * Builds a form from one set of job settings, turns the form back into settings, and writes them
 * to the settings file. The menu entry or its shortcut runs EditPreferences, which loads the file,
 * shows the dialog, and on Save writes the values and hands them back. The caller's function then
 * receives them, so it runs only after a successful write. The dialog itself never touches the
 * settings file; it holds a copy of the settings it was given and lets Values replace the edited
 * ones.
 */
#include "ui/preferences_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cstdint>
#include <limits>
#include <utility>

#include "common/job_error.h"
#include "common/messages.h"
#include "common/path_helpers.h"
#include "common/picture_format.h"
#include "startup/settings.h"
#include "startup/settings_writer.h"

namespace stillreel {
namespace {

constexpr int kHighestQuality = 100;
constexpr const char* kBesideTheVideo = "beside the video";
// The combo box takes its entries in this order, and the first one is the fallback for a format
// that is not listed.
constexpr const char* kPictureFormatTexts[] = {".jpg", ".png", ".webp"};

// Folder names pass through Qt's file-name encoding in both directions, unlike the plain text
// fields, because the settings hold them as file-name bytes.
QString FromBytes(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }
std::string ToBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

// Hands the widget back with its own type, so that it can be made, named and stored in one
// expression.
template <typename Field>
Field* Named(Field* field, const char* name) {
  field->setObjectName(QString::fromLatin1(name));
  return field;
}

}  // namespace

PreferencesDialog::PreferencesDialog(const JobSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle(QString::fromLatin1(kPreferencesTitle));
  grid_ = Named(new QLineEdit(QString::fromStdString(settings.Thumbnails)), "Thumbnails");
  grid_->setToolTip(QStringLiteral("Columns x rows, such as 4x4; 1x1 makes a single still"));
  size_ = Named(new QLineEdit(QString::fromStdString(settings.ScreenSize)), "ScreenSize");
  size_->setPlaceholderText(QStringLiteral("the video's own size"));
  size_->setToolTip(QStringLiteral("Width x height of each frame picture, such as 320x180"));
  position_ = Named(new QSpinBox, "Position");
  position_->setRange(0, std::numeric_limits<int32_t>::max());
  // A negative position is shown as 0, so pressing Save then stores 0 in its place.
  position_->setValue(std::max(settings.Position, 0));
  position_->setSuffix(QStringLiteral(" s"));
  quality_ = Named(new QSpinBox, "Quality");
  // The spin box clamps what it is given: a quality of 0 shows as 1. The upper limit of 100 also
  // keeps the cast to uint8_t in Values free of loss.
  quality_->setRange(1, kHighestQuality);
  quality_->setValue(settings.Quality);
  format_ = Named(new QComboBox, "Format");
  for (const char* text : kPictureFormatTexts)
    format_->addItem(QString::fromStdString(PictureFormatTitle(text)), QString::fromLatin1(text));
  // findData searches the extension stored with each entry, not its visible title. ".webp" gives
  // index 2; an unlisted format gives -1, which max turns into 0, the ".jpg" entry.
  format_->setCurrentIndex(std::max(0, format_->findData(QString::fromStdString(settings.Format))));
  format_->setToolTip(QStringLiteral("The format of the pictures the window makes, and their extension"));
  folder_ = Named(new QLineEdit(FromBytes(settings.PictureFolder)), "PictureFolder");
  folder_->setPlaceholderText(QString::fromLatin1(kBesideTheVideo));
  auto* choose = Named(new QPushButton(QStringLiteral("&Choose...")), "ChooseFolder");
  connect(choose, &QPushButton::clicked, this, [this] { ChooseFolder(); });
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(choose);

  pick_ = Named(new QComboBox, "Pick");
  pick_->addItem(QStringLiteral("evenly spaced"));
  pick_->addItem(QStringLiteral("one per shot"));
  // The index doubles as the stored value, so the order of the two entries above matters. A
  // setting other than 1 shows as evenly spaced.
  pick_->setCurrentIndex(settings.PickShots == 1 ? 1 : 0);
  pick_->setToolTip(QStringLiteral("One per shot: the longest shots, each at its middle, found by a pass over the video"));
  skipBlank_ = Named(new QCheckBox(QStringLiteral("Skip &blank cells")), "SkipBlank");
  skipBlank_->setChecked(settings.SkipBlank == 1);
  skipBlank_->setToolTip(QStringLiteral("A black or one-colour cell shows the nearest frame near its slot with something on it"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Grid:"), grid_);
  form->addRow(QStringLiteral("Frame &size:"), size_);
  form->addRow(QStringLiteral("Still &position:"), position_);
  form->addRow(QStringLiteral("JPEG &quality:"), quality_);
  form->addRow(QStringLiteral("Picture fo&rmat:"), format_);
  // A row of two widgets has no buddy of its own: the label names the field.
  auto* folderLabel = new QLabel(QStringLiteral("Pictures &folder:"));
  folderLabel->setBuddy(folder_);
  form->addRow(folderLabel, folderRow);
  form->addRow(QStringLiteral("Sheet &cells:"), pick_);
  form->addRow(QString(), skipBlank_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
  // Save merely closes the dialog as accepted; the file is written by EditPreferences once exec
  // has returned.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("Used from the next picture on.")));
  layout->addWidget(buttons);
}

// Starts from the text now in the field, typed or stored. Cancelling leaves the field alone, and a
// choice changes nothing but the field until the dialog is saved.
void PreferencesDialog::ChooseFolder() {
  QFileDialog dialog(this, QStringLiteral("Pictures folder"), folder_->text());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    folder_->setText(dialog.selectedFiles().first());
}

JobSettings PreferencesDialog::Values() const {
  // Starting from the copy keeps the settings that have no field here, which would otherwise fall
  // back to defaults when the whole file is written.
  JobSettings values = settings_;
  values.Thumbnails = grid_->text().trimmed().toStdString();
  values.ScreenSize = size_->text().trimmed().toStdString();
  values.Position = position_->value();
  values.Quality = static_cast<uint8_t>(quality_->value());
  // Reads the extension stored with the entry, such as ".png", since the visible text is a title.
  values.Format = format_->currentData().toString().toStdString();
  values.PictureFolder = ToBytes(folder_->text().trimmed());
  values.PickShots = pick_->currentIndex() == 1 ? 1 : 0;
  values.SkipBlank = skipBlank_->isChecked() ? 1 : 0;
  return values;
}

std::optional<JobSettings> EditPreferences(QWidget* parent) {
  const std::string target = SettingsFileToWrite(ProgramFolder(), ProgramBaseName());
  JobSettings current;
  // The fields start from the file rather than from the job in memory, so values that hold for the
  // running job alone do not slip into the file.
  LoadSettingsFrom(SettingsFilePath(), current);
  PreferencesDialog dialog(current, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const JobSettings values = dialog.Values();
  const std::string failure = WriteSettingsFile(target, values);
  // An empty string means the file was written. After a failure the caller gets the same empty
  // result as after a cancel, so unsaved values are not applied.
  if (!failure.empty()) {
    ShowError(JobError{MessageId::PreferencesNotSaved, target, failure, {}});
    return std::nullopt;
  }
  return values;
}

void AddPreferencesEntry(QWidget& window, std::function<void(const JobSettings&)> applied) {
  QAction* entry = window.addAction(QString::fromLatin1(kPreferencesEntryText), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  entry->setObjectName(QStringLiteral("PreferencesEntry"));
  entry->setShortcutContext(Qt::WindowShortcut);
  // The window is the connection's context object, so the captured reference is not used after the
  // window is gone. The callback is moved into the lambda because it must outlive this call.
  QObject::connect(entry, &QAction::triggered, &window, [&window, applied = std::move(applied)] {
    if (const std::optional<JobSettings> saved = EditPreferences(&window)) applied(*saved);
  });
  // With this policy Qt builds the context menu from the window's own actions, which is how the
  // action added above appears there.
  window.setContextMenuPolicy(Qt::ActionsContextMenu);
}

}  // namespace stillreel
