#pragma once
// The installed input methods of one language, as the lock-down sees them: list the enabled
// ones (with the active one marked), enable or disable one, make one the default.
//
// Results are 0 for success and a non-zero code of the implementation otherwise, with a short
// error text. Implementations are not thread-safe; their user calls them from one thread at a time.
#include <memory>
#include <string>
#include <vector>

namespace input {

// Chinese (PRC): the language whose input methods are managed.
constexpr int kLanguageChinesePrc = 2052;

struct InputProfile {
  std::string id;            // the implementation's identity of the input method
  std::wstring description;  // its name as the user sees it
  int language = kLanguageChinesePrc;
  bool active = false;  // the one in use now
};

class InputProfiles {
 public:
  virtual ~InputProfiles() = default;
  // Whether the manager objects exist (the service could be reached when they were made).
  virtual bool Available() const = 0;
  // The enabled input methods of the language, in the service's order.
  virtual int ListEnabled(int language, std::vector<InputProfile>* profiles, std::string* error) = 0;
  virtual int SetEnabled(const InputProfile& profile, bool enabled, std::string* error) = 0;
  virtual int SetDefault(const InputProfile& profile, std::string* error) = 0;
};

// IBus: the engines of the language (zh_CN, and zh) that are in the user's engine list
// (org.freedesktop.ibus.general preload-engines); disabling removes an engine from that list,
// the default is the first of the list and the daemon's global engine. Without a reachable IBus
// daemon the list is empty and every change fails cleanly.
std::unique_ptr<InputProfiles> CreateIBusProfiles();

// Kept in memory: tests, and desktops without an input-method service.
class MemoryInputProfiles : public InputProfiles {
 public:
  struct Entry {
    InputProfile profile;
    bool enabled = true;
    bool isDefault = false;
    bool failEnable = false;   // SetEnabled on it fails
    bool failDefault = false;  // SetDefault on it fails
  };

  void Add(const std::wstring& description, bool active = false, int language = kLanguageChinesePrc);
  std::vector<Entry>& entries() { return entries_; }
  const Entry* Find(const std::wstring& description) const;
  int setDefaultCalls() const { return setDefaultCalls_; }
  void SetAvailable(bool available) { available_ = available; }

  bool Available() const override { return available_; }
  int ListEnabled(int language, std::vector<InputProfile>* profiles, std::string* error) override;
  int SetEnabled(const InputProfile& profile, bool enabled, std::string* error) override;
  int SetDefault(const InputProfile& profile, std::string* error) override;

 private:
  Entry* FindId(const std::string& id);
  std::vector<Entry> entries_;
  bool available_ = true;
  int setDefaultCalls_ = 0;
};

}  // namespace input
