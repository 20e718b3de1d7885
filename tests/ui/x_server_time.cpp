// Prints the X server's current time, as a launcher puts it into the
// DESKTOP_STARTUP_ID of a program it starts: the time stamp of a property
// change on a window of its own.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return 1;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
  xcb_flush(connection);
  for (xcb_generic_event_t* event; (event = xcb_wait_for_event(connection)) != nullptr; std::free(event)) {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
    std::printf("%u\n", reinterpret_cast<xcb_property_notify_event_t*>(event)->time);
    std::free(event);
    xcb_disconnect(connection);
    return 0;
  }
  return 1;
}
