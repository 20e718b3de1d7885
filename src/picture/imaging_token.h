#pragma once
// ImagingToken: what a group of picture loads shares between StartImaging and
// StopImaging. It owns the bicubic scaler contexts, one per pair of source and
// target plane sizes, so that the loads of one frame (the cell picture and the
// preview) and every later frame of the same size reuse them instead of
// building the filter tables afresh. Not copyable; one thread at a time.
#include <cstddef>
#include <memory>

struct SwsContext;

namespace stillreel {

class ImagingToken {
 public:
  ImagingToken();
  ~ImagingToken();
  ImagingToken(const ImagingToken&) = delete;
  ImagingToken& operator=(const ImagingToken&) = delete;

  // The scaler for one 8-bit plane from the source size to the target size,
  // made on first use and kept until the token ends; nullptr when the scaler
  // library refuses the sizes. Only the few most recent sizes are kept.
  SwsContext* PlaneScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);
  std::size_t CachedScalerCount() const;

 private:
  struct Scalers;
  std::unique_ptr<Scalers> scalers_;
};

// What a group of loads shares (the scaler contexts of one frame's two loads);
// freed by StopImaging.
std::unique_ptr<ImagingToken> StartImaging();
void StopImaging(std::unique_ptr<ImagingToken> token);

}  // namespace stillreel
