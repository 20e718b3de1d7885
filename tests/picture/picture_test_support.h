#pragma once
// Helpers shared by the picture tests: a scratch folder, a recorder for the
// message boxes, a GUI application on the offscreen platform, and small
// images written to files.
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "support/message_recorder.h"

namespace stillreel::testing_support {

using stillreel::testing::MessageRecorder;

class ScratchFolder {
 public:
  std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
  std::string Root() const { return dir_.path().toStdString(); }

 private:
  QTemporaryDir dir_;
};

inline QString QtPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

inline bool WriteImage(const QImage& image, const std::string& path, const char* format) {
  QImageWriter writer(QtPath(path), format);
  return writer.write(image);
}

inline QByteArray FileBytes(const std::string& path) {
  QFile file(QtPath(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline bool Exists(const std::string& path) { return QFile::exists(QtPath(path)); }

// One QGuiApplication on the offscreen platform for a test suite that needs
// cursors; made in SetUpTestSuite, gone in TearDownTestSuite.
class GuiApplicationHolder {
 public:
  void Start() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  void Stop() { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "picture_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

}  // namespace stillreel::testing_support
