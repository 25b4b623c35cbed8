#pragma once
// The desktop layer for tests that are not about X11: a desktop held in memory, set up with
// setters and read back through recorders (what was hidden, asked to close, grabbed). Link
// tavro_platform_desktop for the interface's shared operations. GUI thread, like the real one.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop/Desktop.h"

namespace testsupport {

class FakeDesktop : public desktop::Desktop {
 public:
  struct Window {
    std::string title;
    bool visible = true;
    bool askedToClose = false;
    bool lowered = false;
  };

  // Setup.
  void SetTaskbar(bool present, bool visible = true) {
    taskbarPresent = present;
    taskbarVisible = present && visible;
  }
  desktop::WindowId AddWindow(const std::string& title) {
    desktop::WindowId id = nextWindow_++;
    windows[id] = Window{title};
    return id;
  }
  // false makes the hook install incomplete (as when the window manager holds a grab).
  bool hookGrantsEverything = true;
  bool taskbarPresent = true;
  bool taskbarVisible = true;
  int taskbarHeight = 40;
  desktop::Rect workArea{0, 0, 1280, 760};
  std::vector<desktop::Monitor> monitors{{"screen", {0, 0, 1280, 800}, {0, 0, 1280, 760}, true}};
  desktop::ScreenImage screen{2, 1, {0, 0, 255, 0, 255, 0, 0, 0}};  // red, blue
  bool available = true;
  // The keyboard check's probe and the session kind.
  desktop::KeyboardLockVerdict keyboardLock{true, "fake", "", 0};
  desktop::DisplaySession session;

  // Records.
  std::map<desktop::WindowId, Window> windows;
  std::vector<std::string> taskbarCalls;  // "hide" / "show" / "hide:none" when no taskbar
  int hookInstalls = 0;
  bool hookActive = false;
  std::function<void(const desktop::HookedKey&)> keyObserver;
  // The window lock: "hold:0x…", "release", "pause", "resume", in order.
  std::vector<std::string> windowLockCalls;
  desktop::WindowId lockedWindow = 0;
  bool windowLockPaused = false;

  // Plays a key press the hook swallowed.
  void PressHookedKey(const desktop::HookedKey& key) {
    if (hookActive && keyObserver) keyObserver(key);
  }

  bool Available() const override { return available; }
  bool ShowHideTaskBar(bool hide) override {
    if (!taskbarPresent) {
      taskbarCalls.push_back(hide ? "hide:none" : "show:none");
      return false;
    }
    taskbarCalls.push_back(hide ? "hide" : "show");
    if (hide) {
      if (taskbarVisible) {
        savedWorkArea_ = workArea;
        workArea.height += taskbarHeight;
      }
      taskbarVisible = false;
    } else if (!taskbarVisible) {
      taskbarVisible = true;
      workArea = savedWorkArea_;
    }
    return true;
  }
  bool IsTaskbarVisible() override { return taskbarPresent && taskbarVisible; }
  bool GetWorkArea(desktop::Rect* area) override {
    *area = workArea;
    return true;
  }
  std::vector<desktop::WindowId> FindTopLevelWindowsByTitle(const std::vector<std::string>& titles) override {
    std::vector<desktop::WindowId> found;
    for (const auto& [id, w] : windows) {
      for (const std::string& t : titles) {
        if (w.visible && w.title == t) found.push_back(id);
      }
    }
    return found;
  }
  bool LowerAndHideWindow(desktop::WindowId id) override {
    auto it = windows.find(id);
    if (it == windows.end()) return false;
    it->second.visible = false;
    it->second.lowered = true;
    return true;
  }
  bool AskWindowToClose(desktop::WindowId id) override {
    auto it = windows.find(id);
    if (it == windows.end()) return false;
    it->second.askedToClose = true;
    return true;
  }
  bool InstallKeyboardHook() override {
    ++hookInstalls;
    hookActive = available;
    return available && hookGrantsEverything;
  }
  void RemoveKeyboardHook() override { hookActive = false; }
  bool KeyboardHookActive() const override { return hookActive; }
  bool KeyboardHookComplete() const override { return hookActive && available && hookGrantsEverything; }
  void SetKeyObserver(std::function<void(const desktop::HookedKey&)> observer) override {
    keyObserver = std::move(observer);
  }
  desktop::KeyboardLockVerdict ProbeKeyboardLock(const std::atomic<bool>*) override {
    desktop::KeyboardLockVerdict v = keyboardLock;
    v.holds = v.holds && available;
    return v;
  }
  desktop::DisplaySession Session() override { return session; }
  bool HoldWindowLock(desktop::WindowId window) override {
    char id[32];
    std::snprintf(id, sizeof id, "hold:0x%x", static_cast<unsigned>(window));
    windowLockCalls.push_back(id);
    lockedWindow = available ? window : 0;
    return available;
  }
  void ReleaseWindowLock() override {
    windowLockCalls.push_back("release");
    lockedWindow = 0;
  }
  void PauseWindowLock(bool paused) override {
    windowLockCalls.push_back(paused ? "pause" : "resume");
    windowLockPaused = paused;
  }
  bool WindowLockHeld() const override { return lockedWindow != 0; }
  bool KeyboardGrabbed() const override { return lockedWindow != 0 && !windowLockPaused; }
  std::vector<desktop::Monitor> Monitors() override { return available ? monitors : std::vector<desktop::Monitor>{}; }
  bool CapturePrimaryScreen(desktop::ScreenImage* image) override {
    if (!available) return false;
    *image = screen;
    return true;
  }

 private:
  desktop::WindowId nextWindow_ = 0x400001;
  desktop::Rect savedWorkArea_;
};

}  // namespace testsupport
