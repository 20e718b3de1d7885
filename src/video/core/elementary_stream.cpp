#include "video/core/elementary_stream.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "video/core/media_input.h"

namespace stillreel {
namespace {

constexpr uint8_t kPictureStart = 0x00, kSequenceHeader = 0xB3, kExtension = 0xB5, kGroupStart = 0xB8;
constexpr int kSequenceExtension = 1, kPictureCodingExtension = 8;
constexpr int kFramePicture = 3;
enum PictureType { kIntra = 1, kPredicted = 2, kBidirectional = 3 };

// The frame rates of a sequence header's frame_rate_code.
constexpr AVRational kCodedRates[] = {{0, 1},  {24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                      {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};

// What the headers in one packet (one coded picture) say.
struct Picture {
  int type = 0;
  int structure = kFramePicture;
  bool topFieldFirst = false;
  bool repeatFirstField = false;
  bool progressiveFrame = false;
};

// The state the sequence and GOP headers carry from packet to packet.
struct Sequence {
  AVRational rate{0, 1};
  bool mpeg2 = false;
  bool progressive = false;
  bool closedGop = false;
};

// Reads the start codes of a packet; nothing when it holds no picture header.
std::optional<Picture> ReadPicture(const uint8_t* data, size_t size, Sequence& sequence) {
  std::optional<Picture> picture;
  for (size_t i = 0; i + 4 < size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    const uint8_t code = data[i + 3];
    const uint8_t* at = data + i + 4;
    const size_t left = size - i - 4;
    if (code == kSequenceHeader && left >= 4) {
      const int rateCode = at[3] & 0x0F;
      if (rateCode > 0 && rateCode < static_cast<int>(std::size(kCodedRates))) sequence.rate = kCodedRates[rateCode];
    } else if (code == kGroupStart && left >= 4) {
      sequence.closedGop = (at[3] & 0x40) != 0;
    } else if (code == kPictureStart && left >= 2 && !picture) {
      picture = Picture{(at[1] >> 3) & 7};
    } else if (code == kExtension && left >= 1) {
      const int id = at[0] >> 4;
      if (id == kSequenceExtension && left >= 6) {
        sequence.mpeg2 = true;
        sequence.progressive = (at[1] & 0x08) != 0;
        const int n = (at[5] >> 5) & 3, d = at[5] & 0x1F;
        if (sequence.rate.num > 0)
          av_reduce(&sequence.rate.num, &sequence.rate.den, int64_t{sequence.rate.num} * (n + 1),
                    int64_t{sequence.rate.den} * (d + 1), INT32_MAX);
      } else if (id == kPictureCodingExtension && left >= 5 && picture) {
        picture->structure = at[2] & 3;
        picture->topFieldFirst = (at[3] & 0x80) != 0;
        picture->repeatFirstField = (at[3] & 0x02) != 0;
        picture->progressiveFrame = (at[4] & 0x80) != 0;
      }
    }
  }
  return picture;
}

// How long a frame is shown, in fields of the coded rate: a repeated first
// field counts in an interlaced sequence only for a progressive frame (soft
// telecine), and in a progressive one doubles or triples the frame.
int64_t FieldsShown(const Picture& picture, const Sequence& sequence) {
  if (!sequence.mpeg2 || !picture.repeatFirstField || picture.structure != kFramePicture) return 2;
  if (sequence.progressive) return picture.topFieldFirst ? 6 : 4;
  return picture.progressiveFrame ? 3 : 2;
}

// Puts the frames of decode order into presentation order: a B-frame is
// shown at once, an I- or P-frame when the next one comes. A B-frame of an
// open GOP before the second reference frame of the stream cannot be decoded
// and is left out, as FFmpeg's decoder leaves it out.
class PresentationOrder {
 public:
  explicit PresentationOrder(int64_t ticksPerField) : ticksPerField_(ticksPerField) {}

  void Add(int64_t pos, int64_t fields, int type, bool closedGop) {
    if (type == kBidirectional) {
      if (references_ < 2 && !closedGop) return;
      return Show({pos, fields, false});
    }
    ++references_;
    if (held_) Show(*held_);
    held_ = Frame{pos, fields, type == kIntra};
  }
  void Finish() {
    if (held_) Show(*held_);
    held_.reset();
  }
  std::vector<StreamTimeline::Stamp> TakeStamps() { return std::move(stamps_); }
  std::vector<StreamTimeline::Keyframe> TakeKeyframes() { return std::move(keyframes_); }
  int64_t LastTime() const { return lastTime_; }

 private:
  struct Frame {
    int64_t pos;
    int64_t fields;
    bool key;
  };
  void Show(const Frame& frame) {
    stamps_.push_back({frame.pos, next_});
    if (frame.key) keyframes_.push_back({next_, frame.pos});
    lastTime_ = next_;
    next_ += frame.fields * ticksPerField_;
  }

  int64_t ticksPerField_;
  int64_t next_ = 0;
  int64_t lastTime_ = 0;
  int references_ = 0;
  std::optional<Frame> held_;
  std::vector<StreamTimeline::Stamp> stamps_;
  std::vector<StreamTimeline::Keyframe> keyframes_;
};

}  // namespace

bool IsElementaryMpegVideo(const AVFormatContext* format) {
  return format && format->iformat && format->iformat->name && std::strcmp(format->iformat->name, "mpegvideo") == 0;
}

std::shared_ptr<const StreamTimeline> ScanElementaryStream(const std::shared_ptr<const MediaFile>& file,
                                                           int streamIndex) {
  FormatContextPtr format = OpenOneStream(file, streamIndex);
  if (!format) return nullptr;
  const AVRational timeBase = format->streams[streamIndex]->time_base;
  if (timeBase.num <= 0 || timeBase.den <= 0) return nullptr;
  Sequence sequence;
  std::optional<PresentationOrder> order;
  bool secondField = false;
  PacketPtr packet = MakePacket();
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    const bool ours = packet->stream_index == streamIndex && packet->pos >= 0;
    std::optional<Picture> picture = ours ? ReadPicture(packet->data, static_cast<size_t>(packet->size), sequence)
                                          : std::nullopt;
    const int64_t pos = packet->pos;
    av_packet_unref(packet.get());
    if (!picture || sequence.rate.num <= 0) continue;
    // The second field picture of a frame makes no frame of its own.
    if (picture->structure != kFramePicture && (secondField = !secondField) == false) continue;
    if (!order) {
      // One field of the coded rate in time-base units (exact for every coded rate in 1/1200000).
      const int64_t ticks = av_rescale_q(1, AVRational{sequence.rate.den, 2 * sequence.rate.num}, timeBase);
      if (ticks <= 0) return nullptr;
      order.emplace(ticks);
    }
    order->Add(pos, FieldsShown(*picture, sequence), picture->type, sequence.closedGop);
  }
  if (!order) return nullptr;
  order->Finish();
  std::vector<StreamTimeline::Stamp> stamps = order->TakeStamps();
  if (stamps.empty()) return nullptr;
  std::sort(stamps.begin(), stamps.end(),
            [](const StreamTimeline::Stamp& a, const StreamTimeline::Stamp& b) { return a.pos < b.pos; });
  const int64_t lastTime = order->LastTime();
  return std::make_shared<const StreamTimeline>(std::move(stamps), order->TakeKeyframes(), lastTime);
}

}  // namespace stillreel
