#pragma once
// The coordinator creates every window through this factory: one maker per window id. A window
// class registers its maker once (RegisterStandardWindows); tests register small stand-ins. The
// coordinator keeps all bookkeeping (members, re-show, modal runs, deletion); a maker only
// allocates the object, hands it the request's data and creates (shows) it.
#include <functional>
#include <map>
#include <memory>

#include "platform/kit/Window.h"

class CTavroWebExamSystemDlg;

struct WindowRequest {
  int id = 0;                                  // window table id
  kit::Handle parent = 0;                      // chosen by the coordinator's parent rules
  kit::Handle notify = 0;                      // receives WM_WINDOW_DESTROYED
  const kit::Message* message = nullptr;       // the WM_OPEN_WINDOW request (payload, lParam)
  CTavroWebExamSystemDlg* coordinator = nullptr;  // the delegate of every window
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
