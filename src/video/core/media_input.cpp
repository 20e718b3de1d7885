#include "video/core/media_input.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

extern "C" {
#include <libavutil/opt.h>
}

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

// One reader of the shared file: the file, its own position in it, and the
// decoder's stop flag.
struct SharedFileInput final : CustomInput {
  SharedFileInput(std::shared_ptr<const MediaFile> shared, const std::atomic<bool>* stop)
      : file(std::move(shared)), interrupt(stop) {}
  std::shared_ptr<const MediaFile> file;
  const std::atomic<bool>* interrupt;
  int64_t position = 0;
};

constexpr int kIoBufferBytes = 32768;  // as FFmpeg's own file reader

int ReadShared(void* opaque, uint8_t* buffer, int size) {
  auto& input = *static_cast<SharedFileInput*>(opaque);
  if (InterruptRequested(const_cast<std::atomic<bool>*>(input.interrupt))) return AVERROR_EXIT;
  const int64_t got = input.file->ReadAt(input.position, buffer, static_cast<size_t>(std::max(size, 0)));
  if (got < 0) return AVERROR(errno);
  if (got == 0) return AVERROR_EOF;
  input.position += got;
  return static_cast<int>(got);
}

int64_t SeekShared(void* opaque, int64_t offset, int whence) {
  auto& input = *static_cast<SharedFileInput*>(opaque);
  whence &= ~AVSEEK_FORCE;
  int64_t base = 0;
  if (whence == AVSEEK_SIZE || whence == SEEK_END) {
    base = input.file->Size();
    if (base < 0) return AVERROR(errno);
    if (whence == AVSEEK_SIZE) return base;
  } else if (whence == SEEK_CUR) {
    base = input.position;
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  if (offset > INT64_MAX - base || base + offset < 0) return AVERROR(EINVAL);
  input.position = base + offset;
  return input.position;
}

// A fresh reader of the file at its start; null when memory runs out.
AVIOContext* SharedFileIo(const SharedFileInput& seed) {
  auto input = std::make_unique<SharedFileInput>(seed.file, seed.interrupt);
  AvMemoryPtr buffer(static_cast<uint8_t*>(av_malloc(kIoBufferBytes)));
  if (!buffer) return nullptr;
  AVIOContext* io = avio_alloc_context(buffer.get(), kIoBufferBytes, 0, input.get(), &ReadShared, nullptr, &SeekShared);
  if (!io) return nullptr;
  buffer.release();
  input.release();  // the context's opaque now, freed with it (FreeCustomIo)
  return io;
}

// A second line of defence behind the whitelist: a demuxer that opens a file
// through its context (a QuickTime reference, an image sequence, a playlist
// entry) may open only the URL the context was opened with, and reads it
// from the shared file too.
int OpenOnlyTheNamedFile(AVFormatContext* context, AVIOContext** io, const char* url, int, AVDictionary**) {
  if (context->opaque == nullptr || context->url == nullptr || url == nullptr || std::strcmp(url, context->url) != 0)
    return AVERROR(EPERM);
  *io = SharedFileIo(*static_cast<const SharedFileInput*>(context->opaque));
  return *io ? 0 : AVERROR(ENOMEM);
}

int CloseSharedFileIo(AVFormatContext*, AVIOContext* io) {
  FreeCustomIo(io);
  return 0;
}

DictionaryPtr SingleFileOptions() {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", SingleFileDemuxers().c_str(), 0);
  av_dict_set(&options, "pattern_type", "none", 0);  // a "%d" in a picture's name is no sequence
  av_dict_set(&options, "enable_drefs", "0", 0);     // no tracks from files a QuickTime movie names
  av_dict_set(&options, "use_absolute_path", "0", 0);  // nor by absolute path
  av_dict_set_int(&options, "probesize", kProbeBytes, 0);
  return DictionaryPtr(options);
}

// FFmpeg first asks the demuxers that open their own files (an image
// sequence) by the name alone; only when none takes it does it read the file.
// The input keeps that order: such a demuxer is given no I/O context, and
// opens the file through the context (OpenOnlyTheNamedFile).
bool NamedForOwnOpener(const std::string& url) {
  AVProbeData byName{url.c_str(), nullptr, 0, nullptr};
  int score = AVPROBE_SCORE_RETRY;
  const AVInputFormat* named = av_probe_input_format2(&byName, 0, &score);
  return named && (named->flags & AVFMT_NOFILE) != 0;
}

}  // namespace

