#pragma once
// Helpers shared by the picture tests: a scratch folder, a recorder for the
// message boxes, and small
// images written to files.
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <string>
#include <vector>

#include "support/gui_application.h"
#include "support/message_recorder.h"
#include "support/scratch.h"

namespace stillreel::testing_support {

using stillreel::testing::MessageRecorder;

// The shared scratch folder, with paths as the picture code takes them.
class ScratchFolder {
 public:
  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  std::string Root() const { return folder_.path().string(); }

 private:
  testing::ScratchFolder folder_;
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

}  // namespace stillreel::testing_support
