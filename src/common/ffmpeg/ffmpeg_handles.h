#pragma once
// Every FFmpeg object the program holds (the video layer's demuxers, decoders
// and scalers, the picture layer's scalers and planes), each owned by a
// std::unique_ptr whose deleter calls the matching FFmpeg free function.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace stillreel {

// What an input of our own reads from. The video layer's format contexts
// carry one as their opaque (the file every nested open reads), and their I/O
// context of our own (AVFMT_FLAG_CUSTOM_IO, which FFmpeg leaves to its maker
// to free) carries another: closing the format context frees all three.
struct CustomInput {
  virtual ~CustomInput() = default;
};
inline void FreeCustomIo(AVIOContext* io) {
  if (!io) return;
  std::unique_ptr<CustomInput> owned(static_cast<CustomInput*>(io->opaque));
  av_freep(&io->buffer);
  avio_context_free(&io);
}

struct FormatContextDeleter {
  void operator()(AVFormatContext* context) const {
    AVIOContext* custom = (context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr;
    std::unique_ptr<CustomInput> seed(static_cast<CustomInput*>(context->opaque));
    avformat_close_input(&context);
    FreeCustomIo(custom);
  }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleContextDeleter {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct AvMemoryDeleter {
  void operator()(uint8_t* data) const { av_free(data); }
};
struct CodecParametersDeleter {
  void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
};
struct DictionaryDeleter {
  void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using ScaleContextPtr = std::unique_ptr<SwsContext, ScaleContextDeleter>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryDeleter>;
using CodecParametersPtr = std::unique_ptr<AVCodecParameters, CodecParametersDeleter>;
// A block from av_malloc.
using AvMemoryPtr = std::unique_ptr<uint8_t, AvMemoryDeleter>;

// Allocations that never return null except when memory runs out.
inline FramePtr MakeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr MakePacket() { return PacketPtr(av_packet_alloc()); }

}  // namespace stillreel
