/*
 * Feeds hand-built packed bitmaps to a clsDIB and checks which it takes, what a refusal reports
 * and leaves behind, and the BMP file it makes. PackedDib builds the input and
 * CreateFromPackedDIBPointer takes it; the accessors and FileBytes are then compared with that
 * input. Every test starts with a fresh record and message recorder, so only calls within one test
 * affect each other.
 */
#include "video/dib_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/message_recorder.h"

namespace stillreel {
namespace {

// A packed DIB: the 40-byte header, then sizeImage bytes of a counting pattern.
std::vector<uint8_t> PackedDib(int32_t width, int32_t height, int16_t bitCount, int32_t sizeImage, uint8_t seed = 0) {
  BitmapInfoHeader header;
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = bitCount;
  header.biSizeImage = sizeImage;
  header.biXPelsPerMeter = 2835;
  // Claims colours although no colour table follows the header; the file test still wants the bits
  // at offset 54, straight after the headers.
  header.biClrUsed = 7;
  // A negative size would turn into a huge size_t, so it is cut to 0 and the block is the header
  // alone.
  std::vector<uint8_t> block(sizeof header + static_cast<size_t>(std::max(sizeImage, 0)));
  std::memcpy(block.data(), &header, sizeof header);
  // Neighbouring bytes differ by 7 modulo 256, so bits copied from a shifted position show up. The
  // seed sets two frames apart: with seed 1 the first byte is 40 * 7 + 1 = 281, stored as 25.
  for (size_t i = sizeof header; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + seed);
  return block;
}

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value;
  // Copied rather than read through a cast pointer, since offsets such as 2 and 10 are not aligned
  // for a uint32_t. BMP numbers are little-endian, so this expects a little-endian host.
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The record shows nothing itself: a refusal is its error value.
class DibRecordTest : public ::testing::Test {
 protected:
  // Runs after each test, so every refusal in this file is also checked for having shown no
  // message.
  void TearDown() override { EXPECT_TRUE(recorder_.shown.empty()); }

  test_support::MessageRecorder recorder_;
  clsDIB dib_;
};

TEST_F(DibRecordTest, AcceptsSixteenBitsAndMoreAndRefusesFewerForTheirColours) {
  const std::pair<int16_t, bool> cases[] = {{16, true}, {24, true}, {32, true}, {15, false}, {8, false}, {1, false}};
  for (auto [bitCount, accepted] : cases) {
    SCOPED_TRACE(bitCount);
    const Status taken = dib_.CreateFromPackedDIBPointer(PackedDib(4, 4, bitCount, 64).data());
    ASSERT_EQ(static_cast<bool>(taken), accepted);
    if (!accepted) {
      EXPECT_EQ(taken.Error().what, MessageId::TooFewColours);
    }
  }
}

TEST_F(DibRecordTest, RefusesNoBitsAndNoAddressAsNothingToTell) {
  // A missing address, a size of 0 and a negative size are all refused, with a different error
  // from too few colours.
  for (const Status& taken : {dib_.CreateFromPackedDIBPointer(nullptr),
                             dib_.CreateFromPackedDIBPointer(PackedDib(4, 4, 24, 0).data()),
                             dib_.CreateFromPackedDIBPointer(PackedDib(4, 4, 24, -48).data())}) {
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.Error().what, MessageId::Unreported);
  }
  EXPECT_EQ(dib_.PointerToBits(), nullptr);  // nothing was ever held
  EXPECT_EQ(dib_.PointerToBitmapInfo(), nullptr);
  EXPECT_EQ(dib_.SizeBitmapInfo(), 0);
}

TEST_F(DibRecordTest, ARefusedFrameLeavesThePreviousBuffers) {
  const std::vector<uint8_t> first = PackedDib(4, 4, 24, 48, 1);
  ASSERT_TRUE(dib_.CreateFromPackedDIBPointer(first.data()));
  // The refusal comes from the 8 bits per pixel; the size of 81 bytes is positive, so it is not
  // the no-bits case.
  EXPECT_FALSE(dib_.CreateFromPackedDIBPointer(PackedDib(9, 9, 8, 81).data()));
  EXPECT_EQ(dib_.Width(), 9);  // the header fields describe the refused frame
  EXPECT_EQ(dib_.BitCount(), 8);
  EXPECT_EQ(dib_.SizeFileHeader(), 54 + 48);  // the buffers and file header still hold the first
  EXPECT_TRUE(std::equal(first.begin() + 40, first.end(), dib_.PointerToBits()));
}

TEST_F(DibRecordTest, MakesTheBmpFileOfAFrame) {
  // A row is 320 * 3 = 960 bytes, already a multiple of 4, and 240 rows make 230400. The 14-byte
  // file header and the 40-byte info header bring the file to 230454.
  const std::vector<uint8_t> frame = PackedDib(320, 240, 24, 230400);
  ASSERT_TRUE(dib_.CreateFromPackedDIBPointer(frame.data()));
  const std::string file = dib_.FileBytes();
  ASSERT_EQ(file.size(), 230454u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(U32At(file, 2), 230454u);
  EXPECT_EQ(U32At(file, 6), 0u);  // both reserved words
  EXPECT_EQ(U32At(file, 10), 54u);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), reinterpret_cast<const uint8_t*>(file.data()) + 14))
      << "header and bits as received";
  // The letters B (0x42) and M (0x4D) read as one little-endian word.
  EXPECT_EQ(dib_.FileType(), 0x4D42);
  EXPECT_EQ(dib_.BitOffset(), 54);
  EXPECT_EQ(dib_.SizeBitmapInfo(), 40);
}

}  // namespace
}  // namespace stillreel
