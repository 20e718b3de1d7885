// Test tool: copies the first video stream of a file into a new file (MP4 or
// Matroska, by the output's extension) with a Dolby Vision configuration
// record of the given profile and base-layer compatibility id, as a Dolby
// Vision encoder's muxer writes it (the dvcC box, the block addition
// mapping). The pictures stay as they were.
//
//   add_dolby_vision_record INPUT OUTPUT PROFILE COMPATIBILITY_ID
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/ffmpeg/ffmpeg_handles.h"

extern "C" {
#include <libavutil/dovi_meta.h>
}

namespace {

struct OutputDeleter {
  void operator()(AVFormatContext* context) const {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

int Fail(const char* what) {
  std::fprintf(stderr, "add_dolby_vision_record: %s\n", what);
  return 1;
}

bool AddRecord(AVStream* stream, int profile, int compatibility) {
  size_t size = 0;
  AVDOVIDecoderConfigurationRecord* record = av_dovi_alloc(&size);
  if (!record) return false;
  record->dv_version_major = 1;
  record->dv_version_minor = 0;
  record->dv_profile = static_cast<uint8_t>(profile);
  record->dv_level = 4;
  record->rpu_present_flag = 1;
  record->el_present_flag = 0;
  record->bl_present_flag = 1;
  record->dv_bl_signal_compatibility_id = static_cast<uint8_t>(compatibility);
  // The stream takes the record over, also on failure.
  return av_stream_add_side_data(stream, AV_PKT_DATA_DOVI_CONF, reinterpret_cast<uint8_t*>(record), size) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Fail("usage: add_dolby_vision_record INPUT OUTPUT PROFILE COMPATIBILITY_ID");
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, argv[1], nullptr, nullptr) < 0) return Fail("cannot open the input");
  stillreel::FormatContextPtr input(opened);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return Fail("cannot read the input's streams");
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return Fail("no video stream");
  AVStream* from = input->streams[index];

  AVFormatContext* made = nullptr;
  if (avformat_alloc_output_context2(&made, nullptr, nullptr, argv[2]) < 0) return Fail("no muxer for the output");
  OutputPtr output(made);
  AVStream* to = avformat_new_stream(output.get(), nullptr);
  if (!to || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0) return Fail("cannot copy the stream");
  to->codecpar->codec_tag = 0;
  to->time_base = from->time_base;
  if (!AddRecord(to, std::atoi(argv[3]), std::atoi(argv[4]))) return Fail("cannot add the record");
  output->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;  // the MP4 muxer writes the box only so
  if (avio_open(&output->pb, argv[2], AVIO_FLAG_WRITE) < 0) return Fail("cannot write the output");
  if (avformat_write_header(output.get(), nullptr) < 0) return Fail("the muxer refuses the stream");

  stillreel::PacketPtr packet = stillreel::MakePacket();
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == index) {
      av_packet_rescale_ts(packet.get(), from->time_base, to->time_base);
      packet->stream_index = 0;
      if (av_interleaved_write_frame(output.get(), packet.get()) < 0) return Fail("cannot write a packet");
    }
    av_packet_unref(packet.get());
  }
  if (av_write_trailer(output.get()) < 0) return Fail("cannot finish the output");
  return 0;
}
