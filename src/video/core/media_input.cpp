#include "video/core/media_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "video/core/ffmpeg_error.h"

namespace stillreel {

std::string LocalFileUrl(const std::string& path) { return "file:" + path; }

void QuietFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (std::getenv("STILLREEL_FFMPEG_LOG") == nullptr) av_log_set_level(AV_LOG_QUIET);
  });
}

namespace {

int InterruptRequested(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

// Why a path is not opened as media, in the words of the system where it has
// them: a missing file, a folder, a file that may not be looked at.
std::string NotRegularFileError(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return FfmpegErrorMessage("stat", AVERROR(errno));
  if (S_ISDIR(info.st_mode)) return FfmpegErrorMessage("stat", AVERROR(EISDIR));
  return "stat: not a regular file";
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
    RecordVideoError(error, NotRegularFileError(path));
    return nullptr;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  DictionaryPtr ownedOptions(options);
  AVFormatContext* context = avformat_alloc_context();
  if (!context) {
    RecordVideoError(error, "avformat_alloc_context: out of memory");
    return nullptr;
  }
  if (interrupt) {
    // FFmpeg's callback takes a mutable pointer; it is only read.
    context->interrupt_callback = AVIOInterruptCB{&InterruptRequested, const_cast<std::atomic<bool>*>(interrupt)};
  }
  std::string url = LocalFileUrl(path);
  int result = avformat_open_input(&context, url.c_str(), nullptr, &options);  // frees context on failure
  ownedOptions.release();
  ownedOptions.reset(options);  // what the demuxer did not consume
  if (result < 0) {
    RecordVideoError(error, FfmpegErrorMessage("avformat_open_input", result));
    return nullptr;
  }
  return FormatContextPtr(context);
}

bool ProbeStreams(AVFormatContext& format, std::string& error) {
  int result = avformat_find_stream_info(&format, nullptr);
  if (result < 0) {
    RecordVideoError(error, FfmpegErrorMessage("avformat_find_stream_info", result));
    return false;
  }
  return true;
}

}  // namespace stillreel
