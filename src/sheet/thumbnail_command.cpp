#include "sheet/thumbnail_command.h"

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
#include "common/picture_format.h"
#include "common/program_end.h"
#include "common/standalone.h"
#include "sheet/thumbnail_job.h"
#include "common/file_url.h"
#include "picture/standard_output.h"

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

// A failure's text on one line, as the failure line takes it: its line breaks
// as spaces, a reason on a line of its own after a colon.
std::string OneLine(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
  for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, ": ");
  return text;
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

enum class OptionKind { Size, TimeLimit, Format };

// An option and, when given with it ("--size=256", "-s256"), its value.
struct ThumbnailOption {
  std::string name;  // "-s", "--size", "--time-limit" or "--format", whichever spelling was used
  std::optional<std::string> value;
  OptionKind kind = OptionKind::Size;
};

std::optional<ThumbnailOption> ThumbnailOptionOf(const std::string& argument) {
  std::string name = argument;
  std::optional<std::string> value;
  if (const size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
    name = argument.substr(0, equals);
    value = argument.substr(equals + 1);
  } else if (argument.starts_with("-s") && argument.size() > 2 && argument[2] != '-') {
    name = "-s";
    value = argument.substr(2);
  }
  if (name == "-s" || name == "--size") return ThumbnailOption{name, value, OptionKind::Size};
  if (name == "--time-limit") return ThumbnailOption{name, value, OptionKind::TimeLimit};
  if (name == "--format") return ThumbnailOption{name, value, OptionKind::Format};
  return std::nullopt;
}

bool SetThumbnailValue(const ThumbnailOption& option, ThumbnailCommand& command) {
  if (option.kind == OptionKind::Format) {
    const std::optional<std::string> format = PictureFormatNamed(*option.value);
    if (format) command.format = *format;
    return format.has_value();
  }
  const bool size = option.kind == OptionKind::Size;
  auto number = ParseDigits(*option.value, 1, size ? kLargestSize : kLongestSeconds);
  if (!number) return false;
  (size ? command.size : command.seconds) = static_cast<int32_t>(*number);
  return true;
}

std::string RefusedValueText(const ThumbnailOption& option) {
  const std::string expected = option.kind == OptionKind::Size
                                   ? "a whole number of pixels from 1 to " + std::to_string(kLargestSize)
                               : option.kind == OptionKind::TimeLimit
                                   ? "whole seconds from 1 to " + std::to_string(kLongestSeconds)
                                   : PictureFormatNames();
  return "bad value for " + option.name + ": " + *option.value + " (expected " + expected + ")";
}

}  // namespace

std::optional<std::string> LocalPathOfInput(const std::string& input) {
  if (input.size() >= 5 && EqualsIgnoringCase(std::string_view(input).substr(0, 5), "file:"))
    return LocalPathOfFileUrl(input);
  if (input.find("://") != std::string::npos) return std::nullopt;
  return input;
}

ThumbnailParse ParseThumbnailArguments(const std::vector<std::string>& arguments) {
  ThumbnailParse parse;
  ThumbnailCommand command;
  std::vector<std::string> operands;
  const auto refuse = [&parse](std::string error) {
    parse.error = std::move(error);
    return parse;
  };
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      parse.help = true;
      return parse;
    }
    if (argument == "--no-skip-blank") {
      command.skipBlank = false;
      continue;
    }
    std::optional<ThumbnailOption> option = ThumbnailOptionOf(argument);
    if (!option) return refuse("unknown option " + argument);
    if (!option->value) {
      if (i + 1 >= arguments.size()) return refuse(option->name + " needs a value");
      option->value = arguments[++i];
    }
    if (!SetThumbnailValue(*option, command)) return refuse(RefusedValueText(*option));
  }
  if (command.size == 0) return refuse("-s SIZE is needed");
  if (operands.size() != 2)
    return refuse("INPUT and OUTPUT are needed, and nothing else: " + std::to_string(operands.size()) +
                  (operands.size() == 1 ? " file named" : " files named"));
  auto input = LocalPathOfInput(operands[0]);
  if (!input) return refuse("not a local file: " + operands[0]);
  command.input = *input;
  command.output = operands[1];
  parse.command = command;
  return parse;
}

std::string ThumbnailUsageText() {
  return "usage: stillreel --thumbnail -s SIZE [--time-limit SECONDS] [--no-skip-blank]\n"
         "                   [--format jpeg|png|webp] [--] INPUT OUTPUT\n"
         "       stillreel --thumbnail --help | -h\n"
         "\n"
         "The thumbnail of INPUT (a path or a file:// URI) as PNG at OUTPUT, without\n"
         "header and labels, within SIZE x SIZE: below 256 pixels one frame, the first\n"
         "that is not blank from a tenth of the video on; from 256 up a 2x2 sheet of\n"
         "evenly spaced frames, a blank one replaced by a frame near it that is not.\n"
         "\n"
         "  -s, --size SIZE         the largest width and height, 1 to 4096 pixels\n"
         "  --time-limit SECONDS    give up this long after the start, 1 to 3600 (default 10)\n"
         "  --no-skip-blank         the frames at their times, blank or not\n"
         "  --format FORMAT         jpeg, png or webp in place of PNG; OUTPUT keeps its name\n"
         "  -h, --help              this usage\n"
         "\n"
         "A value follows as the next argument, after \"=\" (--size=256) or joined to -s\n"
         "(-s256); \"--\" ends the options. An OUTPUT of - is standard output.\n"
         "Exit status: 0 the picture was written, 1 it could not be made, 2 unusable\n"
         "command line.\n";
}

int RunThumbnailCommand(const std::vector<std::string>& arguments) {
  const ThumbnailParse parse = ParseThumbnailArguments(arguments);
  if (parse.help) {
    std::cout << ThumbnailUsageText() << std::flush;
    return kExitOk;
  }
  if (!parse.command) {
    std::cerr << "stillreel --thumbnail: " << parse.error << "\n" << ThumbnailUsageText();
    return kExitUsage;
  }
  const std::optional<ThumbnailCommand>& command = parse.command;
  if (IsStandardOutput(command->output)) ReserveStandardOutput();
  LimitTime(command->seconds);
  LimitMemory();
  if (const Status made = MakeThumbnail({command->input, command->output, command->size, command->skipBlank, command->format});
      !made) {
    std::cerr << "stillreel --thumbnail: " << command->input << ": " << OneLine(MessageText(made.Error())) << '\n';
    return kExitJobFailed;
  }
  return kExitOk;
}

}  // namespace stillreel
