// fake-panel WIDTH HEIGHT: a desktop panel as a window manager sees one (an EWMH dock window at
// the bottom of the screen with its strut, WM_CLASS "tint2"), so the program has a taskbar to
// hide and show. Prints its window id ("0x…") once mapped and stays until killed.
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return atom;
}

}  // namespace

int main(int argc, char** argv) {
  int width = argc > 1 ? std::atoi(argv[1]) : 1280, height = argc > 2 ? std::atoi(argv[2]) : 40;
  int screenNo = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  int top = screen->height_in_pixels - height;
  xcb_window_t w = xcb_generate_id(c);
  uint32_t values[] = {0x2b3a55, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, static_cast<int16_t>(top),
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const char cls[] = "tint2\0Tint2";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "tint2");
  xcb_atom_t dock = Atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
  // Its place is its own (USPosition, PPosition and the sizes, ICCCM WM_NORMAL_HINTS): a window
  // without one is placed by the window manager (openbox centres it).
  uint32_t hints[18] = {1 | 2 | 4 | 8, 0, static_cast<uint32_t>(top), static_cast<uint32_t>(width),
                        static_cast<uint32_t>(height)};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  // left, right, top, bottom, then the start and end of each edge's strut.
  uint32_t strut[12] = {0, 0, 0, static_cast<uint32_t>(height), 0, 0, 0, 0, 0, 0, 0, static_cast<uint32_t>(width - 1)};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
  // The window manager maps it; a request it missed right after its own start is asked again.
  bool mapped = false;
  for (int attempt = 0; attempt < 20 && !mapped; ++attempt) {
    xcb_map_window(c, w);
    xcb_flush(c);
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    for (int waited = 0; !mapped && waited < 500 && ::poll(&p, 1, 50) >= 0; waited += 50)
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        mapped = mapped || (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(e);
      }
  }
  if (!mapped) return 2;
  std::printf("0x%x\n", w);
  std::fflush(stdout);
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) std::free(e);
  return 0;
}
