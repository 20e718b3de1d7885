#pragma once
// clsDIB: one video frame held as a device-independent bitmap, written to disk
// as a Windows BMP file (and read back from one).
//
// The record owns copies of everything it holds: the info header, the file
// header, the bitmap-info bytes (the 40 header bytes after a create from memory;
// header plus any colour table or masks after a read from a file) and exactly
// biSizeImage bytes of pixel bits, which it never looks inside. Each successful
// create replaces the whole record. The pointers it reports stay valid until
// the next create or the record's end.
#include <cstdint>
#include <string>
#include <vector>

#include "video/avi_types.h"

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
  bool CreateFromFile(const std::string& path);
  // Copies the packed DIB at the address (read only during the call).
  bool CreateFromPackedDIBPointer(const uint8_t* address);
  bool WriteToFile(const std::string& path);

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
