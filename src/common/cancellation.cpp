#include "common/cancellation.h"

#include <atomic>

namespace stillreel {
namespace {

std::atomic<int> cause{static_cast<int>(CancelCause::None)};
std::atomic<int> signalNumber{0};

}  // namespace

void RequestCancel(CancelCause newCause, int newSignal) {
  if (newCause == CancelCause::Signal) signalNumber.store(newSignal);
  cause.store(static_cast<int>(newCause));
}

bool CancelRequested() { return cause.load() != static_cast<int>(CancelCause::None); }

CancelCause CancelCauseNow() { return static_cast<CancelCause>(cause.load()); }

int CancelSignal() { return signalNumber.load(); }

void ClearCancel() {
  cause.store(static_cast<int>(CancelCause::None));
  signalNumber.store(0);
}

}  // namespace stillreel
