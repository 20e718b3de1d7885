#include "video/dib_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "common/messages.h"
#include "version.h"

namespace stillreel {
namespace {

constexpr uint16_t kBitmapFileType = 0x4D42;  // "BM", little-endian
constexpr int16_t kMinBitCount = 16;
constexpr uint32_t kInfoHeaderSize = sizeof(BitmapInfoHeader);
constexpr uint32_t kFileHeaderSize = sizeof(BitmapFileHeader);
constexpr uint32_t kBitsOffset = kFileHeaderSize + kInfoHeaderSize;  // 54
constexpr const char* kLineBreak = "\r\n";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A file is present when its length can be had; any failure counts as absent.
std::optional<uint64_t> FileLength(const std::string& path) {
  std::error_code error;
  const uintmax_t length = std::filesystem::file_size(std::filesystem::path(path), error);
  if (error) return std::nullopt;
  return length;
}

bool ReadAt(std::FILE* file, uint64_t offset, void* into, size_t length) {
  if (length == 0) return true;
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(into, 1, length, file) == length;
}

bool WriteAll(std::FILE* file, const void* bytes, size_t length) {
  return length == 0 || std::fwrite(bytes, 1, length, file) == length;
}

void ShowNotSupported(const std::string& path) {
  ShowMessage(std::string("File is not a supported bitmap format:") + kLineBreak + path, kProductName,
              MessageIcon::Information);
}

struct BitmapFileContents {
  BitmapFileHeader fileHeader;
  BitmapInfoHeader infoHeader;
  std::vector<uint8_t> bitmapInfo;
  std::vector<uint8_t> bits;
};

// Reads the headers, then only as many bytes as the headers ask for and the
// file holds: a header that claims more bits than the file has, or bits that
// would start inside the headers, is not a bitmap this record can hold.
std::optional<BitmapFileContents> ReadBitmapFile(std::FILE* file, uint64_t length, const std::string& path) {
  BitmapFileContents contents;
  BitmapFileHeader& fileHeader = contents.fileHeader;
  BitmapInfoHeader& infoHeader = contents.infoHeader;
  if (!ReadAt(file, 0, &fileHeader, kFileHeaderSize) || fileHeader.bfType != kBitmapFileType ||
      !ReadAt(file, kFileHeaderSize, &infoHeader, kInfoHeaderSize) || fileHeader.bfOffBits < kBitsOffset ||
      infoHeader.biSizeImage < 0 ||
      uint64_t{fileHeader.bfOffBits} + static_cast<uint64_t>(infoHeader.biSizeImage) > length) {
    ShowNotSupported(path);
    return std::nullopt;
  }
  contents.bits.resize(static_cast<size_t>(infoHeader.biSizeImage));
  contents.bitmapInfo.resize(fileHeader.bfOffBits - kFileHeaderSize);
  if (!ReadAt(file, fileHeader.bfOffBits, contents.bits.data(), contents.bits.size()) ||
      !ReadAt(file, kFileHeaderSize, contents.bitmapInfo.data(), contents.bitmapInfo.size())) {
    ShowMessage(std::string("The file could not be read:") + kLineBreak + path, kProductName,
                MessageIcon::Information);
    return std::nullopt;
  }
  return contents;
}

}  // namespace

bool clsDIB::CreateFromPackedDIBPointer(const uint8_t* address) {
  if (!address) return false;  // the frame source gave no frame; the caller reports it
  std::memcpy(&info_, address, kInfoHeaderSize);
  if (info_.biBitCount < kMinBitCount) {
    ShowMessage("Error! DIB was less than 16 colors. Please try again with a higher-resolution avi.", "Error",
                MessageIcon::Error);
    return false;
  }
  if (info_.biSizeImage < 1) return false;
  bits_.assign(address + kInfoHeaderSize, address + kInfoHeaderSize + info_.biSizeImage);
  bitmapInfo_.assign(address, address + kInfoHeaderSize);
  file_ = BitmapFileHeader{kBitmapFileType, kBitsOffset + static_cast<uint32_t>(info_.biSizeImage), 0, 0,
                           kBitsOffset};
  return true;
}

std::string clsDIB::FileBytes() const {
  std::string bytes;
  bytes.reserve(kFileHeaderSize + bitmapInfo_.size() + bits_.size());
  bytes.append(reinterpret_cast<const char*>(&file_), kFileHeaderSize);
  bytes.append(bitmapInfo_.begin(), bitmapInfo_.end());
  bytes.append(bits_.begin(), bits_.end());
  return bytes;
}

bool clsDIB::WriteToFile(const std::string& path) {
  // "wb" cuts an existing longer file to what is written here.
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  const std::string bytes = FileBytes();
  const bool written = WriteAll(file.get(), bytes.data(), bytes.size());
  // fclose flushes the buffered tail, so its failure is a write failure too.
  return std::fclose(file.release()) == 0 && written;
}

bool clsDIB::CreateFromFile(const std::string& path) {
  const std::optional<uint64_t> length = FileLength(path);
  if (!length) {
    ShowMessage(std::string("File does not exist:") + kLineBreak + path, kProductName, MessageIcon::Error);
    return false;
  }
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    const int openError = errno;
    if (openError == EACCES || openError == EPERM)
      ShowMessage(std::string("File is locked - cannot access:") + kLineBreak + path, kProductName,
                  MessageIcon::Error);
    else
      ShowMessage(std::strerror(openError), kProductName, MessageIcon::Information);
    return false;
  }
  std::optional<BitmapFileContents> contents = ReadBitmapFile(file.get(), *length, path);
  if (!contents) return false;
  // The record changes only once the whole file has been read.
  file_ = contents->fileHeader;
  info_ = contents->infoHeader;
  bitmapInfo_ = std::move(contents->bitmapInfo);
  bits_ = std::move(contents->bits);
  return true;
}

int32_t clsDIB::BitCount() const { return info_.biBitCount; }
int32_t clsDIB::Height() const { return info_.biHeight; }
int32_t clsDIB::Width() const { return info_.biWidth; }
int32_t clsDIB::Compression() const { return info_.biCompression; }
int32_t clsDIB::SizeInfoHeader() const { return info_.biSize; }
int32_t clsDIB::SizeImage() const { return info_.biSizeImage; }
int32_t clsDIB::PLANES() const { return info_.biPlanes; }
int32_t clsDIB::ClrImportant() const { return info_.biClrImportant; }
int32_t clsDIB::ClrUsed() const { return info_.biClrUsed; }
int32_t clsDIB::XPPM() const { return info_.biXPelsPerMeter; }
int32_t clsDIB::YPPM() const { return info_.biYPelsPerMeter; }
int32_t clsDIB::FileType() const { return file_.bfType; }
int32_t clsDIB::SizeFileHeader() const { return static_cast<int32_t>(file_.bfSize); }
int32_t clsDIB::BitOffset() const { return static_cast<int32_t>(file_.bfOffBits); }
const uint8_t* clsDIB::PointerToBits() const { return bits_.empty() ? nullptr : bits_.data(); }
const uint8_t* clsDIB::PointerToBitmapInfo() const { return bitmapInfo_.empty() ? nullptr : bitmapInfo_.data(); }
int32_t clsDIB::SizeBitmapInfo() const { return static_cast<int32_t>(bitmapInfo_.size()); }

}  // namespace stillreel
