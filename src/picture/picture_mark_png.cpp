// The mark's texts in a PNG file: uncompressed international text (iTXt)
// chunks right after the header chunk, each with its CRC.
#include <array>
#include <cstdint>

#include "picture/picture_mark_containers.h"

namespace stillreel {
namespace {

// The literal holds no zero byte, so the view takes in all eight bytes of the signature.
constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view kTextChunk = "iTXt";
constexpr std::string_view kHeaderChunk = "IHDR";
constexpr std::string_view kEndChunk = "IEND";
constexpr size_t kLengthBytes = 4, kTypeBytes = 4, kCrcBytes = 4;
constexpr uint32_t kLargestChunk = 0x7FFFFFFF;

// The CRC-32 PNG chunks carry (ISO 3309, reflected, polynomial 0xEDB88320).
uint32_t Crc32(std::string_view bytes) {
  // Built once, on the first call: entry n is the remainder of the single byte n after eight
  // shifts, so the loop below handles a whole byte per lookup.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

uint32_t ReadBigEndian(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void AppendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Both views point into the picture's bytes and are good only as long as those are; `end` is one
// past the CRC, where the next chunk starts.
struct Chunk {
  std::string_view type;
  std::string_view data;
  size_t end = 0;
};

// The chunk at `at`, whole and with a CRC that checks; nothing otherwise.
std::optional<Chunk> ChunkAt(std::string_view bytes, size_t at) {
  if (at + kLengthBytes + kTypeBytes > bytes.size()) return std::nullopt;
  const uint32_t length = ReadBigEndian(bytes, at);
  // The check above keeps this subtraction from wrapping. A 13-byte header chunk at 8 needs 17
  // more bytes after its type, and its `end` is 8 + 4 + 4 + 13 + 4 = 33.
  if (length > kLargestChunk || bytes.size() - at - kLengthBytes - kTypeBytes < size_t{length} + kCrcBytes)
    return std::nullopt;
  // The CRC covers the type and the data but not the length, so both are taken as one view.
  const std::string_view typed = bytes.substr(at + kLengthBytes, kTypeBytes + length);
  if (Crc32(typed) != ReadBigEndian(bytes, at + kLengthBytes + typed.size())) return std::nullopt;
  return Chunk{typed.substr(0, kTypeBytes), typed.substr(kTypeBytes), at + kLengthBytes + typed.size() + kCrcBytes};
}

// keyword, 0, compression flag 0, method 0, empty language tag and
// translated keyword (each ended by 0), the text.
void AppendTextChunk(std::string& out, const NamedText& named) {
  std::string typed(kTextChunk);
  typed += named.keyword;
  // The count is given because a view made from the literal alone would stop at its first zero and
  // be empty.
  typed.append(std::string_view("\0\0\0\0\0", 5));
  typed += named.text;
  // The length field counts the data without the type: a 3-byte keyword and a 10-byte text give 3
  // + 5 + 10 = 18.
  AppendBigEndian(out, static_cast<uint32_t>(typed.size() - kTypeBytes));
  out += typed;
  AppendBigEndian(out, Crc32(typed));
}

std::optional<NamedText> TextOfChunk(std::string_view data) {
  const size_t zero = data.find('\0');
  // The flag and method bytes must exist before they are read or skipped. With a 2-byte keyword
  // the zero is at 2, the flag at 3, the method at 4, and the language tag starts at 5.
  if (zero == std::string_view::npos || data.size() < zero + 3) return std::nullopt;
  if (data[zero + 1] != '\0') return std::nullopt;  // compressed: none of ours
  const size_t languageEnd = data.find('\0', zero + 3);
  if (languageEnd == std::string_view::npos) return std::nullopt;
  const size_t translatedEnd = data.find('\0', languageEnd + 1);
  if (translatedEnd == std::string_view::npos) return std::nullopt;
  return NamedText{std::string(data.substr(0, zero)), std::string(data.substr(translatedEnd + 1))};
}

}  // namespace

// `substr` clamps to the size, so input shorter than the signature just compares unequal.
bool IsPng(std::string_view bytes) { return bytes.substr(0, kSignature.size()) == kSignature; }

std::optional<std::string> PutTextsInPng(std::string_view bytes, const std::vector<NamedText>& texts) {
  if (!IsPng(bytes)) return std::nullopt;
  const std::optional<Chunk> header = ChunkAt(bytes, kSignature.size());
  if (!header || header->type != kHeaderChunk) return std::nullopt;
  // The texts go after the header because PNG requires IHDR to be the first chunk; what follows it
  // is copied unexamined.
  std::string out(bytes.substr(0, header->end));
  for (const NamedText& named : texts) AppendTextChunk(out, named);
  out.append(bytes.substr(header->end));
  return out;
}

std::optional<std::vector<NamedText>> TextsOfPng(std::string_view bytes) {
  if (!IsPng(bytes)) return std::nullopt;
  // Only a whole picture counts: every chunk checks, up to the end chunk.
  std::vector<NamedText> texts;
  for (auto chunk = ChunkAt(bytes, kSignature.size()); chunk; chunk = ChunkAt(bytes, chunk->end)) {
    if (chunk->type == kEndChunk) return texts;
    if (chunk->type != kTextChunk) continue;
    // A text chunk that does not parse is skipped and does not reject the picture.
    if (auto text = TextOfChunk(chunk->data)) texts.push_back(std::move(*text));
  }
  return std::nullopt;
}

}  // namespace stillreel
