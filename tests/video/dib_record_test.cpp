#include "video/dib_record.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/messages.h"
#include "support/message_recorder.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

// A packed DIB: the 40-byte header, then sizeImage bytes of a counting pattern.
std::vector<uint8_t> PackedDib(int32_t width, int32_t height, int16_t bitCount, int32_t sizeImage, uint8_t seed = 0) {
  BitmapInfoHeader header;
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = bitCount;
  header.biSizeImage = sizeImage;
  header.biXPelsPerMeter = 2835;
  header.biClrUsed = 7;
  std::vector<uint8_t> block(sizeof header + static_cast<size_t>(std::max(sizeImage, 0)));
  std::memcpy(block.data(), &header, sizeof header);
  for (size_t i = sizeof header; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + seed);
  return block;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// A BMP file: file header, info header, a table of tableBytes, then the bits.
std::vector<uint8_t> BmpFile(int32_t sizeImage, uint32_t tableBytes) {
  const std::vector<uint8_t> dib = PackedDib(16, 16, 8, sizeImage);
  std::vector<uint8_t> file(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutU32(file, 2, static_cast<uint32_t>(54 + tableBytes + sizeImage));
  PutU32(file, 10, 54 + tableBytes);
  file.insert(file.end(), dib.begin(), dib.begin() + 40);
  for (uint32_t i = 0; i < tableBytes; ++i) file.push_back(static_cast<uint8_t>(i));
  file.insert(file.end(), dib.begin() + 40, dib.end());
  return file;
}

class DibRecordTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.PathOf(name); }

  test_support::ScratchFolder folder_;
  test_support::MessageRecorder recorder_;
  clsDIB dib_;
};

TEST_F(DibRecordTest, AcceptsSixteenBitsAndMoreAndRefusesFewerWithTheMessage) {
  const std::pair<int16_t, bool> cases[] = {{16, true}, {24, true}, {32, true}, {15, false}, {8, false}, {1, false}};
  for (auto [bitCount, accepted] : cases) {
    SCOPED_TRACE(bitCount);
    recorder_.shown.clear();
    EXPECT_EQ(dib_.CreateFromPackedDIBPointer(PackedDib(4, 4, bitCount, 64).data()), accepted);
    if (accepted) {
      EXPECT_TRUE(recorder_.shown.empty());
      continue;
    }
    ASSERT_EQ(recorder_.shown.size(), 1u);
    EXPECT_EQ(recorder_.shown[0].text,
              "Error! DIB was less than 16 colors. Please try again with a higher-resolution avi.");
    EXPECT_EQ(recorder_.shown[0].title, "Error");
    EXPECT_EQ(recorder_.shown[0].icon, MessageIcon::Error);
  }
}

TEST_F(DibRecordTest, RefusesNoBitsAndNoAddressQuietly) {
  EXPECT_FALSE(dib_.CreateFromPackedDIBPointer(nullptr));
  EXPECT_FALSE(dib_.CreateFromPackedDIBPointer(PackedDib(4, 4, 24, 0).data()));
  EXPECT_FALSE(dib_.CreateFromPackedDIBPointer(PackedDib(4, 4, 24, -48).data()));
  EXPECT_TRUE(recorder_.shown.empty());
  EXPECT_EQ(dib_.PointerToBits(), nullptr);  // nothing was ever held
  EXPECT_EQ(dib_.PointerToBitmapInfo(), nullptr);
  EXPECT_EQ(dib_.SizeBitmapInfo(), 0);
}

TEST_F(DibRecordTest, ARefusedFrameLeavesThePreviousBuffers) {
  const std::vector<uint8_t> first = PackedDib(4, 4, 24, 48, 1);
  ASSERT_TRUE(dib_.CreateFromPackedDIBPointer(first.data()));
  EXPECT_FALSE(dib_.CreateFromPackedDIBPointer(PackedDib(9, 9, 8, 81).data()));
  EXPECT_EQ(dib_.Width(), 9);  // the header fields describe the refused frame
  EXPECT_EQ(dib_.BitCount(), 8);
  EXPECT_EQ(dib_.SizeFileHeader(), 54 + 48);  // the buffers and file header still hold the first
  EXPECT_TRUE(std::equal(first.begin() + 40, first.end(), dib_.PointerToBits()));
}

TEST_F(DibRecordTest, WritesAFrameAsABmpFile) {
  const std::vector<uint8_t> frame = PackedDib(320, 240, 24, 230400);
  ASSERT_TRUE(dib_.CreateFromPackedDIBPointer(frame.data()));
  const std::string path = Path("frame.jpg");
  EXPECT_TRUE(dib_.WriteToFile(path));
  const std::vector<uint8_t> file = ReadBytes(path);
  ASSERT_EQ(file.size(), 230454u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(U32At(file, 2), 230454u);
  EXPECT_EQ(U32At(file, 6), 0u);  // both reserved words
  EXPECT_EQ(U32At(file, 10), 54u);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), file.begin() + 14));  // header and bits as received
  EXPECT_EQ(dib_.FileType(), 0x4D42);
  EXPECT_EQ(dib_.BitOffset(), 54);
  EXPECT_EQ(dib_.SizeBitmapInfo(), 40);
}

