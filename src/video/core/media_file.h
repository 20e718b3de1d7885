#pragma once
// One open of a media file for a whole job: the descriptor every reader of
// the job shares, each reading at a position of its own (pread), so that a
// file renamed or replaced meanwhile is still the one file decoded, and the
// name it was opened by, which FFmpeg's probing and messages keep.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace stillreel {

class MediaFile {
 public:
  // Opens path read-only; null with the reason in error when it is missing
  // or anything but a regular file (a folder, FIFO, device or socket), which
  // is refused before it is opened, so a FIFO does not block the open.
  static std::shared_ptr<const MediaFile> Open(const std::string& path, std::string& error);
  // A duplicate of a descriptor the caller opened as path (the caller keeps
  // its own); null with the reason in error unless it is a regular file.
  static std::shared_ptr<const MediaFile> Adopt(const std::string& path, int descriptor, std::string& error);

  struct Key {  // only Open and Adopt make one
    explicit Key() = default;
  };
  MediaFile(Key, std::string path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}
  ~MediaFile();
  MediaFile(const MediaFile&) = delete;
  MediaFile& operator=(const MediaFile&) = delete;

  const std::string& Path() const { return path_; }
  int Descriptor() const { return descriptor_; }
  // Up to size bytes at pos into buffer: their count, fewer at the end of the
  // file, -1 (errno set) on failure.
  int64_t ReadAt(int64_t pos, void* buffer, size_t size) const;
  // The file's size now, or -1 (errno set).
  int64_t Size() const;

 private:
  std::string path_;
  int descriptor_ = -1;
};

}  // namespace stillreel
