#include "platform/desktop/WindowGuard.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <map>
#include <cstdlib>
#include <vector>

#include "common/Log.h"
#include "common/Strings.h"
#include "platform/desktop/LockLog.h"
#include "platform/desktop/QtX11.h"
#include "platform/desktop/Screens.h"
#include "platform/desktop/XConnection.h"

namespace desktop {

namespace {

constexpr int kFallbackMs = 1000;
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kSourcePager = 2;  // EWMH source indication of a pager / taskbar request
constexpr uint32_t kWmStateIconic = 3;
constexpr uint32_t kStateRemove = 0;
constexpr uint32_t kStateAdd = 1;
constexpr int kMaxRestacks = 3;
constexpr int kRestackWindowMs = 2000;

}  // namespace

struct WindowGuard::State {
  std::unique_ptr<XConnection> x;
  std::unique_ptr<QSocketNotifier> notifier;
  QTimer soon;
  QTimer fallback;
  xcb_window_t window = 0;
  uint32_t homeDesktop = 0;
  bool paused = false;
  bool everViewable = false;  // nothing is defended before the program first showed the window
  // xfwm4 keeps a full-screen window in a layer of its own above every other and drops the above
  // state from it: once it kept full screen twice without above, above is asked for no more.
  int aboveMissing = 0;
  bool aboveRefused = false;
  xcb_window_t manager = 0;  // the window manager's check window: its client's windows are its own
  std::vector<Monitor> monitors;
  std::function<void(const std::string&)> observer;
  std::function<void()> afterMeasures;
  std::function<void(WindowId)> lost;
  bool measured = false;  // a counter-measure in this check
  std::chrono::steady_clock::time_point lastNoneActivation{};
  std::chrono::steady_clock::time_point unmanagedSince{};
  struct Persistence {
    std::chrono::steady_clock::time_point first;
    int restacks = 0;
    bool detached = false;
  };
  std::map<xcb_window_t, Persistence> persistent;  // other clients' windows restacked lately

  struct Atoms {
    xcb_atom_t activeWindow, showingDesktop, currentDesktop, clientListStacking, wmState, netWmState, fullscreen, above,
        below, hidden, wmDesktop, restack, moveResize, supportingCheck, wmSelection;
  } a{};

  State() {
    soon.setSingleShot(true);
    soon.setInterval(0);
    QObject::connect(&soon, &QTimer::timeout, [this] { Check(); });
    fallback.setInterval(kFallbackMs);
    QObject::connect(&fallback, &QTimer::timeout, [this] {
      LockLog::Instance().Tick();
      Check();
    });
  }

  bool Guarding() const { return x != nullptr; }

  // other: the other client's window the measure was about, if any.
  void Measure(const char* name, xcb_window_t other = 0) {
    std::string line =
        common::FormatNarrow("fun:[desktop::WindowGuard::Check],window:[0x%x],measure:[%s]", window, name);
    if (other) line += common::FormatNarrow(",other:[0x%x]", other);
    LockLog::Instance().Write(name, line);
    measured = true;
    if (observer) observer(name);
  }

  void ReadAtoms() {
    a.activeWindow = x->Atom("_NET_ACTIVE_WINDOW");
    a.showingDesktop = x->Atom("_NET_SHOWING_DESKTOP");
    a.currentDesktop = x->Atom("_NET_CURRENT_DESKTOP");
    a.clientListStacking = x->Atom("_NET_CLIENT_LIST_STACKING");
    a.wmState = x->Atom("WM_STATE");
    a.netWmState = x->Atom("_NET_WM_STATE");
    a.fullscreen = x->Atom("_NET_WM_STATE_FULLSCREEN");
    a.above = x->Atom("_NET_WM_STATE_ABOVE");
    a.hidden = x->Atom("_NET_WM_STATE_HIDDEN");
    a.below = x->Atom("_NET_WM_STATE_BELOW");
    a.wmDesktop = x->Atom("_NET_WM_DESKTOP");
    a.restack = x->Atom("_NET_RESTACK_WINDOW");
    a.moveResize = x->Atom("_NET_MOVERESIZE_WINDOW");
    a.supportingCheck = x->Atom("_NET_SUPPORTING_WM_CHECK");
    a.wmSelection = x->Atom(common::FormatNarrow("WM_S%d", x->screenNumber()).c_str());
  }

