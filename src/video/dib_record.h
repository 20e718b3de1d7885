#pragma once
// clsDIB: one video frame held as a device-independent bitmap, with the
// Windows BMP file it makes (FileBytes).
//
// The record owns copies of everything it holds: the info header, the file
// header, the bitmap-info bytes (the 40 header bytes) and exactly biSizeImage
// bytes of pixel bits, which it never looks inside. Each successful create
// replaces the whole record. The pointers it reports stay valid until the next
// create or the record's end.
#include <cstdint>
#include <string>
#include <vector>

#include "common/job_error.h"
#include "video/core/avi_types.h"

namespace stillreel {

#pragma pack(push, 1)
struct BitmapFileHeader {
  uint16_t bfType = 0;
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BitmapFileHeader) == 14);

class clsDIB {
 public:
  // Copies the packed DIB at the address (read only during the call). Fails
  // as MessageId::TooFewColours for fewer than 16 bits per pixel, and as
  // MessageId::Unreported for a null address or no bits; the header fields
  // then describe the refused frame while the buffers keep the previous one.
  Status CreateFromPackedDIBPointer(const uint8_t* address);
  // The whole BMP file of the record, held in memory: the file header, the
  // bitmap-info bytes and the bits.
  std::string FileBytes() const;

  int32_t BitCount() const;
  int32_t Height() const;
  int32_t Width() const;
  int32_t Compression() const;
  int32_t SizeInfoHeader() const;
  int32_t SizeImage() const;
  int32_t PLANES() const;
  int32_t ClrImportant() const;
  int32_t ClrUsed() const;
  int32_t XPPM() const;
  int32_t YPPM() const;
  int32_t FileType() const;
  int32_t SizeFileHeader() const;  // bfSize: the whole file's length
  int32_t BitOffset() const;
  // nullptr (and a size of 0) while the record holds no bytes of that kind.
  const uint8_t* PointerToBits() const;
  const uint8_t* PointerToBitmapInfo() const;
  int32_t SizeBitmapInfo() const;

 private:
  BitmapInfoHeader info_{};
  BitmapFileHeader file_{};
  std::vector<uint8_t> bitmapInfo_;
  std::vector<uint8_t> bits_;
};

}  // namespace stillreel
