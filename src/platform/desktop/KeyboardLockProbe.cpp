#include "platform/desktop/KeyboardLockProbe.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/desktop/DisplaySession.h"
#include "platform/desktop/XConnection.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(5);
// How long a refused grab is asked again: a switcher lets go when its keys are released.
constexpr auto kRefusalPatience = std::chrono::milliseconds(300);
constexpr uint32_t kSourcePager = 2;
constexpr uint32_t kStateAdd = 1;

const char* GrabStatusName(int status) {
  switch (status) {
    case XCB_GRAB_STATUS_SUCCESS:
      return "Success";
    case XCB_GRAB_STATUS_ALREADY_GRABBED:
      return "AlreadyGrabbed";
    case XCB_GRAB_STATUS_INVALID_TIME:
      return "InvalidTime";
    case XCB_GRAB_STATUS_NOT_VIEWABLE:
      return "NotViewable";
    case XCB_GRAB_STATUS_FROZEN:
      return "Frozen";
    default:
      return "no reply";
  }
}

// The probe's window: created on construction, destroyed (and the keyboard released) with it.
class ProbeWindow {
 public:
  explicit ProbeWindow(XConnection& x) : x_(x), c_(x.conn()) {
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {0, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, x.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "TavroWebExamSystem keyboard check";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1,
                        title);
    const char cls[] = "TavroWebExamSystem\0TavroWebExamSystem";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
    // Not to be focused when mapped (EWMH: a user time of 0), nor listed, nor decorated.
    const uint32_t never = 0;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, x.Atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1,
                        &never);
    const uint32_t states[] = {x.Atom("_NET_WM_STATE_SKIP_TASKBAR"), x.Atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, x.Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
    const uint32_t motif[] = {2, 0, 0, 0, 0};  // flags: decorations given; decorations: none
    const xcb_atom_t motifAtom = x.Atom("_MOTIF_WM_HINTS");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, motifAtom, motifAtom, 32, 5, motif);
  }
  ~ProbeWindow() {
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    xcb_destroy_window(c_, window_);
    x_.Sync();
  }
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;

  xcb_window_t id() const { return window_; }

 private:
  XConnection& x_;
  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
};

class Probe {
 public:
  Probe(XConnection& x, Clock::time_point deadline, const std::atomic<bool>* stop)
      : x_(x), deadline_(deadline), stop_(stop) {}

  bool TimeLeft() const { return Clock::now() < deadline_ && !(stop_ && stop_->load()); }

  // Maps the window and takes the grab once it is viewable; the last grab status.
  int MapAndGrab(xcb_window_t window) {
    xcb_map_window(x_.conn(), window);
    x_.Flush();
    int status = -1;
    Clock::time_point firstRefusal{};
    while (TimeLeft()) {
      if (x_.IsViewable(window)) {
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
            x_.conn(),
            xcb_grab_keyboard(x_.conn(), 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        status = reply ? reply->status : -1;
        std::free(reply);
        if (status == XCB_GRAB_STATUS_SUCCESS || status < 0) return status;
        if (status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN) {
          if (firstRefusal == Clock::time_point{}) firstRefusal = Clock::now();
          if (Clock::now() - firstRefusal >= kRefusalPatience) return status;
        }
      }
      std::this_thread::sleep_for(kPoll);
    }
    return status < 0 ? XCB_GRAB_STATUS_NOT_VIEWABLE : status;
  }

  // Unmaps the window and, under a window manager, waits until it has let the window go: its
  // WM_STATE gone or Withdrawn (ICCCM), or the window back on the root out of its frame (Fluxbox
  // leaves WM_STATE as it was). A map before that is taken for the old one, and IceWM never shows
  // the window again.
  bool UnmapAndWait(xcb_window_t window, bool managed) {
    xcb_ungrab_keyboard(x_.conn(), XCB_CURRENT_TIME);
    xcb_unmap_window(x_.conn(), window);
    x_.Flush();
    const xcb_atom_t wmState = x_.Atom("WM_STATE");
    while (TimeLeft()) {
      if (!x_.IsViewable(window)) {
        if (!managed) return true;
        std::vector<uint32_t> state = x_.GetCardinals(window, wmState, wmState);
        if (state.empty() || state[0] == 0 || ParentOf(window) == x_.root()) return true;
      }
      std::this_thread::sleep_for(kPoll);
    }
    return false;
  }

  xcb_window_t ParentOf(xcb_window_t window) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x_.conn(), xcb_query_tree(x_.conn(), window), nullptr);
    xcb_window_t parent = tree ? tree->parent : 0;
    std::free(tree);
    return parent;
  }

  // Asks the window manager for the above state and waits for it to appear on the window.
  bool WindowManagerAnswers(xcb_window_t window) {
    const xcb_atom_t netWmState = x_.Atom("_NET_WM_STATE"), above = x_.Atom("_NET_WM_STATE_ABOVE");
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = netWmState;
    event.data.data32[0] = kStateAdd;
    event.data.data32[1] = above;
    event.data.data32[3] = kSourcePager;
    xcb_send_event(x_.conn(), 0, x_.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    x_.Flush();
    while (TimeLeft()) {
      std::vector<uint32_t> states = x_.GetCardinals(window, netWmState, XCB_ATOM_ATOM);
      if (std::find(states.begin(), states.end(), above) != states.end()) return true;
      std::this_thread::sleep_for(kPoll);
    }
    return false;
  }

 private:
  XConnection& x_;
  Clock::time_point deadline_;
  const std::atomic<bool>* stop_;
};

}  // namespace

KeyboardLockVerdict ProbeKeyboardLock(std::chrono::milliseconds limit, const std::atomic<bool>* stop) {
  const Clock::time_point start = Clock::now();
  KeyboardLockVerdict v;
  auto finish = [&](bool holds, std::string reason) {
    v.holds = holds;
    v.reason = std::move(reason);
    v.milliseconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    return v;
  };

  std::unique_ptr<XConnection> x = XConnection::Open();
  const DisplaySession session = DetectDisplaySession(x.get());
  if (session.wayland) {
    return finish(false, "Wayland session (" + session.evidence + "): X grabs do not reach the compositor's shortcuts");
  }
  if (!x) return finish(false, "no X display");

  v.windowManager = WindowManagerName(*x);
  const bool managed = !v.windowManager.empty();
  Probe probe(*x, start + limit, stop);
  ProbeWindow window(*x);
  int status = probe.MapAndGrab(window.id());
  if (status != XCB_GRAB_STATUS_SUCCESS) {
    if (status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN)
      return finish(false, std::string("the keyboard is held by another client (") + GrabStatusName(status) + ")");
    return finish(false, std::string("no active grab on the probe window (") + GrabStatusName(status) + ")");
  }
  if (!probe.UnmapAndWait(window.id(), managed))
    return finish(false, "the window manager did not let the probe window go");
  status = probe.MapAndGrab(window.id());
  if (status != XCB_GRAB_STATUS_SUCCESS) {
    return finish(false, std::string("no grab after the window was mapped again (") + GrabStatusName(status) + ")");
  }
  if (!managed)
    return finish(true, "grab held, taken again after a map; no window manager (the guard stacks and focuses itself)");
  if (!probe.WindowManagerAnswers(window.id())) {
    return finish(false, "the window manager " + v.windowManager + " did not answer _NET_WM_STATE");
  }
  return finish(
      true, "grab held, taken again after a map; the window manager " + v.windowManager + " answered _NET_WM_STATE");
}

}  // namespace desktop