  uint32_t Cardinal(xcb_window_t w, xcb_atom_t property, uint32_t missing) {
    std::vector<uint32_t> v = x->GetCardinals(w, property, XCB_ATOM_CARDINAL);
    return v.empty() ? missing : v[0];
  }

  // A window manager announces itself with a check window naming itself (EWMH). The root's
  // property outlives a manager that was killed: without its check window nobody answers the EWMH
  // requests, and the guard raises and focuses the window itself.
  bool WindowManagerRunning() {
    std::vector<uint32_t> check = x->GetCardinals(x->root(), a.supportingCheck, XCB_ATOM_WINDOW);
    xcb_window_t now = check.empty() ? 0 : check[0];
    if (now) {
      std::vector<uint32_t> self = x->GetCardinals(now, a.supportingCheck, XCB_ATOM_WINDOW);
      if (self.empty() || self[0] != now) now = 0;
    }
    if (now != manager) {  // another window manager: what the last one refused says nothing
      if (everViewable) Measure(now ? "window-manager" : "no-window-manager", now);
      manager = now;
      aboveMissing = 0;
      aboveRefused = false;
    }
    return now != 0;
  }

  // Whether two windows were made by the same client (X gives each client one range of ids).
  bool SameClient(xcb_window_t one, xcb_window_t other) {
    uint32_t mask = xcb_get_setup(x->conn())->resource_id_mask;
    return one && other && (one & ~mask) == (other & ~mask);
  }

