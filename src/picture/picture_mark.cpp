/*
 * Puts a short text mark, and optionally a record, inside an encoded JPEG, PNG or WebP picture and
 * reads them back. Both directions go through one table of container functions: writing picks the
 * row by the requested format, reading by the bytes themselves. A mark counts only when its
 * program, version and mark lines all parse. Files are read whole through one helper, which also
 * serves the check that a separate JSON record describes a given picture by size and SHA-256.
 */
#include "picture/picture_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cerrno>
#include <charconv>

#include "common/unique_fd.h"
#include "picture/picture_mark_containers.h"
#include "version.h"

namespace stillreel {
namespace {

// Written and looked up by the same keywords; after a change here, pictures saved earlier would no
// longer be recognised as marked.
constexpr const char* kMarkKeyword = "stillreel-picture";
constexpr const char* kRecordKeyword = "stillreel-record";
constexpr std::string_view kProgramField = "program ";
constexpr std::string_view kVersionField = "version ";
constexpr std::string_view kMarkField = "mark ";
constexpr size_t kReadChunk = 1 << 16;

struct Container {
  MarkedFormat format;
  bool (*recognises)(std::string_view);
  std::optional<std::string> (*put)(std::string_view, const std::vector<NamedText>&);
  std::optional<std::vector<NamedText>> (*read)(std::string_view);
};

// Reading tries the rows in this order and takes the first that recognises the bytes.
constexpr std::array<Container, 3> kContainers = {{
    {MarkedFormat::Jpeg, IsJpeg, PutTextsInJpeg, TextsOfJpeg},
    {MarkedFormat::Png, IsPng, PutTextsInPng, TextsOfPng},
    {MarkedFormat::Webp, IsWebp, PutTextsInWebp, TextsOfWebp},
}};

// "1.10", as the product line gives it.
std::string VersionText() {
  const std::string line = ProductLine();
  // The last " v" is the separator: in "Stillreel v1.10" it is at 9, so the text from 11 on is
  // "1.10". A line without it is used whole.
  const size_t at = line.rfind(" v");
  return at == std::string::npos ? line : line.substr(at + 2);
}

// Three lines: "program Stillreel", "version 1.10", "mark 1".
std::string MarkText() {
  return std::string(kProgramField) + kProductName + "\n" + std::string(kVersionField) + VersionText() + "\n" +
         std::string(kMarkField) + std::to_string(kPictureMarkVersion) + "\n";
}

// Gives the rest of the first line that starts with name, whose trailing space is part of the
// match. The result points into text, which must outlive it.
std::optional<std::string_view> Field(std::string_view text, std::string_view name) {
  for (size_t at = 0; at < text.size();) {
    // Without a further newline find gives npos, and the minimum turns that into the end of the
    // text, so an unterminated last line is still read.
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.substr(0, name.size()) == name) return line.substr(name.size());
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<PictureMark> ParseMark(std::string_view text) {
  const auto program = Field(text, kProgramField);
  const auto version = Field(text, kVersionField);
  const auto mark = Field(text, kMarkField);
  if (!program || !version || !mark || *program != kProductName) return std::nullopt;
  PictureMark parsed{std::string(*program), std::string(*version), 0, {}};
  const auto [end, error] = std::from_chars(mark->data(), mark->data() + mark->size(), parsed.version);
  // The whole field must be a number of at least 1: "1x" stops early, "0" is too small and an
  // overflow sets error. There is no upper bound, so higher mark versions are accepted.
  if (error != std::errc() || end != mark->data() + mark->size() || parsed.version < 1) return std::nullopt;
  return parsed;
}

const Container* ContainerOf(std::string_view bytes) {
  for (const Container& container : kContainers)
    if (container.recognises(bytes)) return &container;
  return nullptr;
}

}  // namespace

std::optional<std::string> WithPictureMark(std::string_view encoded, MarkedFormat format, std::string_view record) {
  // The mark goes first in the list because ReadPictureMark ignores a record met before a valid
  // mark.
  std::vector<NamedText> texts{{kMarkKeyword, MarkText()}};
  if (!record.empty()) texts.push_back({kRecordKeyword, std::string(record)});
  for (const Container& container : kContainers)
    if (container.format == format) return container.put(encoded, texts);
  return std::nullopt;
}

std::optional<PictureMark> ReadPictureMark(std::string_view bytes) {
  const Container* container = ContainerOf(bytes);
  if (!container) return std::nullopt;
  const std::optional<std::vector<NamedText>> texts = container->read(bytes);
  if (!texts) return std::nullopt;
  std::optional<PictureMark> mark;
  for (const NamedText& named : *texts) {
    // The first mark that parses wins; one that fails to parse leaves the place open for a later
    // one.
    if (named.keyword == kMarkKeyword && !mark) mark = ParseMark(named.text);
    else if (named.keyword == kRecordKeyword && mark && mark->record.empty()) mark->record = named.text;
  }
  return mark;
}

std::optional<std::string> ReadRegularFile(const std::string& path) {
  // Not blocking on a FIFO's open; anything but a regular file is no picture.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  // The check is made on the open descriptor, not the path, so it holds for the very file that is
  // read even if the path is replaced meanwhile.
  if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string bytes;
  char buffer[kReadChunk];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    // A signal interrupted the read before any byte came, so it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    // End of file; an empty file gives an empty string, which differs from the nothing of a
    // failure.
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

std::optional<PictureMark> ReadPictureMarkOfFile(const std::string& path) {
  const std::optional<std::string> bytes = ReadRegularFile(path);
  return bytes ? ReadPictureMark(*bytes) : std::nullopt;
}

// Covers every byte of the file, including an embedded mark and record, so it must be taken after
// those are put in. The hash is lowercase hex.
PictureIdentity IdentityOfPicture(std::string_view bytes) {
  const QByteArray hash = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                   QCryptographicHash::Sha256);
  return {static_cast<int64_t>(bytes.size()), hash.toHex().toStdString()};
}

}  // namespace stillreel

namespace stillreel {

bool RecordBesideBelongsTo(const std::string& picturePath, const std::string& recordPath) {
  const std::optional<std::string> picture = ReadRegularFile(picturePath);
  const std::optional<std::string> record = ReadRegularFile(recordPath);
  if (!picture || !record) return false;
  // Text that is not JSON, or has no "picture" object, ends as an empty object here rather than an
  // error.
  const QJsonObject named =
      QJsonDocument::fromJson(QByteArray(record->data(), static_cast<qsizetype>(record->size())))
          .object()["picture"]
          .toObject();
  const PictureIdentity identity = IdentityOfPicture(*picture);
  // A missing size becomes -1, which no real size equals, so an incomplete record never matches.
  // The hash comparison is case-sensitive.
  return named["size_bytes"].toInteger(-1) == identity.bytes &&
         named["sha256"].toString().toStdString() == identity.sha256;
}

}  // namespace stillreel
