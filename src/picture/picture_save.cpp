// SavePictureToFile: the format table, the write through a temporary file, and
// the failure's error value.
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
#include "picture/picture_output.h"
#include "common/job_error.h"

namespace stillreel {
namespace {

enum class PictureFormat { Jpeg, Png };

struct FormatEntry {
  std::string_view text;
  PictureFormat format;
};

// Compared exactly and case-sensitively, first match wins.
constexpr std::array<FormatEntry, 2> kFormatTable = {{
    {".jpg", PictureFormat::Jpeg},
    {".png", PictureFormat::Png},
}};

struct SaveFailure {
  int number;
  std::string description;
};

struct SaveSettings {
  int quality;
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
  return {kSaveErrorCannotWrite, FillText(MessageId::FileNotWritten, path, reason)};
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
  if (auto failure = PutPictureBytes(path, std::string_view(encoded.constData(), encoded.size())))
    return CannotWrite(path, *failure);
  return std::nullopt;
}

std::optional<SaveFailure> SavePicture(const PictureObject& picture, const std::string& path,
                                       const std::string& formatText, const SaveSettings& settings,
                                       QByteArray& encoded) {
  if (picture.IsEmpty()) return SaveFailure{kSaveErrorNoPicture, CatalogueText(MessageId::NoPictureToSave)};
  const std::optional<PictureFormat> format = LookUpFormat(formatText);
  if (!format)
    return SaveFailure{kSaveErrorUnknownFormat, FillText(MessageId::UnknownPictureFormat, "", "", {formatText})};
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

// The error number and its description, and for a file that could not be
// written into a folder the user may not write to, what to do about it.
JobError SaveFailureError(const SaveFailure& failure, const std::string& path) {
  JobError error{MessageId::SaveFailed, path, "", {std::to_string(failure.number), failure.description}};
  if (failure.number == kSaveErrorCannotWrite) {
    if (const std::optional<std::string> folder = UnwritableFolder(path))
      error.reason = FillText(MessageId::FolderNotWritable, *folder);
  }
  return error;
}

}  // namespace

Status SavePictureToFile(const PictureObject& picture, const std::string& path, const std::string& format,
                         uint8_t quality, QByteArray* savedBytes, std::string_view record) {
  BusyCursor busy;
  const SaveSettings settings{std::min<int>(quality, kMaxJpegQuality), record};
  QByteArray encoded;
  const std::optional<SaveFailure> failure = SavePicture(picture, path, format, settings, encoded);
  if (savedBytes) *savedBytes = failure ? QByteArray() : std::move(encoded);
  if (failure) return SaveFailureError(*failure, path);
  return {};
}

}  // namespace stillreel
