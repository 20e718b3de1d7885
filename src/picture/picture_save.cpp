// SavePictureToFile: the format table, the write through a temporary file, and
// the failure box.
#include <QBuffer>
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
#include "picture/picture_mark.h"
#include "picture/replace_file.h"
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
  std::string_view record;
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

// The formats whose pictures carry the mark of our own pictures.
std::optional<MarkedFormat> MarkedFormatOf(PictureFormat format) {
  if (format == PictureFormat::Jpeg) return MarkedFormat::Jpeg;
  if (format == PictureFormat::Png) return MarkedFormat::Png;
  return std::nullopt;
}

// The encoded picture with our mark (and the record) put in.
EncodeFailure Mark(PictureFormat format, QByteArray& encoded, std::string_view record) {
  const std::optional<MarkedFormat> marked = MarkedFormatOf(format);
  if (!marked) return std::nullopt;
  const auto withMark = WithPictureMark(std::string_view(encoded.constData(), encoded.size()), *marked, record);
  if (!withMark) return "the encoder's output has no place for the mark";
  encoded = QByteArray(withMark->data(), static_cast<qsizetype>(withMark->size()));
  return std::nullopt;
}

SaveFailure CannotWrite(const std::string& path, const std::string& reason) {
  return {kSaveErrorCannotWrite, "The file " + path + " could not be written: " + reason};
}

// The picture is encoded in memory, then replaces the target in one step
// (picture/replace_file.h): on any failure the target keeps what it held and
// nothing is left beside it. The path is used as bytes throughout.
std::optional<SaveFailure> EncodeAndReplace(PictureFormat format, const QImage& image, const std::string& path,
                                            const SaveSettings& settings, QByteArray& encoded) {
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  if (EncodeFailure failure = Encode(format, image, buffer, settings)) return CannotWrite(path, *failure);
  buffer.close();
  if (EncodeFailure failure = Mark(format, encoded, settings.record)) return CannotWrite(path, *failure);
  if (auto failure = ReplaceFileContents(path, std::string_view(encoded.constData(), encoded.size())))
    return CannotWrite(path, *failure);
  return std::nullopt;
}

std::optional<SaveFailure> SavePicture(const PictureObject& picture, const std::string& path,
                                       const std::string& formatText, const SaveSettings& settings,
                                       QByteArray& encoded) {
  if (picture.IsEmpty()) return SaveFailure{kSaveErrorNoPicture, "There is no picture to save."};
  const std::optional<PictureFormat> format = LookUpFormat(formatText);
  if (!format) return SaveFailure{kSaveErrorUnknownFormat, "The picture format \"" + formatText + "\" is not known."};
  return EncodeAndReplace(*format, picture.Image(), path, settings, encoded);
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
                       uint8_t quality, int32_t tiffColorDepth, int32_t tiffCompression, QByteArray* savedBytes,
                       std::string_view record) {
  BusyCursor busy;
  const SaveSettings settings{std::min<int>(quality, kMaxJpegQuality), tiffColorDepth, tiffCompression, record};
  QByteArray encoded;
  const std::optional<SaveFailure> failure = SavePicture(picture, path, format, settings, encoded);
  if (savedBytes) *savedBytes = failure ? QByteArray() : std::move(encoded);
  busy.Restore();  // the box comes up with the default cursor
  if (failure) ShowSaveFailure(*failure, path);
  return !failure;
}

}  // namespace stillreel