  // A client message to the root window, as EWMH asks of pagers and applications.
  void SendToRoot(xcb_window_t about, xcb_atom_t type, std::vector<uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = about;
    event.type = type;
    data.resize(5, 0);
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(x->conn(), 0, x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  }

  void Activate(bool managed) {
    if (managed) {
      SendToRoot(window, a.activeWindow, {kSourcePager, XCB_CURRENT_TIME, 0});
    } else {
      const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
      xcb_configure_window(x->conn(), window, XCB_CONFIG_WINDOW_STACK_MODE, above);
      xcb_set_input_focus(x->conn(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
    Measure("activate");
  }

  // The window's top-level ancestor (its frame under a reparenting window manager).
  xcb_window_t TopLevelOf(xcb_window_t w) {
    for (int depth = 0; depth < 16; ++depth) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x->conn(), xcb_query_tree(x->conn(), w), nullptr);
      if (!tree) return 0;
      xcb_window_t parent = tree->parent;
      std::free(tree);
      if (parent == x->root() || parent == 0) return w;
      w = parent;
    }
    return w;
  }

  // Whether a top-level is one of this program's windows: made by Qt's connection, or the window
  // manager's frame around one. "Ours" is who made the window, never what its properties or
  // parents say: another client can name our windows as its leader or transient parent, or
  // build a window around one of ours (an unmapped leader) to pass for one of our windows.
  bool HoldsOurWindow(xcb_window_t top, int depth = 0) {
    if (IsQtWindow(top)) return true;
    if (depth >= 4 || !SameClient(top, manager)) return false;
    for (xcb_window_t child : x->Children(top)) {
      if (HoldsOurWindow(child, depth + 1)) return true;
    }
    return false;
  }

  // A window of the window manager itself that it does not manage as a client and that holds no
  // other client's window (mutter's full-screen guard window, its menus): the manager draws the
  // screen and keeps these where it wants them; asking it to lower them only starts a loop. Its
  // frames hold clients, and a client window of its own (icewm's taskbar) is lowered like any.
  // fluxbox nests the client two levels down.
  bool ManagersOwn(xcb_window_t top, int depth = 0) {
    if (!SameClient(top, manager) || !x->GetCardinals(top, a.wmState, a.wmState).empty()) return false;
    if (depth >= 4) return true;
    for (xcb_window_t child : x->Children(top)) {
      if (!ManagersOwn(child, depth + 1)) return false;
    }
    return true;
  }

  // A window wholly outside the screen covers nothing (window managers keep 1x1 windows at
  // -100,-100); moved onto it, it is looked at again (ConfigureNotify).
  bool OffScreen(xcb_window_t top) {
    int gx = 0, gy = 0, gw = 0, gh = 0;
    if (!x->GetRootGeometry(top, &gx, &gy, &gw, &gh)) return true;
    return gx + gw <= 0 || gy + gh <= 0 || gx >= x->screenWidth() || gy >= x->screenHeight();
  }

  bool CoversAMonitor(int gx, int gy, int gw, int gh) {
    if (gx <= 0 && gy <= 0 && gx + gw >= x->screenWidth() && gy + gh >= x->screenHeight()) return true;
    for (const Monitor& m : monitors) {
      const Rect& b = m.bounds;
      if (gx <= b.x && gy <= b.y && gx + gw >= b.x + b.width && gy + gh >= b.y + b.height) return true;
    }
    return false;
  }

  void Check() {
    measured = false;
    CheckOnce();
    if (measured && afterMeasures && Guarding()) afterMeasures();
  }

  void CheckOnce() {
    if (!Guarding() || paused) return;
    if (!x->Healthy()) {
      // The display went away: nothing left to defend on it.
      notifier.reset();
      return;
    }
    xcb_connection_t* c = x->conn();
    bool wm = WindowManagerRunning();
    std::vector<uint32_t> wmState = x->GetCardinals(window, a.wmState, a.wmState);
    bool managed = wm && !wmState.empty() && wmState[0] != 0;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!attributes) {  // the window is gone
      Lost();
      return;
    }
    bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    bool unmapped = attributes->map_state == XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    everViewable = everViewable || viewable;
    if (!everViewable) return;
    if (PullBackFromForeignParent()) {
      x->Flush();
      ReadEvents();
      return;
    }
    // Mapped at the root but not managed while a manager runs (icewm forgets a client taken out
    // of its frame and does not take it back when it comes back mapped): withdrawn and mapped
    // again below, which the manager manages. Only after a moment: a map of our own is managed
    // within a round trip of the manager.
    if (wm && viewable && wmState.empty() && TopLevelOf(window) == window) {
      auto now = std::chrono::steady_clock::now();
      if (unmanagedSince == std::chrono::steady_clock::time_point{}) {
        unmanagedSince = now;
      } else if (now - unmanagedSince > std::chrono::milliseconds(300)) {
        unmanagedSince = {};
        xcb_unmap_window(c, window);
        Measure("unmanaged");
        x->Flush();
        ReadEvents();
        return;
      }
    } else {
      unmanagedSince = {};
    }

    // First the desktop-wide states: while they last the window manager keeps the window hidden.
    if (wm) {
      if (Cardinal(x->root(), a.showingDesktop, 0) != 0) {
        SendToRoot(x->root(), a.showingDesktop, {0});
        Measure("showing-desktop");
      }
      uint32_t current = Cardinal(x->root(), a.currentDesktop, homeDesktop);
      if (current != homeDesktop) {
        SendToRoot(x->root(), a.currentDesktop, {homeDesktop, XCB_CURRENT_TIME});
        Measure("current-desktop");
      }
    }

    if (!viewable && !managed) {
      // Withdrawn (unmapped by another client): the window manager forgot the window, so its
      // state and desktop are read again from the properties when it manages the new map.
      const uint32_t state[] = {a.fullscreen, a.above};
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a.netWmState, XCB_ATOM_ATOM, 32, 2, state);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a.wmDesktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
      xcb_map_window(c, window);
      Measure("map");
      x->Flush();
      ReadEvents();
      return;
    }
    if (managed) {
      if (Cardinal(window, a.wmDesktop, kAllDesktops) != kAllDesktops) {
        SendToRoot(window, a.wmDesktop, {kAllDesktops, kSourcePager});
        Measure("desktop");
      }
      std::vector<uint32_t> states = x->GetCardinals(window, a.netWmState, XCB_ATOM_ATOM);
      auto has = [&](xcb_atom_t s) { return std::find(states.begin(), states.end(), s) != states.end(); };
      if (has(a.fullscreen) && !has(a.above) && !has(a.hidden) && !aboveRefused && ++aboveMissing > 2) {
        aboveRefused = true;
        Measure("above-refused");
      }
      if (has(a.above)) aboveMissing = 0;
      if (has(a.below) || has(a.hidden)) {
        SendToRoot(window, a.netWmState, {kStateRemove, a.below, a.hidden, kSourcePager});
        Measure("state");
      }
      if (!has(a.fullscreen) || (!has(a.above) && !aboveRefused) || has(a.hidden)) {
        SendToRoot(window, a.netWmState, {kStateAdd, a.fullscreen, a.above, kSourcePager});
        Measure("state");
      }
      if (!viewable) {
        // Iconified (or still on another desktop): mapping asks for the normal state, the
        // activation brings it to the front.
        // Unmapped itself while the manager's WM_STATE still says normal (icewm leaves it so
        // for a client taken out of its frame and put back at the root): a new map too.
        if (wmState[0] == kWmStateIconic || unmapped) {
          xcb_map_window(c, window);
          Measure("map");
        }
        Activate(true);
        x->Flush();
        ReadEvents();
        return;
      }
    }

    int gx = 0, gy = 0, gw = 0, gh = 0;
    if (x->GetRootGeometry(window, &gx, &gy, &gw, &gh) && !CoversAMonitor(gx, gy, gw, gh)) {
      Rect target{0, 0, x->screenWidth(), x->screenHeight()};
      if (!monitors.empty()) target = monitors.front().bounds;
      for (const Monitor& m : monitors) {
        if (gx + gw / 2 >= m.bounds.x && gx + gw / 2 < m.bounds.x + m.bounds.width && gy + gh / 2 >= m.bounds.y &&
            gy + gh / 2 < m.bounds.y + m.bounds.height) {
          target = m.bounds;
        }
      }
      if (managed) {
        // Flags: x, y, width and height given, source 2, static gravity.
        uint32_t flags = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (kSourcePager << 12) | 10u;
        SendToRoot(window, a.moveResize,
                   {flags, static_cast<uint32_t>(target.x), static_cast<uint32_t>(target.y),
                    static_cast<uint32_t>(target.width), static_cast<uint32_t>(target.height)});
      } else {
        const uint32_t geometry[] = {static_cast<uint32_t>(target.x), static_cast<uint32_t>(target.y),
                                     static_cast<uint32_t>(target.width), static_cast<uint32_t>(target.height)};
        xcb_configure_window(
            c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
            geometry);
      }
      Measure("fullscreen");
    }

    // Focus: with this program, or given back to the exam window.
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t focused = focus ? focus->focus : 0;
    std::free(focus);
    // The window manager's idea counts too: it may have made another program's window active
    // while the input focus stays with us (our keyboard grab), and stacks by it.
    bool activeForeign = false;
    if (wm) {
      std::vector<uint32_t> active = x->GetCardinals(x->root(), a.activeWindow, XCB_ATOM_WINDOW);
      // None is what it says between two windows; the input focus decides then.
      activeForeign = !active.empty() && active[0] != 0 && !IsQtWindow(active[0]);
    }
    // A manager that says no window is active (mutter after a restart) is asked once a second:
    // it stacks and focuses by what it thinks active.
    bool activeNone = false;
    if (wm && managed) {
      std::vector<uint32_t> active = x->GetCardinals(x->root(), a.activeWindow, XCB_ATOM_WINDOW);
      auto now = std::chrono::steady_clock::now();
      if ((active.empty() || active[0] == 0) && now - lastNoneActivation > std::chrono::seconds(1)) {
        activeNone = true;
        lastNoneActivation = now;
      }
    }
    if (!IsQtWindow(focused) || activeForeign || activeNone) Activate(managed);

    EvictForeignChildren();
    Restack(managed);
    x->Flush();
    // Events that came in with the replies are queued in xcb, where the socket notifier does not
    // see them.
    ReadEvents();
  }

