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
  // Reads a BMP file. Refuses, with a message, a missing or unreadable file, one
  // that does not start with "BM", and one whose headers put the bits inside the
  // headers or ask for more bytes than the file holds; the record is unchanged
  // then.
  bool CreateFromFile(const std::string& path);
  // Copies the packed DIB at the address (read only during the call). False for
  // a null address or no bits (quietly) and for fewer than 16 bits per pixel
  // (with a message); the header fields then describe the refused frame while
  // the buffers keep the previous one.
  bool CreateFromPackedDIBPointer(const uint8_t* address);
  // Writes the file header, the bitmap-info bytes and the bits, replacing and
  // cutting any file of that name; false when the file cannot be created or
  // fully written.
  bool WriteToFile(const std::string& path);
  // The bytes WriteToFile writes: the whole BMP file, held in memory.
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
