// SavePictureToFile: the format table, the write through a temporary file, and
// the failure's error value; EncodeMarkedPicture, the same bytes in memory.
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
#include "picture/replace_file.h"
#include "common/job_error.h"

namespace stillreel {
namespace {

using Encoder = EncodeFailure (*)(const QImage&, QIODevice&, int quality);

EncodeFailure Jpeg(const QImage& image, QIODevice& device, int quality) { return WriteJpeg(image, device, quality); }
EncodeFailure Png(const QImage& image, QIODevice& device, int) { return WritePng(image, device); }
EncodeFailure Webp(const QImage& image, QIODevice& device, int quality) { return WriteWebp(image, device, quality); }

struct FormatEntry {
  std::string_view text;
  Encoder encode;
  MarkedFormat marked;  // where the mark of our own pictures goes
};

// Compared exactly and case-sensitively, first match wins.
constexpr std::array<FormatEntry, 3> kFormatTable = {{
    {".jpg", Jpeg, MarkedFormat::Jpeg},
    {".png", Png, MarkedFormat::Png},
    {".webp", Webp, MarkedFormat::Webp},
}};

struct SaveFailure {
  int number;
  std::string description;
};

const FormatEntry* LookUpFormat(const std::string& text) {
  const auto* found = std::find_if(kFormatTable.begin(), kFormatTable.end(),
                                   [&](const FormatEntry& entry) { return entry.text == text; });
  return found == kFormatTable.end() ? nullptr : found;
}

// The picture's file in memory: encoded, then our mark (and the record) put in.
EncodeFailure EncodeMarked(const FormatEntry& format, const QImage& image, int quality, std::string_view record,
                           QByteArray& encoded) {
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  if (EncodeFailure failure = format.encode(image, buffer, quality)) return failure;
  buffer.close();
  const auto withMark = WithPictureMark(std::string_view(encoded.constData(), encoded.size()), format.marked, record);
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
std::optional<SaveFailure> SavePicture(const PictureObject& picture, const std::string& path,
                                       const std::string& formatText, int quality, std::string_view record,
                                       QByteArray& encoded) {
  if (picture.IsEmpty()) return SaveFailure{kSaveErrorNoPicture, CatalogueText(MessageId::NoPictureToSave)};
  const FormatEntry* format = LookUpFormat(formatText);
  if (!format)
    return SaveFailure{kSaveErrorUnknownFormat, FillText(MessageId::UnknownPictureFormat, "", "", {formatText})};
  if (EncodeFailure failure = EncodeMarked(*format, picture.Image(), quality, record, encoded))
    return CannotWrite(path, *failure);
  if (auto failure = PutPictureBytes(path, std::string_view(encoded.constData(), encoded.size())))
    return CannotWrite(path, *failure);
  return std::nullopt;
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
  QByteArray encoded;
  const std::optional<SaveFailure> failure =
      SavePicture(picture, path, format, std::min<int>(quality, kMaxJpegQuality), record, encoded);
  if (savedBytes) *savedBytes = failure ? QByteArray() : std::move(encoded);
  if (failure) return SaveFailureError(*failure, path);
  return {};
}

}  // namespace stillreel

namespace stillreel {

std::optional<std::string> EncodeMarkedPicture(const QImage& image, const std::string& format, uint8_t quality,
                                               std::string_view record, std::string* problem) {
  const FormatEntry* entry = LookUpFormat(format);
  EncodeFailure failure;
  QByteArray encoded;
  if (!entry)
    failure = FillText(MessageId::UnknownPictureFormat, "", "", {format});
  else if (image.isNull())
    failure = CatalogueText(MessageId::NoPictureToSave);
  else
    failure = EncodeMarked(*entry, image, std::min<int>(quality, kMaxJpegQuality), record, encoded);
  if (failure) {
    if (problem) *problem = *failure;
    return std::nullopt;
  }
  return encoded.toStdString();
}

}  // namespace stillreel