  // Every viewable top-level of another program above the exam window goes below it. A window
  // the window manager keeps above ours (openbox keeps a transient above its parent, so one made
  // transient for the exam window or put in its group stays there) is first detached from our
  // windows (its transient and group hints removed); one that is still above after kMaxRestacks
  // requests within kRestackWindowMs (an override-redirect window that raises itself in a loop) is
  // unmapped: the other client keeps its window and can map it again, and the same happens.
  void Restack(bool managed) {
    xcb_connection_t* c = x->conn();
    xcb_window_t examTop = TopLevelOf(window);
    std::vector<xcb_window_t> tops = x->Children(x->root());  // bottom to top
    auto it = std::find(tops.begin(), tops.end(), examTop);
    if (it == tops.end()) return;
    auto now = std::chrono::steady_clock::now();
    for (++it; it != tops.end(); ++it) {
      xcb_window_t top = *it;
      xcb_get_window_attributes_reply_t* attr =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr);
      if (!attr) continue;
      bool viewable = attr->map_state == XCB_MAP_STATE_VIEWABLE;
      bool overrideRedirect = attr->override_redirect;
      bool inputOnly = attr->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
      std::free(attr);
      if (!viewable || inputOnly || OffScreen(top) || HoldsOurWindow(top) || ManagersOwn(top)) continue;
      xcb_window_t client = top;  // the client inside a frame
      if (managed && !overrideRedirect) {
        for (xcb_window_t child : x->Children(top)) {
          if (!x->GetCardinals(child, a.wmState, a.wmState).empty()) client = child;
        }
      }
      Persistence& p = persistent[client];
      if (now - p.first > std::chrono::milliseconds(kRestackWindowMs)) p = Persistence{now, 0, p.detached};
      if (++p.restacks > kMaxRestacks) {
        xcb_unmap_window(c, client);
        Measure("unmap-other", client);
        p = Persistence{now, 0, p.detached};
        continue;
      }
      if (!p.detached && DetachFromOurs(client)) {
        p.detached = true;
        Measure("detach", client);
      }
      if (managed && !overrideRedirect) {
        // Ask for the client inside the frame; the window manager keeps its layers.
        SendToRoot(client, a.restack, {kSourcePager, window, XCB_STACK_MODE_BELOW});
      } else {
        const uint32_t below[] = {examTop, XCB_STACK_MODE_BELOW};
        xcb_configure_window(c, top, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, below);
      }
      Measure("restack", top);
    }
    for (auto p = persistent.begin(); p != persistent.end();) {
      p = now - p->second.first > std::chrono::seconds(30) ? persistent.erase(p) : std::next(p);
    }
  }

