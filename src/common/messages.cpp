/*
 * Routes each message to the installed service, or to a standard-error writer while none is
 * installed. ShowMessage looks the service up on every call, so installing another one takes
 * effect with the next message.
 */
#include "common/messages.h"

#include <cstdio>
#include <string_view>

namespace stillreel {
namespace {

MessageService* g_installed = nullptr;
bool g_headless = true;

// Splits at CR LF, LF or CR so that every line of the text stands on its own.
void WriteLines(std::string_view prefix, std::string_view text) {
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of("\r\n", start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                 static_cast<int>(line.size()), line.data());
    if (end == std::string_view::npos) break;
    // CR LF counts as one break: for "a", CR, LF, "b" the search stops at 1 and resumes at 3. A
    // text that is empty or ends in a break still prints a last line with the prefix alone.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  std::fflush(stderr);
}

}  // namespace

void StderrMessageService::Show(const std::string& text, const std::string& title, MessageIcon) {
  WriteLines(title + ": ", text);
}

void SetMessageService(MessageService* service) { g_installed = service; }

MessageService& CurrentMessageService() {
  static StderrMessageService fallback;
  return g_installed ? *g_installed : fallback;
}

void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  CurrentMessageService().Show(text, title, icon);
}

bool IsHeadless() { return g_headless; }
void SetHeadless(bool headless) { g_headless = headless; }

}  // namespace stillreel
