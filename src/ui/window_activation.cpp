#include "ui/window_activation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace stillreel {
namespace {

constexpr std::string_view kTimeMark = "_TIME";
// A client message carries 20 bytes of text; longer messages continue in more.
constexpr size_t kStartupInfoChunk = 20;
constexpr uint32_t kSourceApplication = 1;  // _NET_ACTIVE_WINDOW: a request from an application

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t RootOf(xcb_connection_t* connection) {
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

void SendToRoot(xcb_connection_t* connection, xcb_window_t root, const xcb_client_message_event_t& message,
                uint32_t mask) {
  char bytes[32] = {};
  std::memcpy(bytes, &message, std::min(sizeof bytes, sizeof message));
  xcb_send_event(connection, 0, root, mask, bytes);
}

// What a pager or taskbar sends, but as an application with the time of the
// user's launch: a window manager that prevents focus stealing grants it
// when that time is later than the focused window's last user action.
void RequestActiveWindow(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, uint32_t time) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom(connection, "_NET_ACTIVE_WINDOW");
  message.data.data32[0] = kSourceApplication;
  message.data.data32[1] = time;
  SendToRoot(connection, root, message, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

// The message text with its closing NUL, in pieces of 20 bytes: the first as
// _NET_STARTUP_INFO_BEGIN, the rest as _NET_STARTUP_INFO.
void SendStartupRemove(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                       const std::string& startupId) {
  const std::string text = StartupRemoveMessage(startupId) + '\0';
  const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
  for (size_t at = 0; at < text.size(); at += kStartupInfoChunk) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 8;
    message.window = window;
    message.type = at == 0 ? begin : more;
    std::memcpy(message.data.data8, text.data() + at, std::min(kStartupInfoChunk, text.size() - at));
    SendToRoot(connection, root, message, XCB_EVENT_MASK_PROPERTY_CHANGE);
  }
}

// True when the request went out with a launch time the window manager can weigh.
bool ActivateOnX11(QWindow& handle, const std::string& startupId) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr) return false;
  const xcb_window_t root = RootOf(connection);
  const auto window = static_cast<xcb_window_t>(handle.winId());
  const uint32_t time = StartupIdTime(startupId);
  if (time != 0) RequestActiveWindow(connection, root, window, time);
  if (!startupId.empty()) SendStartupRemove(connection, root, window, startupId);
  xcb_flush(connection);
  return time != 0;
}

}  // namespace

uint32_t StartupIdTime(const std::string& startupId) {
  const size_t mark = startupId.rfind(kTimeMark);
  if (mark == std::string::npos) return 0;
  const std::string digits = startupId.substr(mark + kTimeMark.size());
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long long time = std::stoull(digits);
  return time > UINT32_MAX ? 0 : static_cast<uint32_t>(time);
}

// The ID in double quotes, with a backslash before each double quote and backslash in it.
std::string StartupRemoveMessage(const std::string& startupId) {
  std::string text = "remove: ID=\"";
  for (char c : startupId) {
    if (c == '"' || c == '\\') text.push_back('\\');
    text.push_back(c);
  }
  return text + '"';
}

void RaiseAndActivate(QWidget& window, const std::string& startupId, const std::string& activationToken) {
  if (window.isMinimized()) window.showNormal();
  QWindow* handle = window.windowHandle();
  const QString platform = QGuiApplication::platformName();
  if (handle == nullptr || platform == QLatin1String("offscreen")) return;
  window.raise();
  if (platform == QLatin1String("xcb") && ActivateOnX11(*handle, startupId)) return;
  // Qt's Wayland shell hands the compositor the token it finds here with its next activation.
  if (platform.startsWith(QLatin1String("wayland")) && !activationToken.empty())
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
  handle->requestActivate();
}

}  // namespace stillreel