  // Removes another client's claims on our windows: WM_TRANSIENT_FOR one of ours (or the root,
  // ICCCM's "transient for its group") and a window group led by one of ours. True when it had any.
  bool DetachFromOurs(xcb_window_t client) {
    xcb_connection_t* c = x->conn();
    std::vector<uint32_t> transient = x->GetCardinals(client, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    std::vector<uint32_t> hints = x->GetCardinals(client, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    constexpr uint32_t kWindowGroupHint = 1u << 6;
    bool ourGroup = hints.size() >= 9 && (hints[0] & kWindowGroupHint) && IsQtWindow(hints[8]);
    bool ourTransient = !transient.empty() &&
                        (IsQtWindow(transient[0]) || (ourGroup && (transient[0] == x->root() || transient[0] == 0)));
    if (ourTransient) xcb_delete_property(c, client, XCB_ATOM_WM_TRANSIENT_FOR);
    if (ourGroup) {
      hints[0] &= ~kWindowGroupHint;
      hints[8] = 0;
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, client, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                          static_cast<uint32_t>(hints.size()), hints.data());
    }
    return ourTransient || ourGroup;
  }

  // Another client's window inside the exam window (reparented into it) goes back to the root,
  // where it is a window like any other (and goes below).
  void EvictForeignChildren() {
    for (xcb_window_t child : x->Children(window)) {
      if (IsQtWindow(child)) continue;
      int gx = 0, gy = 0, gw = 0, gh = 0;
      x->GetRootGeometry(child, &gx, &gy, &gw, &gh);
      xcb_reparent_window(x->conn(), child, x->root(), static_cast<int16_t>(gx), static_cast<int16_t>(gy));
      Measure("foreign-child", child);
    }
  }

  // Destroyed under the program (it never destroys the window while guarding it: the lock is
  // released first).
  void Lost() {
    const xcb_window_t gone = window;
    Measure("window-destroyed");
    Stop();
    if (lost) QTimer::singleShot(0, QCoreApplication::instance(), [callback = lost, gone] { callback(gone); });
  }

  // The client window's parent must be the root or a frame of the window manager's: another
  // client's window as its parent takes the exam window down with it when that client exits, and
  // shows it where that client wants.
  bool PullBackFromForeignParent() {
    xcb_connection_t* c = x->conn();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return false;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == x->root() || parent == 0 || IsQtWindow(parent) || SameClient(parent, manager) ||
        SameClient(parent, SelectionOwner())) {
      return false;
    }
    xcb_reparent_window(c, window, x->root(), 0, 0);
    xcb_map_window(c, window);
    Measure("foreign-parent", parent);
    return true;
  }

