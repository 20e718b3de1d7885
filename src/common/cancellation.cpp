#include "common/cancellation.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "common/program_end.h"

namespace stillreel {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalExitBase = 128;

std::atomic<int> cause{static_cast<int>(CancelCause::None)};
std::atomic<int> signalNumber{0};
std::atomic<int> signalsRead{0};
std::atomic<int> descriptor{-1};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kStopSignals) sigaddset(&set, number);
  return set;
}

[[noreturn]] void EndForSignal(int number) { EndProgramNow(kSignalExitBase + number); }

// One signal taken in: the first one asks for the stop, the next one cannot
// wait for the job to wind down.
void TakeSignal(int number) {
  if (signalsRead.fetch_add(1) > 0) EndForSignal(number);
  RequestCancel(CancelCause::Signal, number);
}

}  // namespace

void RequestCancel(CancelCause newCause, int newSignal) {
  if (newCause == CancelCause::Signal) signalNumber.store(newSignal);
  cause.store(static_cast<int>(newCause));
}

bool CancelRequested() {
  ReadStopSignals();
  return cause.load() != static_cast<int>(CancelCause::None);
}

CancelCause CancelCauseNow() { return static_cast<CancelCause>(cause.load()); }

int CancelSignal() { return signalNumber.load(); }

void ClearCancel() {
  cause.store(static_cast<int>(CancelCause::None));
  signalNumber.store(0);
}

void TakeOverStopSignals() {
  signal(SIGXFSZ, SIG_IGN);
  const sigset_t set = StopSignalSet();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd >= 0) descriptor.store(fd);
  else pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // nobody would read them: they keep their usual effect
}

int StopSignalDescriptor() { return descriptor.load(); }

// A signalfd hands each pending signal to exactly one reader, so any thread
// may read here; the descriptor never blocks.
void ReadStopSignals() {
  const int fd = descriptor.load();
  if (fd < 0) return;
  signalfd_siginfo info{};
  while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) TakeSignal(static_cast<int>(info.ssi_signo));
}

void EndForStopSignal() { EndForSignal(CancelSignal()); }

void RestoreStopSignalsInChild() {
  const sigset_t set = StopSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  signal(SIGXFSZ, SIG_DFL);
}

}  // namespace stillreel
