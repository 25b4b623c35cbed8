#pragma once
// Whether a compositing manager owns the screen: the owner of the screen's _NET_WM_CM_S<n>
// selection (n = the screen number of $DISPLAY), which a compositing manager takes once it draws
// the screen and loses when it ends. Changes come as XFixes selection-owner events on a
// connection of the watch's own, read on the GUI thread's event loop.
#include <functional>
#include <memory>

namespace desktop {

class CompositorWatch {
 public:
  using Callback = std::function<void(bool present)>;
  // Reads the state now and calls back with it at once, then on every change (GUI thread, Qt
  // event loop). Null without an X display or the XFixes extension (nothing is called).
  static std::unique_ptr<CompositorWatch> Start(Callback callback);
  ~CompositorWatch();
  CompositorWatch(const CompositorWatch&) = delete;
  CompositorWatch& operator=(const CompositorWatch&) = delete;

  bool Present() const { return present_; }

 private:
  CompositorWatch() = default;
  void ReadEvents();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Callback callback_;
  bool present_ = false;
};

}  // namespace desktop
