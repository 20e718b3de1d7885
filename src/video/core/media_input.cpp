#include "video/core/media_input.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "common/standalone.h"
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

// Demuxers that read files other than the one they are given: lists and
// playlists of other files (concat, hls, dash, imf), recordings split over
// numbered files (mlv), an index read with the data file beside it (vobsub),
// network stream descriptions and streams (sdp, rtp, rtsp, sap), and script runners
// (avisynth, vapoursynth, where a build has them). The concat and vobsub
// demuxers open the other file in a fresh context of their own, which keeps
// the format whitelist but not the context's io_open, so only the whitelist
// stops them.
constexpr std::array<std::string_view, 12> kDemuxersOfOtherFiles{
    "concat", "hls", "dash", "imf", "mlv", "vobsub", "sdp", "rtp", "rtsp", "sap", "avisynth", "vapoursynth"};

bool ReadsOtherFiles(const AVInputFormat& demuxer) {
  // A demuxer without a file of FFmpeg's opening opens its input itself; the
  // image demuxer is kept, told below to read the named picture alone.
  if ((demuxer.flags & AVFMT_NOFILE) != 0 && std::string_view(demuxer.name) != "image2") return true;
  std::string_view names = demuxer.name;  // "mov,mp4,m4a,..." lists several names
  while (!names.empty()) {
    const size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    for (std::string_view refused : kDemuxersOfOtherFiles)
      if (name == refused) return true;
    names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
  }
  return false;
}

// Every demuxer of the linked libavformat but those above, as FFmpeg's
// format whitelist: a new container format of a newer FFmpeg still opens, and
// nested contexts inherit the list.
const std::string& SingleFileDemuxers() {
  static const std::string list = [] {
    std::string names;
    void* state = nullptr;
    while (const AVInputFormat* demuxer = av_demuxer_iterate(&state)) {
      if (ReadsOtherFiles(*demuxer)) continue;
      if (!names.empty()) names += ',';
      names += demuxer->name;
    }
    return names;
  }();
  return list;
}

using IoOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);

IoOpen DefaultIoOpen(const AVFormatContext& fresh) {
  static const IoOpen original = fresh.io_open;  // the same for every context
  return original;
}

// A second line of defence behind the whitelist: a demuxer that opens a file
// through its context (a QuickTime reference, an image sequence, a playlist
// entry) may open only the URL the context was opened with.
int OpenOnlyTheNamedFile(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                         AVDictionary** options) {
  if (context->url == nullptr || url == nullptr || std::strcmp(url, context->url) != 0) return AVERROR(EPERM);
  return DefaultIoOpen(*context)(context, io, url, flags, options);
}

DictionaryPtr SingleFileOptions() {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", SingleFileDemuxers().c_str(), 0);
  av_dict_set(&options, "pattern_type", "none", 0);  // a "%d" in a picture's name is no sequence
  av_dict_set(&options, "enable_drefs", "0", 0);     // no tracks from files a QuickTime movie names
  av_dict_set(&options, "use_absolute_path", "0", 0);  // nor by absolute path
  return DictionaryPtr(options);
}

// Why a path is not opened as media, in the words of the system where it has
// them: a missing file, a folder, a file that may not be looked at.
std::string NotRegularFileError(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return FfmpegErrorMessage("stat", AVERROR(errno));
  if (S_ISDIR(info.st_mode)) return FfmpegErrorMessage("stat", AVERROR(EISDIR));
  return "stat: not a regular file";
}

}  // namespace

FormatContextPtr OpenMediaInput(const std::string& path, std::string& error, const std::atomic<bool>* interrupt) {
  QuietFfmpegLog();
  // Frames are fetched by index, which needs a file that can be read again from
  // any point; a FIFO would also block the open until a writer came.
  if (!FileExists(path)) {
    RecordVideoError(error, NotRegularFileError(path));
    return nullptr;
  }
  DictionaryPtr ownedOptions = SingleFileOptions();
  AVDictionary* options = ownedOptions.get();
  AVFormatContext* context = avformat_alloc_context();
  if (!context) {
    RecordVideoError(error, "avformat_alloc_context: out of memory");
    return nullptr;
  }
  DefaultIoOpen(*context);  // FFmpeg's own opener, kept before it is replaced
  context->io_open = &OpenOnlyTheNamedFile;
  // FFmpeg's callback takes a mutable pointer; it is only read.
  context->interrupt_callback = AVIOInterruptCB{&InterruptRequested, const_cast<std::atomic<bool>*>(interrupt)};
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

bool IsCoverPicture(const AVStream& stream) { return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0; }

namespace {

// False for a stream of unknown or data type, which probing may yet make a
// video.
bool SureNotToBeTheVideo(const AVStream& stream) {
  switch (stream.codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
    case AVMEDIA_TYPE_SUBTITLE:
    case AVMEDIA_TYPE_ATTACHMENT:
      return true;
    case AVMEDIA_TYPE_VIDEO:
      return IsCoverPicture(stream);
    default:
      return false;
  }
}

bool IsVideo(const AVStream& stream) {
  return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsCoverPicture(stream);
}

// Probing opens a decoder and a parser for every stream it finds no complete
// parameters for, and reads on until each has them: for a file of hundreds of
// streams, hundreds of decoders. Only a stream the first-video choice may yet
// take is probed: the first video the header shows, and any stream before it
// of a type probing may still make a video. Every other stream is made a data
// stream of no codec, which probing takes as complete and opens nothing for,
// and its packets are dropped.
void SetAsideStreamsNeverChosen(AVFormatContext& format) {
  bool videoFound = false;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    AVStream& stream = *format.streams[i];
    if (!videoFound && IsVideo(stream)) {
      videoFound = true;
    } else if (videoFound || SureNotToBeTheVideo(stream)) {
      stream.discard = AVDISCARD_ALL;
      stream.codecpar->codec_type = AVMEDIA_TYPE_DATA;
      stream.codecpar->codec_id = AV_CODEC_ID_NONE;
    }
  }
}

}  // namespace

bool ProbeStreams(AVFormatContext& format, std::string& error) {
  SetAsideStreamsNeverChosen(format);
  int result = avformat_find_stream_info(&format, nullptr);
  if (result < 0) {
    RecordVideoError(error, FfmpegErrorMessage("avformat_find_stream_info", result));
    return false;
  }
  return true;
}

}  // namespace stillreel
