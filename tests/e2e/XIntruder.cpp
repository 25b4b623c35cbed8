// x-intruder MODE [ARGS]: another client on the candidate's desktop doing one thing against the
// locked exam window, for the escape table. Prints its own window's id ("0x…") once it acted,
// then stays (and keeps acting where the mode says) until killed.
//
//   keylog FILE          a normal window that appends each key it gets to FILE ("key N\n")
//   grab FILE            takes the keyboard (XGrabKeyboard on a window of its own), retrying every
//                        5 ms until the server grants it; then appends each key to FILE
//   unmap-grab EXAM FILE unmaps the exam window (which ends the program's grab) and takes the
//                        keyboard in that gap, before the program can take it back; keys to FILE
//   transient EXAM       a normal window WM_TRANSIENT_FOR the exam window
//   group EXAM           a normal window in the exam window's group (its client leader)
//   override             an override-redirect window over the whole screen, raised again every 50 ms
//   around-leader EXAM   an override-redirect window over the whole screen with the program's own
//                        (unmapped) client leader window reparented into it
//   reparent-into EXAM   a window of its own reparented into the exam window
//   destroy WINDOW       destroys the window (XDestroyWindow: the exam window or its frame) and exits
//   adopt EXAM           reparents the exam window into a window of its own and exits (the server
//                        destroys its windows, and what is inside them)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_connection_t* c;
xcb_screen_t* screen;

xcb_atom_t Atom(const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return atom;
}

uint32_t WindowProperty(xcb_window_t w, xcb_atom_t property) {
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
  uint32_t v = r && xcb_get_property_value_length(r) >= 4 ? *static_cast<uint32_t*>(xcb_get_property_value(r)) : 0;
  std::free(r);
  return v;
}

xcb_window_t Make(int x, int y, int w, int h, bool overrideRedirect, const char* title) {
  xcb_window_t win = xcb_generate_id(c);
  uint32_t values[] = {0x8b1a1a, overrideRedirect ? 1u : 0u,
                       XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, std::strlen(title), title);
  const char cls[] = "intruder\0Intruder";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
  // Asks for the keyboard focus on activation (ICCCM input hint).
  uint32_t hints[9] = {1, 1};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
  return win;
}

void Announce(xcb_window_t w) {
  xcb_flush(c);
  std::printf("0x%x\n", w);
  std::fflush(stdout);
}

void Append(int fd, const std::string& text) {
  if (fd >= 0 && ::write(fd, text.data(), text.size()) < 0) std::perror("write");
}

// Events until killed; keys go to fd. every: milliseconds between calls of tick (0: none).
template <typename Tick>
int Run(int fd, int every, Tick tick) {
  pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    ::poll(&p, 1, every > 0 ? every : -1);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      if ((e->response_type & 0x7f) == XCB_KEY_PRESS)
        Append(fd, "key " + std::to_string(reinterpret_cast<xcb_key_press_event_t*>(e)->detail) + "\n");
      std::free(e);
    }
    if (xcb_connection_has_error(c)) return 1;
    tick();
    xcb_flush(c);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  const char* arg = argc > 2 ? argv[2] : nullptr;
  c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const int sw = screen->width_in_pixels, sh = screen->height_in_pixels;
  const xcb_window_t exam = arg ? static_cast<xcb_window_t>(std::strtoul(arg, nullptr, 0)) : 0;
  auto nothing = [] {};

  if (mode == "keylog" && arg) {
    int fd = ::open(arg, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    xcb_window_t w = Make(100, 100, 300, 200, false, "keylog");
    xcb_map_window(c, w);
    Announce(w);
    return Run(fd, 0, nothing);
  }
  if (mode == "grab" && arg) {
    int fd = ::open(arg, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    xcb_window_t w = Make(0, 0, 10, 10, true, "grabber");
    xcb_map_window(c, w);
    bool held = false;
    Announce(w);
    return Run(fd, 5, [&] {
      if (held) return;
      xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(
          c, xcb_grab_keyboard(c, 0, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
      held = r && r->status == XCB_GRAB_STATUS_SUCCESS;
      std::free(r);
      if (held) Append(fd, "grabbed\n");
    });
  }
  if (mode == "unmap-grab" && exam && argc > 3) {
    int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    xcb_window_t w = Make(0, 0, 10, 10, true, "gap-grabber");
    xcb_map_window(c, w);
    // The server handles one client's requests in order: the grab comes right after the unmap.
    // Tried again for a while: a program whose window is not viewable holds its grab elsewhere.
    bool held = false;
    for (int attempt = 0; attempt < 40 && !held; ++attempt) {
      if (attempt > 0) ::usleep(50000);
      xcb_unmap_window(c, exam);
      xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(
          c, xcb_grab_keyboard(c, 0, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
      held = r && r->status == XCB_GRAB_STATUS_SUCCESS;
      std::free(r);
    }
    if (!held) return 4;
    Append(fd, "grabbed\n");
    Announce(w);
    return Run(fd, 0, nothing);
  }
  if ((mode == "transient" || mode == "group") && exam) {
    xcb_window_t w = Make(200, 150, 500, 400, false, mode.c_str());
    if (mode == "transient") {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &exam);
    } else {
      uint32_t leader = WindowProperty(exam, Atom("WM_CLIENT_LEADER"));
      uint32_t hints[9] = {1 | 64, 1, 0, 0, 0, 0, 0, 0, leader ? leader : exam};  // InputHint | WindowGroupHint
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
      xcb_window_t root = screen->root;  // transient for the group (ICCCM)
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &root);
    }
    xcb_map_window(c, w);
    Announce(w);
    return Run(-1, 0, nothing);
  }
  if (mode == "override" || (mode == "around-leader" && exam)) {
    xcb_window_t w = Make(0, 0, sw, sh, true, mode.c_str());
    if (mode == "around-leader") {
      uint32_t leader = WindowProperty(exam, Atom("WM_CLIENT_LEADER"));
      if (!leader) return 3;
      xcb_reparent_window(c, leader, w, 0, 0);
    }
    xcb_map_window(c, w);
    Announce(w);
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    return Run(-1, 50, [&] { xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, above); });
  }
  if (mode == "reparent-into" && exam) {
    xcb_window_t w = Make(0, 0, 400, 300, true, "inside");
    xcb_map_window(c, w);
    xcb_reparent_window(c, w, exam, 50, 50);
    Announce(w);
    return Run(-1, 0, nothing);
  }
  if (mode == "adopt" && exam) {
    xcb_window_t w = Make(0, 0, sw, sh, true, "adopter");
    xcb_map_window(c, w);
    xcb_reparent_window(c, exam, w, 0, 0);
    Announce(w);
    xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    std::free(sync);
    return 0;
  }
  if (mode == "destroy" && exam) {
    xcb_destroy_window(c, exam);
    Announce(exam);
    xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    std::free(sync);
    return 0;
  }
  return 2;
}