  // The window manager by its ICCCM selection (some start framing before their check window).
  xcb_window_t SelectionOwner() {
    xcb_connection_t* c = x->conn();
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a.wmSelection), nullptr);
    xcb_window_t owner = r ? r->owner : 0;
    std::free(r);
    return owner;
  }

  void CheckSoon() {
    if (!soon.isActive()) soon.start();
  }

  void ReadEvents() {
    if (!x) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x->conn())) {
      uint8_t type = event->response_type & 0x7f;
      if (type == XCB_PROPERTY_NOTIFY) {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
        xcb_atom_t atom = p->atom;
        if (p->window == x->root() ? (atom == a.activeWindow || atom == a.showingDesktop || atom == a.currentDesktop ||
                                      atom == a.clientListStacking)
                                   : (atom == a.netWmState || atom == a.wmDesktop || atom == a.wmState)) {
          CheckSoon();
        }
      } else if (type == XCB_FOCUS_OUT) {
        auto* f = reinterpret_cast<xcb_focus_out_event_t*>(event);
        if (f->detail != XCB_NOTIFY_DETAIL_INFERIOR && f->detail != XCB_NOTIFY_DETAIL_POINTER) CheckSoon();
      } else if (type == XCB_DESTROY_NOTIFY) {
        if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window) {
          std::free(event);
          Lost();
          return;
        }
      } else if (type == XCB_CONFIGURE_NOTIFY &&
                 reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == x->root()) {
        // The screen changed size: the window must cover the new one (and its monitors).
        x->RefreshScreenSize();
        monitors = ReadMonitors();
        Measure("screen-size");
        CheckSoon();
      } else if (type == XCB_UNMAP_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY ||
                 type == XCB_REPARENT_NOTIFY || type == XCB_CREATE_NOTIFY) {
        CheckSoon();
      }
      std::free(event);
    }
  }

  bool Start(WindowId w) {
    Stop();
    if (!QtXcbConnection()) return false;
    x = XConnection::Open();
    if (!x) return false;
    window = w;
    everViewable = x->IsViewable(window);
    ReadAtoms();
    monitors = ReadMonitors();
    homeDesktop = Cardinal(x->root(), a.currentDesktop, 0);
    // Structure: the root's own ConfigureNotify when RandR changes the screen's size.
    const uint32_t rootMask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                 XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(x->conn(), x->root(), XCB_CW_EVENT_MASK, rootMask);
    // Substructure: another client's window reparented into it.
    const uint32_t windowMask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_change_window_attributes(x->conn(), window, XCB_CW_EVENT_MASK, windowMask);
    x->Sync();
    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x->conn()), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
    fallback.start();
    CheckSoon();
    return true;
  }

  void Stop() {
    if (x) LockLog::Instance().Flush();
    soon.stop();
    fallback.stop();
    notifier.reset();
    x.reset();
    window = 0;
  }
};

WindowGuard::WindowGuard() : state_(std::make_unique<State>()) {}

WindowGuard::~WindowGuard() {
  if (!QCoreApplication::instance()) (void)state_->notifier.release();
  state_->Stop();
}

bool WindowGuard::Start(WindowId window) { return state_->Start(window); }

void WindowGuard::Stop() { state_->Stop(); }

void WindowGuard::Pause(bool paused) {
  state_->paused = paused;
  if (!paused) state_->CheckSoon();
}

bool WindowGuard::Guarding() const { return state_->Guarding(); }

void WindowGuard::SetAfterMeasures(std::function<void()> afterMeasures) {
  state_->afterMeasures = std::move(afterMeasures);
}

void WindowGuard::SetWindowLost(std::function<void(WindowId)> lost) { state_->lost = std::move(lost); }

void WindowGuard::SetMeasureObserver(std::function<void(const std::string& measure)> observer) {
  state_->observer = std::move(observer);
}

}  // namespace desktop
