#pragma once
// Helpers shared by the picture tests: small images written to files and
// read back (support/ gives the scratch folder and the message recorder).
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

namespace stillreel::test_support {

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

}  // namespace stillreel::test_support
