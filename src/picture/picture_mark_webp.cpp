// The mark's texts in a WebP file: one chunk of our own in the RIFF container
// (which libwebpmux turns into the extended layout, with its VP8X header), the
// texts one after another, each "keyword", a zero byte, its length as four
// bytes little-endian, and its bytes. Readers of WebP skip chunks they do not
// know.
#include <webp/mux.h>

#include <cstdint>
#include <memory>

#include "picture/picture_mark_containers.h"

namespace stillreel {
namespace {

constexpr std::string_view kRiff = "RIFF";
constexpr std::string_view kWebp = "WEBP";
constexpr char kTextsChunk[4] = {'S', 'R', 'T', 'X'};
// The chunks that hold the picture itself; a whole picture has one at least.
constexpr std::string_view kImageChunks[] = {"VP8 ", "VP8L", "ANMF"};
constexpr size_t kHeaderBytes = 12;  // "RIFF", the size, "WEBP"
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kLengthBytes = 4;

uint32_t ReadLittleEndian(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void AppendLittleEndian(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

struct MuxDeleter {
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// Owns what WebPMuxAssemble hands out.
class AssembledData {
 public:
  AssembledData() { WebPDataInit(&data_); }
  ~AssembledData() { WebPDataClear(&data_); }
  AssembledData(const AssembledData&) = delete;
  AssembledData& operator=(const AssembledData&) = delete;
  WebPData* get() { return &data_; }

 private:
  WebPData data_{};
};

std::string TextsPayload(const std::vector<NamedText>& texts) {
  std::string payload;
  for (const NamedText& named : texts) {
    payload += named.keyword;
    payload.push_back('\0');
    AppendLittleEndian(payload, static_cast<uint32_t>(named.text.size()));
    payload += named.text;
  }
  return payload;
}

std::optional<std::vector<NamedText>> TextsOfPayload(std::string_view payload) {
  std::vector<NamedText> texts;
  for (size_t at = 0; at < payload.size();) {
    const size_t zero = payload.find('\0', at);
    if (zero == std::string_view::npos || payload.size() - zero - 1 < kLengthBytes) return std::nullopt;
    const uint32_t length = ReadLittleEndian(payload, zero + 1);
    const size_t textAt = zero + 1 + kLengthBytes;
    if (payload.size() - textAt < length) return std::nullopt;
    texts.push_back({std::string(payload.substr(at, zero - at)), std::string(payload.substr(textAt, length))});
    at = textAt + length;
  }
  return texts;
}

bool IsImageChunk(std::string_view type) {
  for (const std::string_view image : kImageChunks)
    if (type == image) return true;
  return false;
}

}  // namespace

bool IsWebp(std::string_view bytes) {
  return bytes.size() >= kHeaderBytes && bytes.substr(0, 4) == kRiff && bytes.substr(8, 4) == kWebp;
}

std::optional<std::string> PutTextsInWebp(std::string_view bytes, const std::vector<NamedText>& texts) {
  if (!IsWebp(bytes)) return std::nullopt;
  const WebPData picture{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&picture, 0));
  if (!mux) return std::nullopt;
  const std::string payload = TextsPayload(texts);
  const WebPData chunk{reinterpret_cast<const uint8_t*>(payload.data()), payload.size()};
  AssembledData assembled;
  if (WebPMuxSetChunk(mux.get(), kTextsChunk, &chunk, 1) != WEBP_MUX_OK ||
      WebPMuxAssemble(mux.get(), assembled.get()) != WEBP_MUX_OK)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(assembled.get()->bytes), assembled.get()->size);
}

std::optional<std::vector<NamedText>> TextsOfWebp(std::string_view bytes) {
  if (!IsWebp(bytes)) return std::nullopt;
  // Only a whole picture counts: the container's size is the file's, its
  // chunks fill it exactly, and the picture's own data is among them.
  if (ReadLittleEndian(bytes, 4) != bytes.size() - kChunkHeaderBytes) return std::nullopt;
  std::vector<NamedText> texts;
  bool image = false;
  for (size_t at = kHeaderBytes; at < bytes.size();) {
    if (bytes.size() - at < kChunkHeaderBytes) return std::nullopt;
    const std::string_view type = bytes.substr(at, 4);
    const size_t length = ReadLittleEndian(bytes, at + 4);
    const size_t padded = length + (length & 1);
    if (bytes.size() - at - kChunkHeaderBytes < padded) return std::nullopt;
    const std::string_view payload = bytes.substr(at + kChunkHeaderBytes, length);
    image = image || IsImageChunk(type);
    if (type == std::string_view(kTextsChunk, sizeof kTextsChunk)) {
      const auto found = TextsOfPayload(payload);
      if (!found) return std::nullopt;
      texts.insert(texts.end(), found->begin(), found->end());
    }
    at += kChunkHeaderBytes + padded;
  }
  if (!image) return std::nullopt;
  return texts;
}

}  // namespace stillreel
