#pragma once
// Helpers shared by the picture tests: small images written to files and
// read back (support/ gives the scratch folder and the message recorder).
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture_io.h"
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

// A fitted load of the file's bytes, the file standing in *error by its path.
inline std::optional<PictureObject> LoadFileFitted(const std::string& path, int32_t& width, int32_t& height,
                                                   uint32_t backColor, bool keepAspect, ImagingToken* token = nullptr,
                                                   PictureLoadError* error = nullptr) {
  return LoadPictureFittedFromBytes(FileBytes(path), path, width, height, backColor, keepAspect, token, error);
}

inline bool Exists(const std::string& path) { return QFile::exists(QtPath(path)); }

}  // namespace stillreel::test_support
