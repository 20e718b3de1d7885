#include "video/core/media_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "common/standalone.h"
#include "video/core/ffmpeg_error.h"

namespace stillreel {
namespace {

// Why a path is not opened as media, in the words of the system where it has
// them: a missing file, a folder, a file that may not be looked at.
std::string NotRegularFileError(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return FfmpegErrorMessage("stat", AVERROR(errno));
  if (S_ISDIR(info.st_mode)) return FfmpegErrorMessage("stat", AVERROR(EISDIR));
  return "stat: not a regular file";
}

bool IsRegularFile(int descriptor) {
  struct stat info {};
  return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::shared_ptr<const MediaFile> MediaFile::Open(const std::string& path, std::string& error) {
  // Frames are fetched by index, which needs a file that can be read again
  // from any point; a FIFO would also block the open until a writer came.
  if (!FileExists(path)) {
    RecordVideoError(error, NotRegularFileError(path));
    return nullptr;
  }
  // Non-blocking, in case the path became a FIFO since it was looked at.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    RecordVideoError(error, FfmpegErrorMessage("open", AVERROR(errno)));
    return nullptr;
  }
  auto file = std::make_shared<const MediaFile>(Key{}, path, descriptor);
  if (!IsRegularFile(descriptor)) {
    RecordVideoError(error, "stat: not a regular file");
    return nullptr;
  }
  return file;
}

std::shared_ptr<const MediaFile> MediaFile::Adopt(const std::string& path, int descriptor, std::string& error) {
  const int own = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    RecordVideoError(error, FfmpegErrorMessage("fcntl", AVERROR(errno)));
    return nullptr;
  }
  auto file = std::make_shared<const MediaFile>(Key{}, path, own);
  if (!IsRegularFile(own)) {
    RecordVideoError(error, "stat: not a regular file");
    return nullptr;
  }
  return file;
}

MediaFile::~MediaFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

int64_t MediaFile::ReadAt(int64_t pos, void* buffer, size_t size) const {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(descriptor_, static_cast<char*>(buffer) + done, size - done,
                              static_cast<off_t>(pos + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t MediaFile::Size() const {
  struct stat info {};
  if (fstat(descriptor_, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

}  // namespace stillreel
