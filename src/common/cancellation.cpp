#include "common/cancellation.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

#include "common/program_end.h"
#include "common/unique_fd.h"

namespace stillreel {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalExitBase = 128;

std::atomic<int> cause{static_cast<int>(CancelCause::None)};
std::atomic<int> signalNumber{0};
std::atomic<int> noticeDescriptor{-1};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kStopSignals) sigaddset(&set, number);
  return set;
}

[[noreturn]] void EndForSignal(int number) { EndProgramNow(kSignalExitBase + number); }

// The listening thread's loop: the first signal asks for the stop and wakes
// whoever waits on the notice; the next one cannot wait for the job to wind
// down. Runs for the rest of the program.
void ListenForStopSignals(UniqueFd signals) {
  int taken = 0;
  signalfd_siginfo info{};
  for (;;) {
    const ssize_t got = read(signals.get(), &info, sizeof info);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof info)) return;
    const int number = static_cast<int>(info.ssi_signo);
    if (taken++ > 0) EndForSignal(number);
    RequestCancel(CancelCause::Signal, number);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(noticeDescriptor.load(), &one, sizeof one);
  }
}

// The signalfd blocks: only the listening thread reads it.
bool StartListening(const sigset_t& set) {
  UniqueFd signals(signalfd(-1, &set, SFD_CLOEXEC));
  UniqueFd notice(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!signals.valid() || !notice.valid()) return false;
  noticeDescriptor.store(notice.get());
  try {
    std::thread(ListenForStopSignals, std::move(signals)).detach();
  } catch (const std::system_error&) {
    noticeDescriptor.store(-1);
    return false;
  }
  notice.release();  // lives as long as the program, beside the thread
  return true;
}

}  // namespace

void RequestCancel(CancelCause newCause, int newSignal) {
  if (newCause == CancelCause::Signal) signalNumber.store(newSignal);
  cause.store(static_cast<int>(newCause));
}

bool CancelRequested() { return cause.load() != static_cast<int>(CancelCause::None); }

CancelCause CancelCauseNow() { return static_cast<CancelCause>(cause.load()); }

int CancelSignal() { return signalNumber.load(); }

void ClearCancel() {
  int user = static_cast<int>(CancelCause::User);
  cause.compare_exchange_strong(user, static_cast<int>(CancelCause::None));
}

void TakeOverStopSignals() {
  signal(SIGXFSZ, SIG_IGN);
  const sigset_t set = StopSignalSet();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  // Nobody would read them otherwise: they keep their usual effect.
  if (!StartListening(set)) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int StopSignalDescriptor() { return noticeDescriptor.load(); }

void ReadStopSignals() {
  const int fd = noticeDescriptor.load();
  if (fd < 0) return;
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
}

void EndForStopSignal() { EndForSignal(CancelSignal()); }

}  // namespace stillreel
