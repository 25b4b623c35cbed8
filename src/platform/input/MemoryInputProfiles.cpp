/*
 * Keeps the input methods in a plain vector and answers the interface from it, finding them by id
 * for changes and by description for callers, with per-entry flags that make a change fail on
 * demand.
 */
#include "platform/input/InputProfiles.h"

namespace input {

void MemoryInputProfiles::Add(const std::wstring& description, bool active, int language) {
  Entry e;
  // The count before the push makes the id: "mem:0" for the first entry, "mem:1" for the next. Ids
  // stay unique as long as no entry is removed.
  e.profile.id = "mem:" + std::to_string(entries_.size());
  e.profile.description = description;
  e.profile.language = language;
  e.profile.active = active;
  entries_.push_back(e);
}

// The first match wins among equal descriptions. A later Add may move the entries and invalidate
// the pointer.
const MemoryInputProfiles::Entry* MemoryInputProfiles::Find(const std::wstring& description) const {
  for (const Entry& e : entries_) {
    if (e.profile.description == description) return &e;
  }
  return nullptr;
}

MemoryInputProfiles::Entry* MemoryInputProfiles::FindId(const std::string& id) {
  for (Entry& e : entries_) {
    if (e.profile.id == id) return &e;
  }
  return nullptr;
}

int MemoryInputProfiles::ListEnabled(int language, std::vector<InputProfile>* profiles, std::string* error) {
  profiles->clear();
  if (!available_) {
    *error = "no profile manager";
    return -1;
  }
  for (const Entry& e : entries_) {
    if (e.enabled && e.profile.language == language) profiles->push_back(e.profile);
  }
  return 0;
}

int MemoryInputProfiles::SetEnabled(const InputProfile& profile, bool enabled, std::string* error) {
  Entry* e = FindId(profile.id);
  if (!e || e->failEnable) {
    *error = e ? "refused" : "unknown input method";
    return 1;
  }
  e->enabled = enabled;
  return 0;
}

int MemoryInputProfiles::SetDefault(const InputProfile& profile, std::string* error) {
  // Counted before the checks, so refused calls count too.
  ++setDefaultCalls_;
  Entry* e = FindId(profile.id);
  if (!e || e->failDefault || !e->enabled) {
    *error = e ? "refused" : "unknown input method";
    return 1;
  }
  for (Entry& other : entries_) other.isDefault = false;
  e->isDefault = true;
  return 0;
}

}  // namespace input
