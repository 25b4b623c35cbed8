#include "platform/desktop/TopLevelTitles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/desktop/XConnection.h"
#include "platform/desktop/XReplies.h"

namespace desktop {
namespace {

// The title another client set, as far as its reply holds it; the reply is freed.
std::string TakeText(xcb_get_property_reply_t* reply) {
  std::string text = PropertyText(reply);
  std::free(reply);
  return text;
}

}  // namespace

TopLevelTitles::TopLevelTitles() = default;
TopLevelTitles::~TopLevelTitles() = default;

bool TopLevelTitles::Connect() {
  const char* display = std::getenv("DISPLAY");
  if (x_ && (!x_->Healthy() || !display || x_->display() != display)) x_.reset();
  if (x_) return true;
  titles_.clear();
  dirty_ = true;
  x_ = XConnection::Open();
  if (!x_) return false;
  xcb_connection_t* c = x_->conn();
  auto intern = [c](const char* name) { return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name); };
  xcb_intern_atom_cookie_t cookies[] = {intern("_NET_CLIENT_LIST"), intern("_NET_WM_NAME")};
  xcb_atom_t* atoms[] = {&clientList_, &netWmName_};
  for (int i = 0; i < 2; ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
    *atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
  }
  ++roundTrips_;
  // Our own connection's interest in the root: the client list and the root's children.
  const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  xcb_change_window_attributes(c, x_->root(), XCB_CW_EVENT_MASK, mask);
  return true;
}

void TopLevelTitles::Watch(xcb_window_t window) {
  // Asked before the title is read, so a change after the read is always reported; the end of the
  // window too, since the server hands its id out again (a new window must not inherit the title).
  const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_change_window_attributes(x_->conn(), window, XCB_CW_EVENT_MASK, mask);
}

void TopLevelTitles::Rescan() {
  xcb_connection_t* c = x_->conn();
  xcb_window_t root = x_->root();
  // The same windows as XConnection::TopLevelWindows, with the requests of each level sent
  // together: three round trips for the whole tree.
  auto listCookie = xcb_get_property(c, 0, root, clientList_, XCB_ATOM_WINDOW, 0, 4096);
  auto treeCookie = xcb_query_tree(c, root);
  std::set<xcb_window_t> windows;
  if (xcb_get_property_reply_t* list = xcb_get_property_reply(c, listCookie, nullptr)) {
    if (list->format == 32) {
      const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
      windows.insert(data, data + xcb_get_property_value_length(list) / 4);
    }
    std::free(list);
  }
  std::vector<xcb_window_t> children;
  if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, treeCookie, nullptr)) {
    const xcb_window_t* data = xcb_query_tree_children(tree);
    children.assign(data, data + xcb_query_tree_children_length(tree));
    std::free(tree);
  }
  ++roundTrips_;
  std::vector<xcb_query_tree_cookie_t> below;
  below.reserve(children.size());
  for (xcb_window_t child : children) below.push_back(xcb_query_tree(c, child));
  for (size_t i = 0; i < children.size(); ++i) {
    windows.insert(children[i]);
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, below[i], nullptr)) {
      const xcb_window_t* data = xcb_query_tree_children(tree);
      windows.insert(data, data + xcb_query_tree_children_length(tree));
      std::free(tree);
    }
  }
  if (!children.empty()) ++roundTrips_;

  for (auto it = titles_.begin(); it != titles_.end();)
    it = windows.count(it->first) ? std::next(it) : titles_.erase(it);
  std::vector<xcb_window_t> fresh;
  for (xcb_window_t w : windows)
    if (!titles_.count(w)) fresh.push_back(w);
  for (xcb_window_t w : fresh) Watch(w);
  struct Pending {
    xcb_window_t window;
    xcb_get_property_cookie_t net, plain;
  };
  std::vector<Pending> pending;
  pending.reserve(fresh.size());
  for (xcb_window_t w : fresh)
    pending.push_back({w, xcb_get_property(c, 0, w, netWmName_, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                       xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096)});
  for (const Pending& p : pending) {
    std::string net = TakeText(xcb_get_property_reply(c, p.net, nullptr));
    std::string plain = TakeText(xcb_get_property_reply(c, p.plain, nullptr));
    titles_[p.window] = net.empty() ? plain : net;
  }
  if (!pending.empty()) ++roundTrips_;
  dirty_ = false;
}

std::string TopLevelTitles::ReadTitle(xcb_window_t window) {
  xcb_connection_t* c = x_->conn();
  auto net = xcb_get_property(c, 0, window, netWmName_, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
  auto plain = xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
  std::string title = TakeText(xcb_get_property_reply(c, net, nullptr));
  std::string fallback = TakeText(xcb_get_property_reply(c, plain, nullptr));
  ++roundTrips_;
  return title.empty() ? fallback : title;
}

void TopLevelTitles::ReadEvents() {
  std::set<xcb_window_t> retitled;
  while (xcb_generic_event_t* event = xcb_poll_for_event(x_->conn())) {
    switch (event->response_type & ~0x80) {
      case XCB_PROPERTY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (e->window == x_->root()) {
          if (e->atom == clientList_) dirty_ = true;
        } else if ((e->atom == netWmName_ || e->atom == XCB_ATOM_WM_NAME) && titles_.count(e->window)) {
          retitled.insert(e->window);
        }
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        titles_.erase(e->window);
        retitled.erase(e->window);
        dirty_ = true;
        break;
      }
      case XCB_CREATE_NOTIFY:
      case XCB_REPARENT_NOTIFY:
        dirty_ = true;
        break;
      default:  // moves, maps, errors of windows that went away meanwhile
        break;
    }
    std::free(event);
  }
  if (dirty_) return;  // the walk reads every new title anyway
  for (xcb_window_t w : retitled) titles_[w] = ReadTitle(w);
}

std::vector<xcb_window_t> TopLevelTitles::Find(const std::vector<std::string>& titles) {
  std::vector<xcb_window_t> found;
  if (!Connect()) return found;
  ReadEvents();
  if (dirty_) Rescan();
  for (const auto& [window, title] : titles_)
    if (!title.empty() && std::find(titles.begin(), titles.end(), title) != titles.end()) found.push_back(window);
  return found;
}

}  // namespace desktop
