#include "video/core/background_count.h"

#include <exception>
#include <system_error>

#include "video/core/packet_tail.h"

namespace stillreel {

std::unique_ptr<BackgroundCount> BackgroundCount::Start(VideoDecoder& source, int64_t firstPts) {
  if (!source.Stream() || !source.File() || source.Timeline()) return nullptr;
  auto count = std::make_unique<BackgroundCount>(Key{}, firstPts);
  count->reader_->SetInterruptFlag(&count->stop_);  // before the reader opens anything
  if (std::shared_ptr<SharedDemuxer> shared = source.ShareDemuxer()) {
    count->reader_->OpenShared(std::move(shared), source.File());
  } else {
    // Adopted on the thread: opening reads the top of the file.
    count->parameters_.reset(avcodec_parameters_alloc());
    if (!count->parameters_ || avcodec_parameters_copy(count->parameters_.get(), source.Stream()->codecpar) < 0)
      return nullptr;
    count->file_ = source.File();
    count->streamIndex_ = source.Stream()->index;
  }
  try {
    count->thread_ = std::thread([reading = count.get()] { reading->Read(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return count;
}

BackgroundCount::~BackgroundCount() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

BackgroundCount::Outcome BackgroundCount::Result() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

// A read the destructor stopped gives nothing, as a failed read does.
void BackgroundCount::Read() {
  try {
    if (parameters_ && !reader_->OpenAdopting(file_, streamIndex_, *parameters_)) return;
    result_.last = LastFrameFromPackets(*reader_, firstPts_);
    result_.read = true;
  } catch (const std::exception&) {  // out of memory: the caller reads the packets itself
    result_ = Outcome{};
  }
  reader_.reset();  // the demuxer's memory goes with the read
}

}  // namespace stillreel
