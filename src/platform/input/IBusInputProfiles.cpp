// IBus implementation of the input-method profiles.
#include <gio/gio.h>
#include <ibus.h>

#include <algorithm>

#include "common/Strings.h"
#include "platform/os/Os.h"
#include "platform/input/InputProfiles.h"

namespace input {

namespace {

constexpr const char* kSchema = "org.freedesktop.ibus.general";
constexpr const char* kEngineListKey = "preload-engines";

// IBus's own warnings ("No global engine." while none is chosen yet, a daemon that went away) are
// diagnostics of a normal run: the debugger output's, not the candidate's console.
void IBusLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  os::DebugOutput(std::string(domain ? domain : "") + (level & G_LOG_LEVEL_WARNING ? " warning: " : ": ") +
                  (message ? message : "") + "\n");
}

// An engine without a language matches nothing, nor does any id but kLanguageChinesePrc. rfind at
// position 0 tests only the prefix: "zh" and "zh_CN.UTF-8" match, "zh_TW" does not.
bool IsLanguage(const char* engineLanguage, int language) {
  if (language != kLanguageChinesePrc || !engineLanguage) return false;
  std::string lang = engineLanguage;
  return lang == "zh" || lang.rfind("zh_CN", 0) == 0;
}

class IBusInputProfiles : public InputProfiles {
 public:
  IBusInputProfiles() {
    // The static initialiser runs once per process, so further objects do not install a second
    // handler. IBusLog ignores its user data, so the handler may outlive the object that set it.
    static const guint handler = g_log_set_handler(
        "IBUS",
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
        IBusLog, nullptr);
    (void)handler;
    ibus_init();
    bus_ = ibus_bus_new();
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // g_settings_new ends the process when the schema is not installed, hence the lookup first.
    // Without the schema settings_ stays null and Available() is false for the object's whole
    // life.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    if (schema) {
      settings_ = g_settings_new(kSchema);
      g_settings_schema_unref(schema);
    }
  }
  ~IBusInputProfiles() override {
    if (settings_) g_object_unref(settings_);
    if (bus_) g_object_unref(bus_);
  }

  // The connection is asked for at each call, so the answer can change. EngineList and
  // WriteEngineList use settings_ unchecked and rely on their callers having passed this test.
  bool Available() const override { return bus_ && ibus_bus_is_connected(bus_) && settings_; }

  int ListEnabled(int language, std::vector<InputProfile>* profiles, std::string* error) override {
    profiles->clear();
    if (!Available()) return 0;  // no input-method service: nothing to manage
    std::vector<std::string> names = EngineList();
    if (names.empty()) return 0;
    std::vector<const char*> cnames;
    // cnames borrows the strings' buffers, so names must not change until the engines have been
    // fetched.
    for (const std::string& n : names) cnames.push_back(n.c_str());
    cnames.push_back(nullptr);
    std::string active;
    if (IBusEngineDesc* global = ibus_bus_get_global_engine(bus_)) {
      active = ibus_engine_desc_get_name(global);
      g_object_unref(global);
    }
    IBusEngineDesc** descs = ibus_bus_get_engines_by_names(bus_, cnames.data());
    if (!descs) {
      *error = "ibus_bus_get_engines_by_names failed";
      return 1;
    }
    for (IBusEngineDesc** d = descs; *d; ++d) {
      if (IsLanguage(ibus_engine_desc_get_language(*d), language)) {
        InputProfile p;
        p.id = ibus_engine_desc_get_name(*d);
        p.description = common::Utf8ToWide(ibus_engine_desc_get_longname(*d));
        p.language = language;
        p.active = p.id == active;
        profiles->push_back(p);
      }
      // Released whether it matched or not, once its strings are copied into p; the array itself
      // is freed after the loop.
      g_object_unref(*d);
    }
    g_free(descs);
    return 0;
  }

  int SetEnabled(const InputProfile& profile, bool enabled, std::string* error) override {
    if (!Available()) {
      *error = "ibus is not running";
      return 1;
    }
    std::vector<std::string> names = EngineList();
    auto it = std::find(names.begin(), names.end(), profile.id);
    // A new engine goes to the end, so the default (the first entry) changes only if the list was
    // empty. A list already in the wanted state is written again unchanged.
    if (enabled && it == names.end()) names.push_back(profile.id);
    if (!enabled && it != names.end()) names.erase(it);
    return WriteEngineList(names, error);
  }

  int SetDefault(const InputProfile& profile, std::string* error) override {
    if (!Available()) {
      *error = "ibus is not running";
      return 1;
    }
    std::vector<std::string> names = EngineList();
    auto it = std::find(names.begin(), names.end(), profile.id);
    if (it == names.end()) {
      *error = "engine is not enabled";
      return 2;
    }
    // With a, b, c in the list and c chosen, the result is c, a, b: the others keep their order.
    names.erase(it);
    names.insert(names.begin(), profile.id);
    // The order is stored before the daemon is switched, so after result 3 the new order stays in
    // the settings.
    if (int rc = WriteEngineList(names, error)) return rc;
    if (!ibus_bus_set_global_engine(bus_, profile.id.c_str())) {
      *error = "ibus_bus_set_global_engine failed";
      return 3;
    }
    return 0;
  }

 private:
  std::vector<std::string> EngineList() {
    std::vector<std::string> names;
    gchar** list = g_settings_get_strv(settings_, kEngineListKey);
    for (gchar** p = list; p && *p; ++p) names.emplace_back(*p);
    g_strfreev(list);
    return names;
  }

  int WriteEngineList(const std::vector<std::string>& names, std::string* error) {
    std::vector<const char*> cnames;
    for (const std::string& n : names) cnames.push_back(n.c_str());
    cnames.push_back(nullptr);
    if (!g_settings_set_strv(settings_, kEngineListKey, cnames.data())) {
      *error = "g_settings_set_strv failed";
      // Differs from SetDefault's own codes 1 to 3, since SetDefault passes it on.
      return 4;
    }
    // The write may only be queued so far; waiting here keeps it from being lost if the process
    // ends soon after.
    g_settings_sync();
    return 0;
  }

  IBusBus* bus_ = nullptr;
  GSettings* settings_ = nullptr;
};

}  // namespace

std::unique_ptr<InputProfiles> CreateIBusProfiles() { return std::make_unique<IBusInputProfiles>(); }

}  // namespace input
