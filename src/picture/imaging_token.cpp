#include "picture/imaging_token.h"

#include <algorithm>
#include <vector>

#include "picture/image_reader_limit.h"

#include "common/ffmpeg/ffmpeg_handles.h"

namespace stillreel {
namespace {

// A frame's two loads need two sizes; a little more room lets a caller mix a
// few sizes in one group without rebuilding filters on every call.
constexpr std::size_t kMaxCachedScalers = 4;

// Bicubic (its kernel widens with the shrink ratio, so shrinking prefilters),
// with the exact rounding path rather than the faster approximate one.
constexpr int kScalerFlags = SWS_BICUBIC | SWS_ACCURATE_RND;

struct ScalerEntry {
  int sourceWidth, sourceHeight, targetWidth, targetHeight;
  ScaleContextPtr context;

  bool Fits(int sw, int sh, int tw, int th) const {
    return sourceWidth == sw && sourceHeight == sh && targetWidth == tw && targetHeight == th;
  }
};

}  // namespace

struct ImagingToken::Scalers {
  std::vector<ScalerEntry> entries;  // oldest first
};

ImagingToken::ImagingToken() : scalers_(std::make_unique<Scalers>()) {}
ImagingToken::~ImagingToken() = default;

SwsContext* ImagingToken::PlaneScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  auto& entries = scalers_->entries;
  auto found = std::find_if(entries.begin(), entries.end(), [&](const ScalerEntry& entry) {
    return entry.Fits(sourceWidth, sourceHeight, targetWidth, targetHeight);
  });
  if (found != entries.end()) return found->context.get();

  ScaleContextPtr context(sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_GRAY8, targetWidth, targetHeight,
                                       AV_PIX_FMT_GRAY8, kScalerFlags, nullptr, nullptr, nullptr));
  if (!context) return nullptr;
  if (entries.size() == kMaxCachedScalers) entries.erase(entries.begin());
  entries.push_back({sourceWidth, sourceHeight, targetWidth, targetHeight, std::move(context)});
  return entries.back().context.get();
}

std::size_t ImagingToken::CachedScalerCount() const { return scalers_->entries.size(); }

std::unique_ptr<ImagingToken> StartImaging() {
  RaiseImageReaderLimit();
  return std::make_unique<ImagingToken>();
}

void StopImaging(std::unique_ptr<ImagingToken> token) { token.reset(); }

}  // namespace stillreel
