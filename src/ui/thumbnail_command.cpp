#include "ui/thumbnail_command.h"

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <QThreadPool>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "common/numbers.h"
#include "common/program_end.h"
#include "common/standalone.h"
#include "sheet/thumbnail_job.h"
#include "ui/dropped_file.h"

namespace stillreel {
namespace {

constexpr int32_t kLargestSize = 4096;
constexpr int kLongestSeconds = 3600;
// Far more than four frames of any ordinary video take; a hostile file meets
// the limit instead of the machine's memory.
constexpr rlim_t kMemoryLimitBytes = rlim_t{2} << 30;
constexpr uint kImageWorkerStackBytes = 512 * 1024;

// The address space sanitizers reserve is far beyond any limit worth setting.
// Within the limit each thread's own malloc arena would reserve 64 MB of
// address space, enough on a machine of many cores that later threads (the
// decoder's, Qt's image workers) cannot start; two arenas are shared by all.
// Qt's image workers need little stack: a small one leaves room for them too,
// as a pool thread that cannot start holds up the conversion waiting for it.
void LimitMemory() {
  mallopt(M_ARENA_MAX, 2);
  QThreadPool::globalInstance()->setStackSize(kImageWorkerStackBytes);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  const rlimit limit{kMemoryLimitBytes, kMemoryLimitBytes};
  setrlimit(RLIMIT_AS, &limit);
#endif
}

extern "C" void GiveUp(int) {
  constexpr char kLine[] = "stillreel --thumbnail: gave up at the time limit\n";
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(kExitJobFailed);
}

// Seconds since the process started (/proc/self/stat's start time, on the
// boot clock), so that time spent before main, stopped or starved, counts
// too; 0 when it cannot be read.
double SecondsSinceStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name_end = text.rfind(')');  // the program's name may hold spaces
  if (name_end == std::string::npos) return 0;
  std::istringstream fields(text.substr(name_end + 2));
  std::string field;
  constexpr int kFieldsBeforeStartTime = 19;  // from the state, the third field, to the 22nd
  for (int i = 0; i < kFieldsBeforeStartTime && fields >> field; ++i) {
  }
  unsigned long long startTicks = 0;
  if (!(fields >> startTicks)) return 0;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double elapsed = static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9 - startTicks / ticksPerSecond;
  return elapsed > 0 ? elapsed : 0;
}

void LimitTime(int seconds) {
  signal(SIGALRM, GiveUp);
  const double left = seconds - SecondsSinceStart();
  if (left <= 0) GiveUp(SIGALRM);
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(left);
  timer.it_value.tv_usec = static_cast<suseconds_t>((left - static_cast<double>(timer.it_value.tv_sec)) * 1e6) + 1;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace

std::optional<std::string> LocalPathOfInput(const std::string& input) {
  if (input.size() >= 5 && EqualsIgnoringCase(std::string_view(input).substr(0, 5), "file:"))
    return LocalPathOfFileUrl(input);
  if (input.find("://") != std::string::npos) return std::nullopt;
  return input;
}

std::optional<ThumbnailCommand> ParseThumbnailArguments(const std::vector<std::string>& arguments) {
  ThumbnailCommand command;
  std::vector<std::string> positional;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool takesValue = argument == "-s" || argument == "--time-limit";
    if (!takesValue) {
      positional.push_back(argument);
      continue;
    }
    if (i + 1 >= arguments.size()) return std::nullopt;
    const std::string& value = arguments[++i];
    auto number = ParseDigits(value, 1, argument == "-s" ? kLargestSize : kLongestSeconds);
    if (!number) return std::nullopt;
    (argument == "-s" ? command.size : command.seconds) = static_cast<int32_t>(*number);
  }
  if (positional.size() != 2 || command.size == 0) return std::nullopt;
  auto input = LocalPathOfInput(positional[0]);
  if (!input) return std::nullopt;
  command.input = *input;
  command.output = positional[1];
  return command;
}

int RunThumbnailCommand(const std::vector<std::string>& arguments) {
  const std::optional<ThumbnailCommand> command = ParseThumbnailArguments(arguments);
  if (!command) {
    std::cerr << "usage: stillreel --thumbnail -s SIZE [--time-limit SECONDS] INPUT OUTPUT\n";
    return kExitUsage;
  }
  LimitTime(command->seconds);
  LimitMemory();
  std::string error;
  if (!MakeThumbnail({command->input, command->output, command->size}, error)) {
    std::cerr << "stillreel --thumbnail: " << command->input << ": " << error << '\n';
    return kExitJobFailed;
  }
  return kExitOk;
}

}  // namespace stillreel
