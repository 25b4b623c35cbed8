#pragma once
// The coordinator's window members: one object per slot of the window table, plus the keyed
// verification windows (lock B). The coordinator is their only owner.
//
// Threads: Get, Set, Clear and DropDead run on the GUI thread, which alone creates and deletes
// window objects. HandleOf and the keyed look-ups may run on any thread: they read a handle
// table under its own lock, never a window object.
#include <map>
#include <memory>
#include <mutex>

#include "platform/kit/Window.h"

class WindowMembers {
 public:
  ~WindowMembers();

  kit::Window* Get(int slot) const;
  // The old object of the slot, if any, is deleted.
  void Set(int slot, std::unique_ptr<kit::Window> window);
  void Clear(int slot);
  // Deletes the slot's object when its window no longer exists.
  void DropDead(int slot);
  // Any thread: the slot's live handle, or 0.
  kit::Handle HandleOf(int slot) const;

  // Keyed windows (lock B). Any thread for the look-ups.
  bool HasKey(int key) const;
  size_t KeyCount() const;
  kit::Handle KeyedHandle(int key) const;
  void SetKeyed(int key, std::unique_ptr<kit::Window> window);
  void ClearKeyed(int key);

  // Deletes every object (the coordinator's end).
  void ClearAll();

 private:
  std::map<int, std::unique_ptr<kit::Window>> members_;  // GUI thread
  mutable std::mutex handlesMutex_;                      // guards handles_
  std::map<int, kit::Handle> handles_;                   // slot -> handle, for any thread

  mutable std::mutex lockB_;  // the verify-window map
  std::map<int, std::unique_ptr<kit::Window>> keyed_;
};
