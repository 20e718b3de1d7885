// SavePictureToFile: the format table, the write through a temporary file, and
// the failure box.
#include <QFile>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <array>
#include <string_view>

#include "picture/busy_cursor.h"
#include "picture/encoded_output.h"
#include "picture/picture_io.h"
#include "common/messages.h"

namespace stillreel {
namespace {

enum class PictureFormat { Jpeg, Png, Gif, Tiff, Bmp };

struct FormatEntry {
  std::string_view text;
  PictureFormat format;
};

// Compared exactly and case-sensitively, first match wins.
constexpr std::array<FormatEntry, 5> kFormatTable = {{
    {".jpg", PictureFormat::Jpeg},
    {".png", PictureFormat::Png},
    {".gif", PictureFormat::Gif},
    {".tiff", PictureFormat::Tiff},
    {".bmp", PictureFormat::Bmp},
}};

constexpr const char* kSaveFailureTitle = "错误";
constexpr const char* kSaveFailureHeading = "在保存图片的过程中发生错误:";
constexpr const char* kErrorNumberLabel = "错误号:  ";
constexpr const char* kErrorDescriptionLabel = "错误描述:  ";
constexpr const char* kLineBreak = "\r\n";

struct SaveFailure {
  int number;
  std::string description;
};

struct SaveSettings {
  int quality;
  int32_t tiffColorDepth;
  int32_t tiffCompression;
};

std::optional<PictureFormat> LookUpFormat(const std::string& text) {
  const auto* found = std::find_if(kFormatTable.begin(), kFormatTable.end(),
                                   [&](const FormatEntry& entry) { return entry.text == text; });
  if (found == kFormatTable.end()) return std::nullopt;
  return found->format;
}

EncodeFailure Encode(PictureFormat format, const QImage& image, QIODevice& device, const SaveSettings& settings) {
  switch (format) {
    case PictureFormat::Jpeg: return WriteJpeg(image, device, settings.quality);
    case PictureFormat::Png: return WritePng(image, device);
    case PictureFormat::Gif: return WriteGif(image, device);
    case PictureFormat::Tiff: return WriteTiff(image, device, settings.tiffColorDepth, settings.tiffCompression);
    case PictureFormat::Bmp: return WriteBmp(image, device);
  }
  return "no encoder";
}

SaveFailure CannotWrite(const std::string& path, const std::string& reason) {
  return {kSaveErrorCannotWrite, "The file " + path + " could not be written: " + reason};
}

// The picture goes to a temporary file beside the target, which replaces the
// target only once it is complete; on any failure the temporary file is
// removed and the target keeps what it held. In a folder that does not let a
// new file be made, the save fails rather than write over the target in place.
std::optional<SaveFailure> WriteThroughTemporaryFile(PictureFormat format, const QImage& image,
                                                     const std::string& path, const SaveSettings& settings) {
  QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) return CannotWrite(path, file.errorString().toStdString());
  if (EncodeFailure failure = Encode(format, image, file, settings)) return CannotWrite(path, *failure);
  if (!file.commit()) return CannotWrite(path, file.errorString().toStdString());
  return std::nullopt;
}

std::optional<SaveFailure> SavePicture(const PictureObject& picture, const std::string& path,
                                       const std::string& formatText, const SaveSettings& settings) {
  if (picture.IsEmpty()) return SaveFailure{kSaveErrorNoPicture, "There is no picture to save."};
  const std::optional<PictureFormat> format = LookUpFormat(formatText);
  if (!format) return SaveFailure{kSaveErrorUnknownFormat, "The picture format \"" + formatText + "\" is not known."};
  return WriteThroughTemporaryFile(*format, picture.Image(), path, settings);
}

// The folder the picture goes to, when the user may not make files in it.
std::optional<std::string> UnwritableFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) return std::nullopt;
  if (errno != EACCES && errno != EROFS && errno != EPERM) return std::nullopt;  // missing, not a folder: no hint
  return folder;
}

void ShowSaveFailure(const SaveFailure& failure, const std::string& path) {
  std::string text = std::string(kSaveFailureHeading) + kLineBreak + kLineBreak + kErrorNumberLabel +
                     std::to_string(failure.number) + kLineBreak + kErrorDescriptionLabel + failure.description;
  if (failure.number == kSaveErrorCannotWrite) {
    if (const std::optional<std::string> folder = UnwritableFolder(path))
      text += kLineBreak + std::string("The folder ") + *folder +
              " cannot be written; choose a video in a folder you can write to, or give /o.";
  }
  ShowMessage(text, kSaveFailureTitle, MessageIcon::Information);
}

}  // namespace

bool SavePictureToFile(const PictureObject& picture, const std::string& path, const std::string& format,
                       uint8_t quality, int32_t tiffColorDepth, int32_t tiffCompression) {
  BusyCursor busy;
  const SaveSettings settings{std::min<int>(quality, kMaxJpegQuality), tiffColorDepth, tiffCompression};
  const std::optional<SaveFailure> failure = SavePicture(picture, path, format, settings);
  busy.Restore();  // the box comes up with the default cursor
  if (failure) ShowSaveFailure(*failure, path);
  return !failure;
}

}  // namespace stillreel
