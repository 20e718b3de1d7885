/* Prints the X server's current time, as a launcher puts it into the
   DESKTOP_STARTUP_ID of a program it starts: the time stamp of a property
   change on a window of its own. */
#include <stdio.h>
#include <stdlib.h>
#include <xcb/xcb.h>

int main(void) {
  xcb_connection_t* connection = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(connection)) return 1;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
  xcb_flush(connection);
  for (xcb_generic_event_t* event; (event = xcb_wait_for_event(connection)) != NULL; free(event)) {
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
      printf("%u\n", ((xcb_property_notify_event_t*)event)->time);
      free(event);
      xcb_disconnect(connection);
      return 0;
    }
  }
  return 1;
}