TEST_F(DibRecordTest, ReadsBackWhatItWrote) {
  clsDIB written;
  const std::vector<uint8_t> frame = PackedDib(33, -7, 24, 700);
  ASSERT_TRUE(written.CreateFromPackedDIBPointer(frame.data()));
  const std::string path = Path("帧 ü.bmp");
  ASSERT_TRUE(written.WriteToFile(path));
  ASSERT_TRUE(dib_.CreateFromFile(path));
  const auto fields = [](const clsDIB& d) {
    return std::vector<int32_t>{d.BitCount(),  d.Height(),         d.Width(),     d.Compression(), d.SizeInfoHeader(),
                                d.SizeImage(), d.PLANES(),         d.ClrImportant(), d.ClrUsed(),  d.XPPM(),
                                d.YPPM(),      d.FileType(),       d.SizeFileHeader(), d.BitOffset(), d.SizeBitmapInfo()};
  };
  EXPECT_EQ(fields(dib_), fields(written));
  EXPECT_EQ(dib_.SizeBitmapInfo(), 40);
  EXPECT_EQ(dib_.BitOffset(), 54);
  EXPECT_TRUE(std::equal(frame.begin() + 40, frame.end(), dib_.PointerToBits()));
  EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 40, dib_.PointerToBitmapInfo()));
  EXPECT_TRUE(recorder_.shown.empty());
}

TEST_F(DibRecordTest, KeepsAColourTableReadFromAFile) {
  const std::vector<uint8_t> file = BmpFile(256, 1024);
  WriteBytes(Path("table.bmp"), file);
  ASSERT_TRUE(dib_.CreateFromFile(Path("table.bmp")));
  EXPECT_EQ(dib_.BitOffset(), 1078);
  EXPECT_EQ(dib_.SizeBitmapInfo(), 1064);
  EXPECT_TRUE(std::equal(file.begin() + 14, file.begin() + 1078, dib_.PointerToBitmapInfo()));
  EXPECT_TRUE(std::equal(file.begin() + 1078, file.end(), dib_.PointerToBits()));
}

TEST_F(DibRecordTest, ReportsAMissingFileAndOneThatIsNoBitmap) {
  const std::string missing = Path("missing.bmp");
  EXPECT_FALSE(dib_.CreateFromFile(missing));
  std::vector<uint8_t> notBm = BmpFile(256, 0);
  notBm[0] = 'X';
  WriteBytes(Path("other.bmp"), notBm);
  EXPECT_FALSE(dib_.CreateFromFile(Path("other.bmp")));
  ASSERT_EQ(recorder_.shown.size(), 2u);
  EXPECT_EQ(recorder_.shown[0].text, "File does not exist:\r\n" + missing);
  EXPECT_EQ(recorder_.shown[0].title, "Stillreel");
  EXPECT_EQ(recorder_.shown[0].icon, MessageIcon::Error);
  EXPECT_EQ(recorder_.shown[1].text, "File is not a supported bitmap format:\r\n" + Path("other.bmp"));
  EXPECT_EQ(recorder_.shown[1].title, "Stillreel");
  EXPECT_EQ(recorder_.shown[1].icon, MessageIcon::Information);
}

TEST_F(DibRecordTest, RefusesHeadersThatAskForMoreThanTheFileHolds) {
  const std::vector<uint8_t> good = PackedDib(4, 4, 24, 48);
  ASSERT_TRUE(dib_.CreateFromPackedDIBPointer(good.data()));

  std::vector<uint8_t> huge = BmpFile(46, 0);  // 100 bytes in all
  PutU32(huge, 14 + 20, 0x7FFFFFFF);           // but biSizeImage claims 2 GB
  std::vector<uint8_t> oneShort = BmpFile(46, 0);
  PutU32(oneShort, 14 + 20, 47);
  std::vector<uint8_t> negative = BmpFile(46, 0);
  PutU32(negative, 14 + 20, 0xFFFFFF00);
  std::vector<uint8_t> headerOnly = BmpFile(46, 0);
  headerOnly.resize(20);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"2 GB claimed", huge}, {"one byte short", oneShort}, {"negative size", negative}, {"cut header", headerOnly}};
  for (uint32_t offset : {0u, 14u, 53u}) {
    std::vector<uint8_t> low = BmpFile(46, 0);
    PutU32(low, 10, offset);
    cases.emplace_back("bfOffBits " + std::to_string(offset), low);
  }
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    recorder_.shown.clear();
    WriteBytes(Path("bad.bmp"), bytes);
    EXPECT_FALSE(dib_.CreateFromFile(Path("bad.bmp")));
    ASSERT_EQ(recorder_.shown.size(), 1u);
    EXPECT_EQ(recorder_.shown[0].text, "File is not a supported bitmap format:\r\n" + Path("bad.bmp"));
    EXPECT_EQ(dib_.SizeImage(), 48);  // the record still holds the frame from before
    EXPECT_EQ(dib_.SizeBitmapInfo(), 40);
  }
}

TEST_F(DibRecordTest, WriteReportsWhatItCouldNotWriteAndCutsLongerFiles) {
  ASSERT_TRUE(dib_.CreateFromPackedDIBPointer(PackedDib(64, 64, 24, 12288).data()));
  EXPECT_FALSE(dib_.WriteToFile(Path("no such folder/frame.bmp")));
  EXPECT_FALSE(fs::exists(Path("no such folder")));
  EXPECT_FALSE(dib_.WriteToFile(folder_.path().string()));

  const std::string path = Path("frame.bmp");
  WriteBytes(path, std::vector<uint8_t>(1 << 20, 0xAB));
  EXPECT_TRUE(dib_.WriteToFile(path));
  EXPECT_EQ(fs::file_size(path), 54u + 12288u);

  // Files may grow only to 4 KiB for now: the write breaks off.
  const sighandler_t previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = dib_.WriteToFile(path);
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_TRUE(recorder_.shown.empty());
}

}  // namespace
}  // namespace stillreel
