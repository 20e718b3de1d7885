/*
 * Copies a packed DIB out of memory the caller owns and serves it back as header fields, raw bytes
 * or a complete BMP file. A create reads the info header first, checks it, and only then replaces
 * both buffers and builds the file header. FileBytes joins those stored pieces without recomputing
 * anything, so what it gives reflects the last successful create.
 */
#include "video/dib_record.h"

#include <cstring>

namespace stillreel {
namespace {

constexpr uint16_t kBitmapFileType = 0x4D42;  // "BM", little-endian
constexpr int16_t kMinBitCount = 16;
constexpr uint32_t kInfoHeaderSize = sizeof(BitmapInfoHeader);
constexpr uint32_t kFileHeaderSize = sizeof(BitmapFileHeader);
constexpr uint32_t kBitsOffset = kFileHeaderSize + kInfoHeaderSize;  // 54

}  // namespace

Status clsDIB::CreateFromPackedDIBPointer(const uint8_t* address) {
  if (!address) return JobError{};  // the frame source gave no frame; the caller reports it
  // Copied before the checks because they read its fields; memcpy also works when the address is
  // not aligned for the struct.
  std::memcpy(&info_, address, kInfoHeaderSize);
  if (info_.biBitCount < kMinBitCount) return JobError{MessageId::TooFewColours, "", "", {}};
  if (info_.biSizeImage < 1) return JobError{};
  // The bits are taken from directly behind the header: DIBs under 16 bits, which keep a palette
  // there, were refused above.
  bits_.assign(address + kInfoHeaderSize, address + kInfoHeaderSize + info_.biSizeImage);
  bitmapInfo_.assign(address, address + kInfoHeaderSize);
  // For a 320 x 240 frame at 24 bits, biSizeImage is 230400 and bfSize becomes 230454.
  file_ = BitmapFileHeader{kBitmapFileType, kBitsOffset + static_cast<uint32_t>(info_.biSizeImage), 0, 0,
                           kBitsOffset};
  return {};
}

std::string clsDIB::FileBytes() const {
  std::string bytes;
  bytes.reserve(kFileHeaderSize + bitmapInfo_.size() + bits_.size());
  // Copying the struct raw relies on its packed 14-byte layout; padding after bfType would shift
  // every later field.
  bytes.append(reinterpret_cast<const char*>(&file_), kFileHeaderSize);
  bytes.append(bitmapInfo_.begin(), bitmapInfo_.end());
  bytes.append(bits_.begin(), bits_.end());
  return bytes;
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
// An empty vector's data() may be non-null, hence the explicit test.
const uint8_t* clsDIB::PointerToBits() const { return bits_.empty() ? nullptr : bits_.data(); }
const uint8_t* clsDIB::PointerToBitmapInfo() const { return bitmapInfo_.empty() ? nullptr : bitmapInfo_.data(); }
int32_t clsDIB::SizeBitmapInfo() const { return static_cast<int32_t>(bitmapInfo_.size()); }

}  // namespace stillreel
