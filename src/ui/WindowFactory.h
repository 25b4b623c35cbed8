#pragma once
// The makers of the window table: one per window id. Each area registers the makers of its own
// windows (the program's composition root calls their Register functions); tests register small
// stand-ins. The coordinator keeps all bookkeeping (members, live-window rules, modal runs,
// deletion) as its window table says; a maker only allocates the object, hands it the request's
// data and its delegate, and creates (shows) it.
//
// A window's delegate is found by the interface the window reports to (WindowDelegates::Find):
// an area's maker knows its own delegate interfaces and nothing of who implements them. A maker
// whose delegate nobody offers makes no window.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/kit/Window.h"

// Who the windows report to, by delegate interface. The coordinator's flows offer theirs.
class WindowDelegates {
 public:
  template <typename D>
  D* Find() const {
    return static_cast<D*>(FindByType(std::type_index(typeid(D))));
  }

 protected:
  ~WindowDelegates() = default;
  // The object offered for that interface, as a pointer to the interface; null when none.
  virtual void* FindByType(std::type_index type) const = 0;
};

struct WindowRequest {
  int id = 0;                                  // window table id
  kit::Handle parent = 0;                      // chosen by the row's parent rule
  kit::Handle notify = 0;                      // receives WM_WINDOW_DESTROYED (the coordinator)
  const kit::Message* message = nullptr;       // the WM_OPEN_WINDOW request (payload, lParam)
  const WindowDelegates* delegates = nullptr;  // the delegates of every window
  std::wstring unitName;                       // the unit's name (login window)
  bool thirdLogin = false;                     // the unit logs in through a third party (login window)
  std::wstring candidateName;                  // the current user's name (the face window shows it)

  // The delegate of interface D, or null.
  template <typename D>
  D* Delegate() const {
    return delegates ? delegates->Find<D>() : nullptr;
  }
};

class WindowFactory {
 public:
  // Null when the window could not be made (the coordinator then leaves its member empty).
  using Maker = std::function<std::unique_ptr<kit::Window>(const WindowRequest&)>;

  void Register(int id, Maker maker) { makers_[id] = std::move(maker); }
  bool Has(int id) const { return makers_.count(id) != 0; }
  std::unique_ptr<kit::Window> Make(const WindowRequest& request) const {
    auto it = makers_.find(request.id);
    return it == makers_.end() ? nullptr : it->second(request);
  }

 private:
  std::map<int, Maker> makers_;
};
