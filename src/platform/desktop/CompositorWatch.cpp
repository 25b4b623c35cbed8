#include "platform/desktop/CompositorWatch.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QSocketNotifier>
#include <cstdlib>
#include <string>

namespace desktop {

struct CompositorWatch::Impl {
  xcb_connection_t* conn = nullptr;
  xcb_atom_t selection = XCB_NONE;
  uint8_t firstEvent = 0;
  std::unique_ptr<QSocketNotifier> notifier;
  ~Impl() {
    notifier.reset();
    if (conn) xcb_disconnect(conn);
  }
};

std::unique_ptr<CompositorWatch> CompositorWatch::Start(Callback callback) {
  int screenNo = 0;
  xcb_connection_t* conn = xcb_connect(nullptr, &screenNo);
  if (!conn) return nullptr;
  std::unique_ptr<CompositorWatch> watch(new CompositorWatch);
  watch->impl_ = std::make_unique<Impl>();
  Impl& impl = *watch->impl_;
  impl.conn = conn;
  if (xcb_connection_has_error(conn)) return nullptr;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_xfixes_id);
  if (!ext || !ext->present) return nullptr;
  impl.firstEvent = ext->first_event;
  // The extension answers only a client that stated its version first.
  std::free(xcb_xfixes_query_version_reply(conn, xcb_xfixes_query_version(conn, 5, 0), nullptr));
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screenNo && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return nullptr;
  const xcb_window_t root = it.data->root;
  const std::string name = "_NET_WM_CM_S" + std::to_string(screenNo);
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return nullptr;
  impl.selection = atom->atom;
  std::free(atom);
  // Asked for before the owner is read: a change in between is an event, not lost.
  xcb_xfixes_select_selection_input(conn, root, impl.selection,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, impl.selection), nullptr);
  watch->present_ = owner && owner->owner != XCB_NONE;
  std::free(owner);
  watch->callback_ = std::move(callback);
  impl.notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn), QSocketNotifier::Read);
  CompositorWatch* self = watch.get();
  QObject::connect(impl.notifier.get(), &QSocketNotifier::activated, impl.notifier.get(),
                   [self] { self->ReadEvents(); });
  if (watch->callback_) watch->callback_(watch->present_);
  watch->ReadEvents();  // events xcb read with the replies above
  return watch;
}

CompositorWatch::~CompositorWatch() = default;

void CompositorWatch::ReadEvents() {
  Impl& impl = *impl_;
  bool changed = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(impl.conn)) {
    if ((event->response_type & 0x7f) == impl.firstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
      auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
      if (notify->selection == impl.selection) {
        const bool present =
            notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE;
        changed = changed || present != present_;
        present_ = present;
      }
    }
    std::free(event);
  }
  if (xcb_connection_has_error(impl.conn)) {
    // The server went away: no more news (the program ends with its display).
    impl.notifier->setEnabled(false);
    return;
  }
  if (changed && callback_) callback_(present_);
}

}  // namespace desktop
