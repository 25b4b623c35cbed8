#pragma once
// The makers of the window table: one per window id. The program's wiring registers the real
// window classes (ProgramWiring::RegisterWindows); tests register small stand-ins. The
// coordinator keeps all bookkeeping (members, live-window rules, modal runs, deletion) as its
// window table says; a maker only allocates the object, hands it the request's data and its
// delegates (the flows), and creates (shows) it.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "coordinator/UnitStoreService.h"
#include "platform/kit/Window.h"

struct Flows;

struct WindowRequest {
  int id = 0;                              // window table id
  kit::Handle parent = 0;                  // chosen by the row's parent rule
  kit::Handle notify = 0;                  // receives WM_WINDOW_DESTROYED (the coordinator)
  const kit::Message* message = nullptr;   // the WM_OPEN_WINDOW request (payload, lParam)
  Flows* flows = nullptr;                  // the delegates of every window
  const UnitData* unit = nullptr;          // unit name and third-login flag (login window)
  std::wstring candidateName;              // the current user's name (the face window shows it)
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