FormatContextPtr OpenOneStream(const std::shared_ptr<const MediaFile>& file, int streamIndex) {
  std::string error;
  if (!file) return nullptr;
  FormatContextPtr format = OpenMediaInput(file, error);
  if (!format || !ProbeStreams(*format, error) || streamIndex < 0 ||
      static_cast<unsigned>(streamIndex) >= format->nb_streams)
    return nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;
  return format;
}

FormatContextPtr OpenMediaInput(const std::string& path, std::string& error, const std::atomic<bool>* interrupt) {
  std::shared_ptr<const MediaFile> file = MediaFile::Open(path, error);
  return file ? OpenMediaInput(file, error, interrupt) : nullptr;
}

FormatContextPtr OpenMediaInput(const std::shared_ptr<const MediaFile>& file, std::string& error,
                                const std::atomic<bool>* interrupt) {
  QuietFfmpegLog();
  if (!file) return nullptr;
  auto seed = std::make_unique<SharedFileInput>(file, interrupt);
  const std::string url = LocalFileUrl(file->Path());
  const bool ownOpener = NamedForOwnOpener(url);
  AVIOContext* io = ownOpener ? nullptr : SharedFileIo(*seed);
  AVFormatContext* context = avformat_alloc_context();
  if (!context || (!io && !ownOpener)) {
    if (context) avformat_free_context(context);
    FreeCustomIo(io);
    RecordVideoError(error, "avformat_alloc_context: out of memory");
    return nullptr;
  }
  DictionaryPtr ownedOptions = SingleFileOptions();
  AVDictionary* options = ownedOptions.get();
  context->pb = io;
  context->io_open = &OpenOnlyTheNamedFile;
  context->io_close2 = &CloseSharedFileIo;
  // FFmpeg's callback takes a mutable pointer; it is only read.
  context->interrupt_callback = AVIOInterruptCB{&InterruptRequested, const_cast<std::atomic<bool>*>(interrupt)};
  context->opaque = seed.get();
  int result = avformat_open_input(&context, url.c_str(), nullptr, &options);  // frees context (not io) on failure
  ownedOptions.release();
  ownedOptions.reset(options);  // what the demuxer did not consume
  if (result < 0) {
    FreeCustomIo(io);
    RecordVideoError(error, FfmpegErrorMessage("avformat_open_input", result));
    return nullptr;
  }
  seed.release();  // the context's opaque now, freed with it (FormatContextDeleter)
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

// MPEG-TS's demuxer adds a stream for every packet identifier it meets that
// its programs do not list, each with a parser (and, while probing, a
// decoder): a file of a thousand streams would cost a thousand of each. Its
// "skip_changes" stops that (and takes no later change of the programs); the
// header's streams were read before, and other demuxers have no such option.
void StopAddingStreams(AVFormatContext& format) {
  // Only a demuxer with options of its own has an AVClass at the head of its data.
  if (format.priv_data && format.iformat && format.iformat->priv_class)
    av_opt_set_int(format.priv_data, "skip_changes", 1, 0);
}

namespace {

bool HeaderShowsVideo(const AVFormatContext& format) {
  for (unsigned i = 0; i < format.nb_streams; ++i)
    if (IsVideo(*format.streams[i])) return true;
  return false;
}

}  // namespace

bool ProbeStreams(AVFormatContext& format, std::string& error) {
  SetAsideStreamsNeverChosen(format);
  // When the header shows the video the choice takes, no stream added later
  // can change it; otherwise probing may yet find it.
  if (HeaderShowsVideo(format)) StopAddingStreams(format);
  int result = avformat_find_stream_info(&format, nullptr);
  StopAddingStreams(format);
  if (result < 0) {
    RecordVideoError(error, FfmpegErrorMessage("avformat_find_stream_info", result));
    return false;
  }
  return true;
}

}  // namespace stillreel
