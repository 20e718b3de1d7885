// JPEG and PNG through Qt's image writers.
#include <QCoreApplication>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageWriter>
#include <QPluginLoader>

#include <memory>

#include "picture/encoded_output.h"

namespace stillreel {
namespace {

EncodeFailure WriteWithQt(QImageWriter& writer, const QImage& image) {
  if (writer.write(image)) return std::nullopt;
  return writer.errorString().toStdString();
}

// Qt's writer finds the handler of a format that lives in a plug-in by
// loading the image plug-ins one after another until one says it writes the
// format, and JPEG's comes last of the ten Debian installs: the other nine,
// with their libraries (TIFF, MNG, WebP...), cost a short headless run
// several milliseconds. Qt's own JPEG plug-in is loaded alone, once (null
// when it is not where Qt looks for plug-ins).
QImageIOPlugin* QtJpegPlugin() {
  static QImageIOPlugin* const plugin = []() -> QImageIOPlugin* {
    for (const QString& folder : QCoreApplication::libraryPaths()) {
      QPluginLoader loader(folder + QStringLiteral("/imageformats/libqjpeg.so"));
      if (auto* found = qobject_cast<QImageIOPlugin*>(loader.instance())) return found;
    }
    return nullptr;
  }();
  return plugin;
}

// What Qt's writer sets on a handler before it writes, at the writer's
// defaults but for the quality, so the bytes are the writer's own.
void SetWriterOptions(QImageIOHandler& handler, int quality) {
  const auto set = [&handler](QImageIOHandler::ImageOption option, const QVariant& value) {
    if (handler.supportsOption(option)) handler.setOption(option, value);
  };
  set(QImageIOHandler::Quality, quality);
  set(QImageIOHandler::CompressionRatio, -1);
  set(QImageIOHandler::Gamma, 0.0F);
  set(QImageIOHandler::OptimizedWrite, false);
  set(QImageIOHandler::ProgressiveScanWrite, false);
  set(QImageIOHandler::ImageTransformation, static_cast<int>(QImageIOHandler::TransformationNone));
}

}  // namespace

// Through the writer wherever the plug-in alone cannot be had (and for a
// device the writer refuses, which it words). A failed write is not tried
// again, as the device may hold part of it; the writer words that failure
// as it would its own.
EncodeFailure WriteJpeg(const QImage& image, QIODevice& device, int quality) {
  if (QImageIOPlugin* plugin = QtJpegPlugin(); plugin && device.isWritable()) {
    if (const std::unique_ptr<QImageIOHandler> handler(plugin->create(&device, "jpeg")); handler) {
      SetWriterOptions(*handler, quality);
      if (handler->write(image)) return std::nullopt;
      return QImageWriter(&device, "jpeg").errorString().toStdString();
    }
  }
  QImageWriter writer(&device, "jpeg");
  writer.setQuality(quality);
  return WriteWithQt(writer, image);
}

EncodeFailure WritePng(const QImage& image, QIODevice& device) {
  QImageWriter writer(&device, "png");
  return WriteWithQt(writer, image);
}

}  // namespace stillreel
