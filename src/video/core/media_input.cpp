#include "video/core/media_input.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "video/core/ffmpeg_error.h"
#include "video/core/stop_check.h"

namespace stillreel {

std::string LocalFileUrl(const std::string& path) { return "file:" + path; }

void QuietFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (std::getenv("STILLREEL_FFMPEG_LOG") == nullptr) av_log_set_level(AV_LOG_QUIET);
  });
}

namespace {

// The decoder's own flag (when it has one), then the program's stop.
int InterruptRequested(void* flag) {
  const auto* own = static_cast<const std::atomic<bool>*>(flag);
  return (own && own->load()) || StopRequested() ? 1 : 0;
}

}  // namespace

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FormatContextPtr OpenMediaInput(const std::string& path, std::string& error, const std::atomic<bool>* interrupt) {
  QuietFfmpegLog();
  // Frames are fetched by index, which needs a file that can be read again from
  // any point; a FIFO would also block the open until a writer came.
  if (!IsRegularFile(path)) {
    error = "not a regular file: " + path;
    return nullptr;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  DictionaryPtr ownedOptions(options);
  AVFormatContext* context = avformat_alloc_context();
  if (!context) {
    error = "avformat_alloc_context: out of memory";
    return nullptr;
  }
  // FFmpeg's callback takes a mutable pointer; it is only read.
  context->interrupt_callback = AVIOInterruptCB{&InterruptRequested, const_cast<std::atomic<bool>*>(interrupt)};
  std::string url = LocalFileUrl(path);
  int result = avformat_open_input(&context, url.c_str(), nullptr, &options);  // frees context on failure
  ownedOptions.release();
  ownedOptions.reset(options);  // what the demuxer did not consume
  if (result < 0) {
    error = FfmpegErrorMessage("avformat_open_input", result);
    return nullptr;
  }
  return FormatContextPtr(context);
}

bool ProbeStreams(AVFormatContext& format, std::string& error) {
  int result = avformat_find_stream_info(&format, nullptr);
  if (result < 0) {
    error = FfmpegErrorMessage("avformat_find_stream_info", result);
    return false;
  }
  return true;
}

}  // namespace stillreel
