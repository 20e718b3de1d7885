#pragma once
// One opened video in the shape of the AVI file interface's steps: the file,
// its first video stream, the file and stream info, and a get-frame object
// that hands out packed DIBs by index. Both the program (for media files) and
// the frame-server module (for the media a script names) stand on it.
#include <cstdint>
#include <memory>
#include <string>

#include "video/avi_types.h"
#include "video/core/exact_frame_reader.h"
#include "video/core/frame_converter.h"
#include "video/core/stream_timing.h"
#include "video/core/video_decoder.h"

namespace stillreel {

class VideoFile {
 public:
  bool Open(const std::string& path);
  bool SelectVideoStream();
  int64_t StreamStart();
  int64_t StreamLength();
  bool ReadFileInfo(AviFileInfo& info);
  bool ReadStreamInfo(AviStreamInfo& info);
  // request null asks for the best display format: here the same 24-bit frames.
  bool OpenGetFrame(const BitmapInfoHeader* request);
  const uint8_t* GetFrame(int64_t index);
  void CloseGetFrame();
  void ReleaseStream() { CloseGetFrame(); streamSelected_ = false; }

  const std::string& LastError() const { return decoder_.LastError(); }

 private:
  bool EnsureStreamParameters();
  bool EnsureVideoStream();
  bool EnsureMeasured();
  bool RequestFits(const BitmapInfoHeader& request) const;

  VideoDecoder decoder_;
  bool opened_ = false;
  bool parametersRead_ = false;
  bool streamSelected_ = false;
  bool measured_ = false;
  int turn_ = 0;
  int64_t shownWidth_ = 0, shownHeight_ = 0;
  StreamTiming timing_;
  int64_t frameCount_ = 0;
  std::unique_ptr<ExactFrameReader> reader_;
  std::unique_ptr<FrameConverter> converter_;
};

// Threads each decoder is given: the machine's cores, at most kMaxDecoderThreads.
int DecoderThreadCount();

}  // namespace stillreel
