/*
 * Owns the coordinator's windows in two maps, one by slot and one by key, and keeps a separate
 * handle table so that other threads can look up a slot without touching its window object.
 * Changes to a slot update the handle table under its mutex, then delete the old object with no
 * lock held. Keyed windows are likewise detached under lock B and deleted after it is released.
 */
#include "coordinator/WindowMembers.h"

WindowMembers::~WindowMembers() { ClearAll(); }

kit::Window* WindowMembers::Get(int slot) const {
  auto it = members_.find(slot);
  return it == members_.end() ? nullptr : it->second.get();
}

void WindowMembers::Set(int slot, std::unique_ptr<kit::Window> window) {
  // Read before the move below, which leaves window empty.
  kit::Handle h = window ? window->handle() : 0;
  std::unique_ptr<kit::Window> old = std::move(members_[slot]);
  members_[slot] = std::move(window);
  {
    std::lock_guard<std::mutex> lock(handlesMutex_);
    handles_[slot] = h;
  }
  old.reset();  // after the table names the new window, so no reader sees the old handle
}

void WindowMembers::Clear(int slot) {
  auto it = members_.find(slot);
  if (it == members_.end()) return;
  {
    std::lock_guard<std::mutex> lock(handlesMutex_);
    handles_.erase(slot);
  }
  // The entry leaves the map before the object is deleted, so a destructor that calls Get for this
  // slot finds nothing.
  std::unique_ptr<kit::Window> doomed = std::move(it->second);
  members_.erase(it);
  doomed.reset();
}

void WindowMembers::DropDead(int slot) {
  kit::Window* w = Get(slot);
  if (w && !w->IsAlive()) Clear(slot);
}

kit::Handle WindowMembers::HandleOf(int slot) const {
  std::lock_guard<std::mutex> lock(handlesMutex_);
  auto it = handles_.find(slot);
  // A window can be gone while its handle is still in the table, until Clear or DropDead removes
  // it.
  if (it == handles_.end() || !kit::IsWindow(it->second)) return 0;
  return it->second;
}

bool WindowMembers::HasKey(int key) const {
  std::lock_guard<std::mutex> lock(lockB_);
  return keyed_.count(key) != 0;
}

size_t WindowMembers::KeyCount() const {
  std::lock_guard<std::mutex> lock(lockB_);
  return keyed_.size();
}

kit::Handle WindowMembers::KeyedHandle(int key) const {
  std::lock_guard<std::mutex> lock(lockB_);
  auto it = keyed_.find(key);
  if (it == keyed_.end() || !it->second || !kit::IsWindow(it->second->handle())) return 0;
  return it->second->handle();
}

void WindowMembers::SetKeyed(int key, std::unique_ptr<kit::Window> window) {
  std::unique_ptr<kit::Window> old;
  {
    std::lock_guard<std::mutex> lock(lockB_);
    old = std::move(keyed_[key]);
    keyed_[key] = std::move(window);
  }
}

void WindowMembers::ClearKeyed(int key) {
  std::unique_ptr<kit::Window> doomed;  // deleted outside lock B
  // Locals are destroyed in reverse order, so declaring the lock after doomed releases it before
  // the window is deleted. The mutex is not recursive: a destructor calling HasKey under it would
  // deadlock.
  std::lock_guard<std::mutex> lock(lockB_);
  auto it = keyed_.find(key);
  if (it == keyed_.end()) return;
  doomed = std::move(it->second);
  keyed_.erase(it);
}

void WindowMembers::ClearAll() {
  std::map<int, std::unique_ptr<kit::Window>> keyed;
  {
    std::lock_guard<std::mutex> lock(lockB_);
    keyed.swap(keyed_);
  }
  keyed.clear();
  {
    std::lock_guard<std::mutex> lock(handlesMutex_);
    handles_.clear();
  }
  members_.clear();
}
