// clsDIB::CreateFromFile on any bytes: a refusal comes with a message, an
// accepted file gives a record whose buffers match its headers, and writing
// that record and reading it back gives the same record.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "video/dib_record.h"

namespace {

using stillreel::clsDIB;
using stillreel::fuzz::Require;

constexpr int32_t kFileHeaderSize = 14;

// Ties the header fields to the buffers. The bitmap-info block fills the gap between the 14-byte
// file header and the bits, so a bit offset of 54 must give 40 bytes.
void RequireConsistent(const clsDIB& dib) {
  Require(dib.FileType() == 0x4D42, "an accepted file does not start with BM");
  Require(dib.SizeBitmapInfo() == dib.BitOffset() - kFileHeaderSize,
          "the bitmap-info bytes do not reach up to the bits");
  Require(dib.SizeImage() >= 0, "an accepted file has a negative image size");
  // Both conditions must agree: no bytes means a null pointer, and some bytes mean a buffer.
  Require((dib.SizeImage() == 0) == (dib.PointerToBits() == nullptr), "the bits buffer does not match its size");
}

// The size test comes first because memcmp must not get null pointers, even for zero bytes, and an
// empty image has a null bits pointer.
bool SameBytes(const uint8_t* a, const uint8_t* b, int32_t size) {
  return size == 0 || std::memcmp(a, b, static_cast<size_t>(size)) == 0;
}

// Headers are compared first: a's sizes bound the reads from both records, and Require aborts on a
// mismatch before unequal bits buffers are compared.
void RequireSameRecord(const clsDIB& a, const clsDIB& b) {
  Require(a.SizeImage() == b.SizeImage() && a.BitOffset() == b.BitOffset() && a.Width() == b.Width() &&
              a.Height() == b.Height() && a.BitCount() == b.BitCount() && a.SizeFileHeader() == b.SizeFileHeader(),
          "a written record reads back with other headers");
  Require(SameBytes(a.PointerToBits(), b.PointerToBits(), a.SizeImage()), "a written record reads back other bits");
  Require(SameBytes(a.PointerToBitmapInfo(), b.PointerToBitmapInfo(), a.SizeBitmapInfo()),
          "a written record reads back other bitmap-info bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = stillreel::fuzz::ScratchPath("frame.bmp");
  static const std::string copyPath = stillreel::fuzz::ScratchPath("copy.bmp");
  auto& messages = stillreel::fuzz::RecordedMessages::Installed();
  stillreel::fuzz::WriteBytes(path, data, size);
  // The recorder outlives each input, so texts left by an earlier one must go before the message
  // count below means anything.
  messages.Clear();

  clsDIB dib;
  if (!dib.CreateFromFile(path)) {
    Require(messages.texts().size() == 1 && !messages.texts()[0].empty(), "a refusal without one clear message");
    // The record was new, so unchanged means still empty.
    Require(dib.PointerToBits() == nullptr && dib.SizeBitmapInfo() == 0, "a refused file changed the record");
    return 0;
  }
  Require(messages.texts().empty(), "an accepted file showed a message");
  RequireConsistent(dib);

  // The copy goes to a second path, leaving the input file as it was.
  Require(dib.WriteToFile(copyPath), "an accepted record cannot be written");
  clsDIB copy;
  Require(copy.CreateFromFile(copyPath), "a written record cannot be read back");
  RequireSameRecord(dib, copy);
  return 0;
}
