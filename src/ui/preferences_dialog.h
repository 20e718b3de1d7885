#pragma once
// The window's preferences: the grid, the frame picture size, the still's
// position, the quality, the picture format (Format), the folder window jobs put their pictures in, how a
// sheet picks its frames (evenly spaced or one to a shot) and whether its
// blank cells move.
// Offered in the window's context menu beside About and on Ctrl+,; saving
// writes every key of the settings file in force (startup/settings_writer.h)
// and the next job uses the new values.
#include <functional>
#include <optional>
#include <string>

#include <QDialog>

#include "common/job_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace stillreel {

inline constexpr const char* kPreferencesEntryText = "&Preferences...";
inline constexpr const char* kPreferencesTitle = "Preferences";

class PreferencesDialog final : public QDialog {
  Q_OBJECT

 public:
  // Filled from settings; the fields are named after their keys.
  PreferencesDialog(const JobSettings& settings, QWidget* parent);
  // The settings given, with the dialog's fields in place of theirs.
  JobSettings Values() const;

 private:
  void ChooseFolder();

  JobSettings settings_;
  QLineEdit* grid_ = nullptr;
  QLineEdit* size_ = nullptr;
  QSpinBox* position_ = nullptr;
  QSpinBox* quality_ = nullptr;
  QComboBox* format_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QComboBox* pick_ = nullptr;
  QCheckBox* skipBlank_ = nullptr;
};

// Shows the dialog over parent, starting from the values of the settings file
// in force; on "Save" writes the file and returns what was saved. Nothing when
// the user cancelled or the file could not be written (which is reported).
std::optional<JobSettings> EditPreferences(QWidget* parent);

// Offers "&Preferences..." in the window's context menu and on Ctrl+, for the
// life of the window; saved settings are handed to applied.
void AddPreferencesEntry(QWidget& window, std::function<void(const JobSettings&)> applied);

}  // namespace stillreel
